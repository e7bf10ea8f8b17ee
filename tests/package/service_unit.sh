#!/bin/sh
# The headless service unit as systemd would run it, where there may be no systemd: its
# ExecStart line, taken from the unit file as written (%h, %E, %I and $ORVANE_OPTIONS filled in,
# the installed program replaced by PROGRAM), watches the session named by the instance and
# serves metrics; SIGTERM disconnects every host and ends it with status 0 and nothing on
# standard output (--quiet).
#
#   service_unit.sh UNIT_FILE PROGRAM SESSION
set -eu
unit=$1
program=$2
session=$3

work=$(mktemp -d /tmp/orvane-unit.XXXXXX)
pid=
cleanup() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
home="$work/home"
mkdir -p "$home/.config/Orvane/sessions"
cp "$session" "$home/.config/Orvane/sessions/this machine.orv"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$(printf '%s\n' "$exec_start" | wc -l)" = 1 ] || { echo "FAIL: one ExecStart expected"; exit 1; }
grep -q '^Restart=on-failure$' "$unit" || { echo "FAIL: the unit does not restart on failure"; exit 1; }

# systemd splits the line at spaces before it puts the specifiers' values in, so %I and %h
# stay one argument each; $ORVANE_OPTIONS is split at spaces.
set -f
set --
for word in $exec_start; do
    case $word in
    /usr/bin/orvane) set -- "$@" "$program" ;;
    '$ORVANE_OPTIONS') set -- "$@" --metrics-listen 127.0.0.1:0 ;;
    *)
        expanded=$(printf '%s' "$word" |
            sed "s|%h|$home|g; s|%E|$home/.config|g; s|%I|this machine.orv|g")
        set -- "$@" "$expanded"
        ;;
    esac
done
set +f
echo "running: $*"

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    ODBCINI="$home/.odbc.ini" "$@" >"$work/out" 2>"$work/err" &
pid=$!
i=0
until grep -q "metrics at http://127.0.0.1:[0-9]*/metrics" "$work/err"; do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: ended early"; cat "$work/err"; exit 1; }
    [ $i -lt 300 ] || { echo "FAIL: no metrics endpoint"; cat "$work/err"; exit 1; }
    sleep 0.1
    i=$((i + 1))
done
url=$(sed -n 's/.*metrics at \(http[^ ]*\).*/\1/p' "$work/err")
i=0
until curl -fs "$url" | grep -q '^orvane_host_up{host="localhost",address="127.0.0.1"} 1$'; do
    [ $i -lt 300 ] || { echo "FAIL: the session's host never came up"; curl -s "$url"; exit 1; }
    sleep 0.1
    i=$((i + 1))
done

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || { echo "FAIL: SIGTERM ended it with status $status"; cat "$work/err"; exit 1; }
[ ! -s "$work/out" ] || { echo "FAIL: --quiet printed:"; cat "$work/out"; exit 1; }
echo "service unit: ok"
