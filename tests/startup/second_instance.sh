#!/bin/sh
# A second start of the desktop program hands its argument to the running one and ends.
#
#   second_instance.sh PROGRAM SESSION
set -eu
program=$1
session=$2

home=$(mktemp -d /tmp/orvane-instance.XXXXXX)
first=""
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run" ODBCINI="$home/odbc.ini" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Orvane"
chmod 700 "$XDG_RUNTIME_DIR"
# No association question on this first run of the version.
cat >"$XDG_CONFIG_HOME/Orvane/registry.reg" <<'EOF'
; Orvane settings store, format 1

[Software\Quenbury\Orvane\Info]
"Version"="1.0.1"
; end
EOF

"$program" >"$home/first.log" 2>&1 &
first=$!
i=0
while [ ! -S "$XDG_RUNTIME_DIR/CInstanceChecker_MMF_Orvane" ]; do
    i=$((i + 1))
    [ $i -lt 200 ] || { echo "the first instance never published itself"; cat "$home/first.log"; exit 1; }
    sleep 0.1
done

# The second start ends at once, successfully, without a window of its own.
timeout 30 "$program" "$session"
kill -0 "$first" || { echo "the first instance ended"; exit 1; }
kill -TERM "$first"
echo "second instance: ok"
