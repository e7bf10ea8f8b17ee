#!/bin/sh
# orvane --trace-route over the namespace chain of tests/servers/netns.sh: the hops named in
# order, the unresolvable host, a user without ICMP, and mistaken command lines.
#
#   trace_route_command.sh PROGRAM
set -u
program=$1
tag=${ORVANE_NETNS_TAG:-orvt}
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
tab=$(printf '\t')

out=$(ip netns exec "$tag-client" "$program" --trace-route target.chain.test 2>&1)
code=$?
[ $code -eq 0 ] || fail "the trace to the target ended with $code: $out"
rows=$(printf '%s\n' "$out" | cut -f1-3)
expected="Hop${tab}Host Name${tab}IP Address
1${tab}router1.chain.test${tab}10.77.1.2
2${tab}router2.chain.test${tab}10.77.2.2
3${tab}target.chain.test${tab}10.77.3.2"
[ "$rows" = "$expected" ] || fail "the trace printed: $out"
printf '%s\n' "$out" | sed 1d | grep -qvE "${tab}[0-9]+ ms${tab}[0-9]+ ms${tab}[0-9]+ ms\$" &&
    fail "a hop lacks its times: $out"

# Root in a router, where ICMP datagram sockets are not allowed, traces over a raw socket.
for route in "10.77.3.2 10.77.2.2" "fd00:77:3::2 fd00:77:2::2"; do
    set -- $route
    out=$(ip netns exec "$tag-r1" "$program" --trace-route "$1" 2>&1)
    [ $? -eq 0 ] || fail "the raw trace to $1 failed: $out"
    [ "$(printf '%s\n' "$out" | sed 1d | cut -f1,3 | tr '\n\t' '  ')" = "1 $2 2 $1 " ] ||
        fail "the raw trace to $1 printed: $out"
done

out=$(ip netns exec "$tag-client" "$program" --trace-route no-such-host.invalid 2>&1)
[ $? -eq 1 ] || fail "an unresolvable host did not fail"
[ "$out" = "Failed to resolve IP address for host 'no-such-host.invalid'." ] ||
    fail "an unresolvable host said: $out"

# The routers allow no ICMP sockets to anybody but root: every hop fails, the reason once.
out=$(ip netns exec "$tag-r1" setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$program" --trace-route 10.77.3.2 2>&1)
[ $? -eq 1 ] || fail "a trace without ICMP did not fail"
reason="ICMP is not permitted for this user: allow it with the sysctl net.ipv4.ping_group_range or give the program the cap_net_raw capability"
[ "$(printf '%s\n' "$out" | grep -cF "$reason")" -eq 1 ] || fail "the reason is not given once: $out"
[ "$(printf '%s\n' "$out" | grep -c "^[0-9]*${tab}N/A${tab}\*${tab}\*${tab}\*${tab}\*\$")" -eq 30 ] ||
    fail "not 30 failed hops: $out"

check() {
    expected=$1
    shift
    out=$("$program" "$@" 2>&1)
    [ $? -eq 2 ] || fail "'$*' did not fail as a mistake"
    printf '%s\n' "$out" | grep -qF -- "$expected" || fail "'$*' said: $out"
    [ "$(printf '%s\n' "$out" | sed -n 2p)" = "Try 'orvane --help'." ] ||
        fail "'$*' does not point to --help: $out"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || fail "'$*' said more than one line: $out"
}
check "orvane: --trace-route needs a host" --trace-route
check "orvane: --trace-route takes one host, not also 'b'" --trace-route a b
"$program" --help | grep -qF "usage: orvane --trace-route HOST" || fail "--help lacks --trace-route"
exit $status
