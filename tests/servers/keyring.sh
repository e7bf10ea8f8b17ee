#!/bin/sh
# Runs a command with a secret service of its own: a private session bus and an unlocked
# keyring in a throw-away home, both gone when the command ends.
#
#   keyring.sh PROGRAM [ARGS...]
set -eu

if [ -z "${ORVANE_KEYRING_BUS:-}" ]; then
    export ORVANE_KEYRING_BUS=1
    exec dbus-run-session -- sh "$0" "$@"
fi

home=$(mktemp -d /tmp/orvane-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring password only unlocks this throw-away keyring.
printf 'orvane-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
status=0
"$@" || status=$?
exit $status
