#!/bin/sh
# A throw-away OpenSSH server on 127.0.0.1 (and ::1 where loopback has it) for the SSH tests.
# Run as root.
#
#   sshd.sh start   generates keys and a config in the state folder, makes sure the test user
#                   exists and starts sshd; writes the connection facts to <state>/env
#   sshd.sh stop    stops that sshd with every session it forked and removes the state folder
#
# The state folder is $ORVANE_TEST_STATE, else /tmp/orvane-test-sshd. <state>/env holds one
# KEY=value per line (values may contain spaces; read it, do not source it):
#   PORT, KBD_PORT (allows keyboard-interactive only), BROKEN_PORT (every command fails there
#   with exit status 127 and a message on stderr), USER, PASSWORD, CLIENT_KEY (private key whose
#   public half is authorized), HOST_KEY ("type base64"), IPV6 (1 when PORT is served on ::1
#   too, 0 on a machine without IPv6 on loopback).
set -eu

STATE=${ORVANE_TEST_STATE:-/tmp/orvane-test-sshd}
TEST_USER=orvanetest
# A throw-away account that exists only for these tests.
TEST_PASSWORD='Orv4ne-test-Pw'
SSHD=/usr/sbin/sshd

die() {
    echo "sshd.sh: $*" >&2
    exit 1
}

# Every descendant of a process, children first.
descendants() {
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        descendants "$child"
        echo "$child"
    done
}

# running, port_free, random_port
. "$(cd "$(dirname "$0")" && pwd)/daemons.sh"

stop_server() {
    pidfile="$STATE/sshd.pid"
    if [ -f "$pidfile" ]; then
        pid=$(cat "$pidfile")
        # Only a process that runs our own config: the number may have been reused.
        if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
            grep -qF "$STATE/sshd_config"; then
            pids="$(descendants "$pid") $pid"
            kill -TERM $pids 2>/dev/null || true
            i=0
            while running "$pid" && [ $i -lt 20 ]; do
                sleep 0.1
                i=$((i + 1))
            done
            kill -KILL $pids 2>/dev/null || true
        fi
    fi
    rm -rf "$STATE"
}

ensure_user() {
    if ! id "$TEST_USER" >/dev/null 2>&1; then
        # Another build's start may create it at the same moment.
        useradd -m -s /bin/bash "$TEST_USER" 2>/dev/null || id "$TEST_USER" >/dev/null ||
            die "cannot create user $TEST_USER"
    fi
    echo "$TEST_USER:$TEST_PASSWORD" | chpasswd
}

# ::1 on the loopback interface; without it sshd would fail to bind there.
has_ipv6_loopback() {
    ip -6 addr show dev lo 2>/dev/null | grep -q 'inet6 ::1/'
}

write_config() {
    ipv6_listen=
    if has_ipv6_loopback; then
        ipv6_listen="ListenAddress [::1]:$1"
    fi
    cat >"$STATE/sshd_config" <<EOF
ListenAddress 127.0.0.1:$1
ListenAddress 127.0.0.1:$2
ListenAddress 127.0.0.1:$3
$ipv6_listen
# The collector benchmark connects hundreds of hosts at once.
MaxStartups 1000
MaxSessions 100
HostKey $STATE/ssh_host_ed25519_key
PidFile $STATE/sshd.pid
AuthorizedKeysFile $STATE/authorized_keys
StrictModes no
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $TEST_USER
PrintMotd no
Match LocalPort $2
    PasswordAuthentication no
    PubkeyAuthentication no
    AuthenticationMethods keyboard-interactive
Match LocalPort $3
    ForceCommand echo 'orvane-test: no shell for this command' >&2; exit 127
EOF
}

start_server() {
    [ "$(id -u)" -eq 0 ] || die "must run as root (creates a user and starts sshd)"
    [ -x "$SSHD" ] || die "$SSHD is missing (package openssh-server)"
    stop_server
    mkdir -p "$STATE"
    # The test user reads authorized_keys from here.
    chmod 755 "$STATE"
    mkdir -p /run/sshd
    chmod 755 /run/sshd

    ssh-keygen -q -t ed25519 -N '' -C orvane-test-host -f "$STATE/ssh_host_ed25519_key"
    ssh-keygen -q -t ed25519 -N '' -C orvane-test-client -f "$STATE/client_key"
    cp "$STATE/client_key.pub" "$STATE/authorized_keys"
    chmod 644 "$STATE/authorized_keys"
    ensure_user

    tries=0
    while :; do
        tries=$((tries + 1))
        [ $tries -le 10 ] || die "no free ports found; see $STATE/sshd.log"
        port=$(random_port)
        kbd_port=$((port + 1))
        broken_port=$((port + 2))
        port_free "$port" && port_free "$kbd_port" && port_free "$broken_port" || continue
        write_config "$port" "$kbd_port" "$broken_port"
        "$SSHD" -t -f "$STATE/sshd_config" || die "sshd rejects the config"
        "$SSHD" -f "$STATE/sshd_config" -E "$STATE/sshd.log" || continue
        wait_pid_file
        # sshd binds before it detaches, but it also runs when only some of the ports bound.
        if ! port_free "$port" && ! port_free "$kbd_port" && ! port_free "$broken_port"; then
            break
        fi
        kill -TERM "$(cat "$STATE/sshd.pid")" 2>/dev/null || true
        rm -f "$STATE/sshd.pid"
    done

    umask 077
    {
        echo "PORT=$port"
        echo "KBD_PORT=$kbd_port"
        echo "BROKEN_PORT=$broken_port"
        echo "USER=$TEST_USER"
        echo "PASSWORD=$TEST_PASSWORD"
        echo "CLIENT_KEY=$STATE/client_key"
        echo "HOST_KEY=$(cut -d' ' -f1,2 "$STATE/ssh_host_ed25519_key.pub")"
        if has_ipv6_loopback; then echo "IPV6=1"; else echo "IPV6=0"; fi
    } >"$STATE/env"
    echo "sshd.sh: listening on 127.0.0.1:$port${ipv6_listen:+ and [::1]:$port}, :$kbd_port and :$broken_port, state in $STATE"
}

wait_pid_file() {
    i=0
    while [ ! -s "$STATE/sshd.pid" ]; do
        [ $i -lt 50 ] || die "sshd wrote no pid file; see $STATE/sshd.log"
        sleep 0.1
        i=$((i + 1))
    done
}

# The account's password is known to anyone who reads this script: once the tests are done it
# is locked, so the account cannot be used to log on to a machine whose own sshd is reachable.
# A server stopped in the middle of a run (ORVANE_TEST_KEEP_ACCOUNT=1) leaves it as it is.
# Another test run (another build folder, a benchmark) may still be using the account: the last
# of their servers to stop locks it.
other_server_running() {
    for cmdline in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' <"$cmdline" 2>/dev/null | grep -q "$SSHD -f .*/sshd_config " && return 0
    done
    return 1
}

lock_account() {
    other_server_running && return 0
    if [ -z "${ORVANE_TEST_KEEP_ACCOUNT:-}" ] && id "$TEST_USER" >/dev/null 2>&1; then
        usermod -L "$TEST_USER" 2>/dev/null || passwd -l "$TEST_USER" >/dev/null 2>&1 || true
    fi
}

case "${1:-}" in
start) start_server ;;
stop)
    stop_server
    lock_account
    ;;
*) die "usage: sshd.sh start|stop" ;;
esac
