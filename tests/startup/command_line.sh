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

# Each mistake: its arguments, then the text its one line must hold. A mistake prints that
# line and the way to the usage, nothing more, and exits with 2. None may start a window.
check() {
    expected=$1
    shift
    out=$(DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" "$@" 2>&1)
    code=$?
    if [ $code -ne 2 ]; then
        fail "'$*' gave status $code: $out"
    elif ! printf '%s\n' "$out" | head -n 1 | grep -qF -- "$expected" ||
        [ "$(printf '%s\n' "$out" | sed -n 2p)" != "Try 'orvane --help'." ] ||
        [ "$(printf '%s\n' "$out" | wc -l)" -ne 2 ]; then
        fail "'$*' said: $out"
    fi
}
check "orvane: unknown option '--bogus'" --bogus
check "orvane: one session at a time, not 'b.orv'" a.orv b.orv
check "orvane: unknown option '--bogus'" --headless --bogus
check "orvane: one session at a time, not 'b.orv'" --headless a.orv b.orv
check "orvane: --check-updates takes no value, not 'now'" --check-updates now
check "orvane: --history takes seconds from 1 to 86400, not '0'" --headless --history 0
check "orvane: --history takes seconds from 1 to 86400, not '1h'" --headless --history 1h
check "orvane: --processes takes a count from 1 to 100000, not 'x'" --headless --processes x
check "orvane: unknown process column 'Nope'" --headless --column Nope
check "orvane: --rule 'CPULOAD sideways': " --headless --rule 'CPULOAD sideways'
check "orvane: --user needs a value" --headless --user
check "orvane: --metrics-listen '0.0.0.0:9464' is not a loopback address" \
    --headless --metrics-listen 0.0.0.0:9464
check "orvane: --metrics-listen 'monitor' is not an IPv4 address" --headless --metrics-listen monitor:1
check "orvane: --metrics-listen '127.0.0.1:99999' does not give a port number" --headless --metrics-listen 127.0.0.1:99999
check "orvane: --metrics-allow-remote goes with --metrics-listen" --headless --metrics-allow-remote
check "orvane: --log-query needs a value" --log-query
check "orvane: unknown option '--bogus'" --log-query dsn --bogus
check "orvane: --from takes a date as YYYY-MM-DD, not '13.12.2026'" --log-query dsn --from 13.12.2026
check "orvane: --level takes 0-3 or Error, Warn, Info, Debug, not '9'" --log-query dsn --level 9
check "orvane: --trace-route takes one host, not also 'b'" --trace-route a b
check "orvane: --find-computers takes seconds from 1 to 3600, not 'x'" --find-computers x
# Outside text in the line is escaped like every other printed name.
check "orvane: unknown option '--bad\e]0;x\x07'" --headless "$(printf -- '--bad\033]0;x\007')"

[ $status -eq 0 ] && echo "command line: all passed"
exit $status
