#!/bin/sh
# Runs a command beside an Avahi daemon of its own (root only): a network namespace with a
# veth pair for multicast, a private mount of /run/avahi-daemon (the daemon's pid file and the
# socket nss-mdns asks), a private system bus, and the daemon on both ends of the pair. All of
# it goes when the command ends; nothing is sent on a real network.
#
#   avahi.sh PROGRAM [ARGS...]
#
# The command finds DBUS_SYSTEM_BUS_ADDRESS pointing at the daemon's bus,
# ORVANE_TEST_BARE_BUS at a second private bus where no daemon runs, and
# ORVANE_TEST_AVAHI_CONF naming the daemon's configuration (to start it again after
# `avahi-daemon -k`).
set -eu

die() {
    echo "avahi.sh: $*" >&2
    exit 1
}

# Listing a test program's tests needs no daemon (and no root): the build does it.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

if [ -z "${ORVANE_AVAHI_NS:-}" ]; then
    [ "$(id -u)" -eq 0 ] || die "needs root to make a network namespace"
    command -v avahi-daemon >/dev/null || die "avahi-daemon is not installed (scripts/setup.sh)"
    ns="orvavahi$$"
    # Whatever still runs in the namespace (the daemons of a command that was ended) goes too.
    remove_ns() {
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
        ip netns del "$ns" 2>/dev/null || true
    }
    trap remove_ns EXIT
    trap 'exit 143' TERM INT
    ip netns add "$ns"
    status=0
    ORVANE_AVAHI_NS=$ns ip netns exec "$ns" unshare --mount --propagation private \
        sh "$0" "$@" || status=$?
    exit $status
fi

# Inside the namespace, in a mount namespace of our own.
state=$(mktemp -d /tmp/orvane-avahi.XXXXXX)
pids=""
cleanup() {
    # A daemon the command restarted is found by its pid file.
    avahi-daemon -k 2>/dev/null || true
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

ip link set lo up
ip link add oa0 type veth peer name oa1
ip addr add 10.78.0.1/24 dev oa0
ip addr add 10.78.0.2/24 dev oa1
for link in oa0 oa1; do
    ip link set "$link" multicast on
    ip link set "$link" up
done

mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon

bus_config() {
    cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
}

start_bus() {
    bus_config "$state/$1.socket" >"$state/$1.conf"
    dbus-daemon --config-file="$state/$1.conf" --fork --print-pid >"$state/$1.pid"
    pids="$pids $(cat "$state/$1.pid")"
}
start_bus bus
start_bus bare
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/bus.socket"
export ORVANE_TEST_BARE_BUS="unix:path=$state/bare.socket"

cat >"$state/avahi-daemon.conf" <<CONF
[server]
host-name=orvane-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=oa0,oa1
enable-dbus=yes
browse-domains=test.example
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
publish-addresses=yes
[reflector]
enable-reflector=no
CONF
export ORVANE_TEST_AVAHI_CONF="$state/avahi-daemon.conf"
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$state/avahi-daemon.conf" \
    >"$state/avahi.log" 2>&1 &
pids="$pids $!"

# Ready once the daemon has its name on the bus and has settled its own host name.
tries=0
until dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
    org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        cat "$state/avahi.log" >&2
        die "the Avahi daemon did not start"
    fi
    sleep 0.1
done

status=0
"$@" || status=$?
exit $status
