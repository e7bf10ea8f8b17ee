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
    'orvane --find-computers [SECONDS]' \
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
check "orvane: --processes takes a count from 1 to 100000, not 'x'" --headless --processes x

[ $status -eq 0 ] && echo "command line: all passed"
exit $status
