#!/bin/sh
# --history: after the run, the lowest, mean and highest of every value over the window, from
# the values the run printed, and the span it covered.
#
#   history_summary.sh PROGRAM
set -u
program=$1
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

out=$(mktemp /tmp/orvane-history.XXXXXX)
trap 'rm -f "$out"' EXIT
"$program" --headless --history 120 >"$out" 2>&1 &
pid=$!
# Three printed passes mean at least two collected ones; then the run is interrupted.
tries=0
while [ "$(grep -c '^-- 2' "$out")" -lt 3 ] && [ $tries -lt 600 ]; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
done
kill -INT $pid
wait $pid || fail "the run ended with $?"

summary=$(sed -n '/^-- history$/,$p' "$out")
[ -n "$summary" ] || fail "no history printed: $(cat "$out")"
# A run shorter than the window says so, and names the seconds it printed.
passes=$(sed -n '/^-- history$/q;p' "$out" | grep -c '^  Memory  Used')
span=$(printf '%s\n' "$summary" | sed -n 's/.*  last \([0-9]*\) s (the whole run)$/\1/p')
[ -n "$span" ] && [ "$span" -ge 1 ] && [ "$span" -le "$passes" ] ||
    fail "the host line does not name the at most $passes s printed: $summary"
for value in 'CPU - Load' 'CPU - Processes' 'CPU - Threads' 'Disk - Read' 'Disk - Write' \
    'Disk - Free' 'Memory - Used' 'Memory - Pages/s' 'Memory - Pagefile' 'Net - Receive' \
    'Net - Send' 'Net - Link'; do
    printf '%s\n' "$summary" | grep -qF "  $value" || fail "no line for $value: $summary"
done
printf '%s\n' "$summary" | grep -Eq '  CPU - Load +min [0-9]+ % +avg [0-9]+ % +max [0-9]+ %$' ||
    fail "CPU load not as min/avg/max percentages: $summary"
printf '%s\n' "$summary" | grep -Eq '  Memory - Used +min [0-9.]+ [kMGT]?B +avg' ||
    fail "memory not in bytes: $summary"

# The lowest and highest memory used are values the run printed, to the digit.
printed=$(sed -n '/^-- history$/q;p' "$out" |
    sed -n 's/^  Memory  Used \([0-9.]* [kMGT]\{0,1\}B\).*/\1/p')
for bound in min max; do
    value=$(printf '%s\n' "$summary" |
        sed -n "s/^  Memory - Used .*$bound \([0-9.]* [kMGT]\{0,1\}B\).*/\1/p")
    [ -n "$value" ] && printf '%s\n' "$printed" | grep -qxF "$value" ||
        fail "memory $bound '$value' is none of the printed values: $printed"
done

[ $status -eq 0 ] && echo "history summary: all passed"
exit $status
