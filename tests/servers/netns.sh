#!/bin/sh
# A routed chain of network namespaces for the route tracing tests; needs root.
#
#   netns.sh start   builds  client -- router1 -- router2 -- target  over veth pairs, IPv4
#                    (10.77.N.0/24) and IPv6 (fd00:77:N::/64), forwarding on in the routers;
#                    ICMP datagram sockets allowed in the client only; names of every
#                    address in the client's /etc/netns/<client>/hosts, no name server
#   netns.sh stop    removes the namespaces and their hosts files (also after a failed start)
#
# Namespace names end with $ORVANE_NETNS_TAG (default "orvt") so builds can test side by side.
# Nothing leaves this machine: the chain has no link to the host's own network.
set -eu

TAG=${ORVANE_NETNS_TAG:-orvt}
CLIENT=$TAG-client
R1=$TAG-r1
R2=$TAG-r2
TARGET=$TAG-target
ALL="$CLIENT $R1 $R2 $TARGET"

die() {
    echo "netns.sh: $*" >&2
    exit 1
}

stop() {
    for ns in $ALL; do
        ip netns del "$ns" 2>/dev/null || true
        rm -rf "/etc/netns/$ns"
    done
    rmdir /etc/netns 2>/dev/null || true
}

in_ns() {
    ns=$1
    shift
    ip netns exec "$ns" "$@"
}

# link N LEFT RIGHT: a veth pair on 10.77.N.0/24 and fd00:77:N::/64, .1 on the left.
link() {
    n=$1 left=$2 right=$3
    ip link add "v$n-l" netns "$left" type veth peer name "v$n-r" netns "$right"
    in_ns "$left" ip addr add "10.77.$n.1/24" dev "v$n-l"
    in_ns "$right" ip addr add "10.77.$n.2/24" dev "v$n-r"
    in_ns "$left" ip -6 addr add "fd00:77:$n::1/64" dev "v$n-l" nodad
    in_ns "$right" ip -6 addr add "fd00:77:$n::2/64" dev "v$n-r" nodad
    in_ns "$left" ip link set "v$n-l" up
    in_ns "$right" ip link set "v$n-r" up
}

start() {
    [ "$(id -u)" -eq 0 ] || die "needs root to make network namespaces"
    stop
    for ns in $ALL; do
        ip netns add "$ns"
        in_ns "$ns" ip link set lo up
        # The first answer of a router would otherwise be the only one per second.
        in_ns "$ns" sysctl -qw net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
        # Links in a fresh namespace would otherwise spend a second or two on duplicate address
        # detection, and the first IPv6 probes would go unanswered.
        in_ns "$ns" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
    done
    link 1 "$CLIENT" "$R1"
    link 2 "$R1" "$R2"
    link 3 "$R2" "$TARGET"
    for ns in "$R1" "$R2"; do
        in_ns "$ns" sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1
    done
    in_ns "$CLIENT" ip route add default via 10.77.1.2
    in_ns "$CLIENT" ip -6 route add default via fd00:77:1::2
    in_ns "$R1" ip route add 10.77.3.0/24 via 10.77.2.2
    in_ns "$R1" ip -6 route add fd00:77:3::/64 via fd00:77:2::2
    in_ns "$R2" ip route add 10.77.1.0/24 via 10.77.2.1
    in_ns "$R2" ip -6 route add fd00:77:1::/64 via fd00:77:2::1
    in_ns "$TARGET" ip route add default via 10.77.3.1
    in_ns "$TARGET" ip -6 route add default via fd00:77:3::1
    in_ns "$CLIENT" sysctl -qw net.ipv4.ping_group_range="0 2147483647"

    mkdir -p "/etc/netns/$CLIENT"
    # No name server answers inside the chain: a lookup that the hosts file cannot answer
    # fails at once instead of waiting out the machine's resolver.
    printf 'nameserver 127.0.0.1\noptions attempts:1 timeout:1\n' >"/etc/netns/$CLIENT/resolv.conf"
    cat >"/etc/netns/$CLIENT/hosts" <<EOF
127.0.0.1 localhost
10.77.1.2 router1.chain.test
10.77.2.1 router1.chain.test
fd00:77:1::2 router1.chain.test
fd00:77:2::1 router1.chain.test
10.77.2.2 router2.chain.test
10.77.3.1 router2.chain.test
fd00:77:2::2 router2.chain.test
fd00:77:3::1 router2.chain.test
10.77.3.2 target.chain.test
fd00:77:3::2 target.chain.test
EOF
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*) die "usage: netns.sh start|stop" ;;
esac
