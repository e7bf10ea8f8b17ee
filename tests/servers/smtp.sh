#!/bin/sh
# A throw-away SMTP server on 127.0.0.1 for the mail tests; needs no root.
#
#   smtp.sh start   starts aiosmtpd with a handler that keeps every message as files (see
#                   smtp_store.py, which also names the recipients that make a step fail);
#                   writes the connection facts to <state>/env
#   smtp.sh stop    stops that server and removes the state folder
#
# The state folder is $ORVANE_TEST_STATE, else /tmp/orvane-test-smtpd. <state>/env holds one
# KEY=value per line (read it, do not source it): PORT, TLS_PORT (offers STARTTLS with a
# self-signed certificate and requires it), MAIL_DIR (the folder of messages both servers keep).
set -eu

STATE=${ORVANE_TEST_STATE:-/tmp/orvane-test-smtpd}
HERE=$(cd "$(dirname "$0")" && pwd)
# The python3 first on PATH may be another interpreter without aiosmtpd.
PYTHON=/usr/bin/python3

die() {
    echo "smtp.sh: $*" >&2
    exit 1
}

. "$HERE/daemons.sh"

stop_server() {
    # Only a process that writes to our own folder.
    stop_daemons "$STATE/mail"
}

# Starts one server: launch NAME PORT [aiosmtpd options]. False when it did not come up listening
# (another program may have taken the port first).
launch() {
    name=$1
    lport=$2
    shift 2
    # Its output goes to a file: CTest waits for every holder of the test's pipes.
    PYTHONPATH="$HERE" setsid "$PYTHON" -m aiosmtpd -n -l "127.0.0.1:$lport" "$@" \
        -c smtp_store.Store "$STATE/mail" </dev/null >"$STATE/$name.log" 2>&1 &
    await_listening "$name" $! "$lport"
}

start_server() {
    "$PYTHON" -c 'import aiosmtpd' 2>/dev/null || die "aiosmtpd is missing (package python3-aiosmtpd)"
    command -v openssl >/dev/null || die "openssl is missing (package openssl)"
    stop_server
    mkdir -p "$STATE/mail"
    # A certificate no client trusts, for the server that offers STARTTLS.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
        -keyout "$STATE/tls.key" -out "$STATE/tls.crt" 2>/dev/null || die "openssl req failed"

    tries=0
    while :; do
        tries=$((tries + 1))
        [ $tries -le 10 ] || die "no free ports found; see $STATE/*.log"
        port=$(random_port)
        tls_port=$((port + 1))
        port_free "$port" && port_free "$tls_port" || continue
        launch smtpd "$port" || continue
        launch smtpd-tls "$tls_port" --tlscert "$STATE/tls.crt" --tlskey "$STATE/tls.key" && break
        kill -TERM "$(cat "$STATE/smtpd.pid")" 2>/dev/null || true
    done

    {
        echo "PORT=$port"
        echo "TLS_PORT=$tls_port"
        echo "MAIL_DIR=$STATE/mail"
    } >"$STATE/env"
    echo "smtp.sh: listening on 127.0.0.1:$port and :$tls_port (STARTTLS), messages in $STATE/mail"
}

case "${1:-}" in
start) start_server ;;
stop) stop_server ;;
*) die "usage: smtp.sh start|stop" ;;
esac
