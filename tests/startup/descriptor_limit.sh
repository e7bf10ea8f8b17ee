#!/bin/sh
# At start the program raises its soft limit of open descriptors to the hard limit, so that a
# session of some hundred hosts does not run out at the usual 1024.
#
#   descriptor_limit.sh PROGRAM
set -eu
program=$1

home=$(mktemp -d /tmp/orvane-limit.XXXXXX)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"

prlimit --nofile=256:4096 "$program" --headless localhost >"$home/out.log" 2>&1 &
pid=$!
# The first figures show that the start is over.
i=0
until grep -q Querying "$home/out.log"; do
    if [ $i -ge 300 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "descriptor_limit.sh: no figures from $program" >&2
        cat "$home/out.log" >&2
        exit 1
    fi
    sleep 0.1
    i=$((i + 1))
done
soft=$(awk '/^Max open files/ { print $4 }' "/proc/$pid/limits")
echo "soft limit of open files while running: $soft (started with 256, hard limit 4096)"
[ "$soft" = 4096 ]
