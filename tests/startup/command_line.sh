#!/bin/sh
# The command line: --help names every form, and mistakes fail at once naming the bad value.
#
#   command_line.sh PROGRAM
set -u
program=$1
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

help=$("$program" --help) || fail "--help failed"
for form in 'usage: orvane [FILE.orv | /i]' 'orvane --headless [options] [HOST...]' \
    'orvane --log-query DSN' 'orvane --data-sources' 'orvane --trace-route HOST' \
    'orvane --check-updates' 'orvane --find-computers [SECONDS]' \
    'orvane --help | --version'; do
    printf '%s\n' "$help" | grep -qF -- "$form" || fail "--help lacks '$form'"
done

# Each mistake: its arguments, then the text the error must hold. None may start a window.
check() {
    expected=$1
    shift
    out=$(DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" "$@" 2>&1)
    code=$?
    [ $code -ne 0 ] || fail "'$*' succeeded"
    printf '%s\n' "$out" | grep -qF -- "$expected" || fail "'$*' said: $out"
}
check "orvane: unknown option '--bogus'" --bogus
check "orvane: one session at a time, not 'b.orv'" a.orv b.orv
check "orvane: unknown option '--bogus'" --headless --bogus
check "orvane: --check-updates takes no value, not 'now'" --check-updates now
check "orvane: --history takes seconds from 1 to 86400, not '0'" --headless --history 0
check "orvane: --history takes seconds from 1 to 86400, not '1h'" --headless --history 1h
check "orvane: --processes takes a count from 1 to 100000, not 'x'" --headless --processes x
check "orvane: --metrics-listen '0.0.0.0:9464' is not a loopback address" \
    --headless --metrics-listen 0.0.0.0:9464
check "orvane: --metrics-listen 'monitor' is not an IPv4 address" --headless --metrics-listen monitor:1
check "orvane: --metrics-listen '127.0.0.1:99999' has no port" --headless --metrics-listen 127.0.0.1:99999
check "orvane: --metrics-allow-remote goes with --metrics-listen" --headless --metrics-allow-remote

[ $status -eq 0 ] && echo "command line: all passed"
exit $status
