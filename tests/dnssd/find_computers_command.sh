#!/bin/sh
# orvane --find-computers beside the private daemon of servers/avahi.sh: the list as the window
# shows it, the message and status without the daemon, and mistaken command lines.
#
#   find_computers_command.sh PROGRAM
set -u
program=$1
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

avahi-publish -a -R delta.local 10.78.0.14 >/dev/null 2>&1 &
host=$!
avahi-publish -s -H delta.local delta _ssh._tcp 2200 >/dev/null 2>&1 &
ssh=$!
avahi-publish -s -H delta.local delta _smb._tcp 445 >/dev/null 2>&1 &
smb=$!
trap 'kill $host $ssh $smb 2>/dev/null' EXIT

out=$("$program" --find-computers 3) || fail "--find-computers failed: $out"
tab=$(printf '\t')
printf '%s\n' "$out" | head -1 | grep -qxF "Computer${tab}Domain/Workgroup${tab}System${tab}Description${tab}Host" ||
    fail "titles: $out"
printf '%s\n' "$out" | grep -qxF "delta${tab}local${tab}Unknown${tab}SSH :2200, SMB${tab}delta.local:2200" ||
    fail "delta's line: $out"

# Without the daemon: said at once, status 1.
out=$(DBUS_SYSTEM_BUS_ADDRESS=$ORVANE_TEST_BARE_BUS "$program" --find-computers 30 2>&1)
code=$?
[ $code -eq 1 ] || fail "without the daemon: status $code"
printf '%s\n' "$out" | grep -qF "The network browser (Avahi) is not running; no computers can be found." ||
    fail "without the daemon: $out"

check() {
    expected=$1
    shift
    out=$("$program" "$@" 2>&1)
    code=$?
    [ $code -eq 2 ] || fail "'$*' gave status $code"
    printf '%s\n' "$out" | grep -qF -- "$expected" || fail "'$*' said: $out"
}
check "orvane: --find-computers takes seconds from 1 to 3600, not 'x'" --find-computers x
check "orvane: --find-computers takes seconds from 1 to 3600, not '0'" --find-computers 0
check "orvane: --find-computers takes one number of seconds, not also '2'" --find-computers 1 2

[ $status -eq 0 ] && echo "find computers command: all passed"
exit $status
