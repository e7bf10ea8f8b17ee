#!/bin/sh
# Runs a command on a private X display that has a tray host: Xvfb on a free display, trayer
# docked at its bottom edge, then the command with DISPLAY set. Xvfb and trayer are stopped
# however the command ends, and the command's exit status is the script's. Exits with 77 (a
# skip for CTest) when Xvfb or trayer is not installed.
#
# The command also gets ORVANE_TRAY_HOST (the tray host's command line) and
# ORVANE_TRAY_HOST_PID, so it can stop the tray host and start another, as a desktop does when
# its panel restarts.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 command [argument...]" >&2
    exit 2
fi
for tool in Xvfb trayer xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "xvfb.sh: $tool is not installed" >&2
        exit 77
    fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/orvane-xvfb.XXXXXX") || exit 1
xvfb_pid=
tray_pid=

stop() {
    if [ -n "$tray_pid" ]; then kill "$tray_pid" 2>/dev/null; wait "$tray_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

fail() {
    echo "xvfb.sh: $1" >&2
    for log in "$dir"/*.log; do [ -s "$log" ] && cat "$log" >&2; done
    exit 1
}

# -displayfd lets the server take a free display itself, so parallel runs cannot collide.
Xvfb -displayfd 3 -screen 0 "${ORVANE_XVFB_SCREEN:-800x600x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$dir/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "Xvfb gave no display within 10 seconds"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY

# The test programs talk to the tray through X alone, never to a desktop's session bus.
unset DBUS_SESSION_BUS_ADDRESS

ORVANE_TRAY_HOST="trayer --edge bottom --align right --widthtype request --height 24 --tint 0xd8dde3"
$ORVANE_TRAY_HOST 2>"$dir/trayer.log" &
tray_pid=$!
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; do
    kill -0 "$tray_pid" 2>/dev/null || fail "trayer did not start"
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "trayer showed no panel within 10 seconds"
    sleep 0.1
done

ORVANE_TRAY_HOST_PID=$tray_pid QT_QPA_PLATFORM=xcb ORVANE_TRAY_HOST="$ORVANE_TRAY_HOST" "$@"
status=$?
exit "$status"
