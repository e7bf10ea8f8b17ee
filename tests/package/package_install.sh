#!/bin/sh
# The Debian package of this build: scripts/package.sh builds it from the built program and
# lintian finds no errors; installed with dpkg -i, the program runs one headless pass, the
# manual page formats, the desktop entry validates and the units verify; dpkg -r then leaves
# none of its files. Root only: it installs into this machine.
#
#   package_install.sh SOURCE_ROOT
set -eu
root=$1
[ "$(id -u)" -eq 0 ] || { echo "package_install.sh: needs root (dpkg -i)"; exit 77; }
if dpkg-query -W -f='${Status}' orvane 2>/dev/null | grep -q "install ok installed"; then
    echo "package_install.sh: orvane is installed on this machine already; not touching it"
    exit 77
fi

sh "$root/scripts/package.sh" --no-build
deb=$(ls -t "$root"/build/package/orvane_*_amd64.deb | head -1)
dpkg-deb -f "$deb" Depends | grep -q 'libssh' || { echo "FAIL: no computed dependencies"; exit 1; }

work=$(mktemp -d /tmp/orvane-package.XXXXXX)
cleanup() {
    dpkg -r orvane >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "$deb"
files=$(dpkg -L orvane)
fail() {
    echo "FAIL: $*"
    exit 1
}
for path in /usr/bin/orvane /usr/share/applications/orvane.desktop \
    /usr/share/mime/packages/orvane.xml /usr/share/icons/hicolor/scalable/apps/orvane.svg \
    /usr/share/icons/hicolor/48x48/apps/orvane.png /usr/share/man/man1/orvane.1.gz \
    /usr/share/bash-completion/completions/orvane /usr/lib/systemd/user/orvane-headless@.service \
    /usr/share/doc/orvane/examples/this-machine.orv \
    /usr/share/doc/orvane/examples/orvane-headless.service /usr/share/doc/orvane/copyright; do
    [ -f "$path" ] || fail "$path is not installed"
done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" ODBCINI="$work/home/.odbc.ini"
mkdir -p "$HOME"
(cd / && orvane --headless --once /usr/share/doc/orvane/examples/this-machine.orv) |
    grep -q "^localhost (127.0.0.1)  Querying" || fail "the installed program's pass"
MANWIDTH=80 man -l /usr/share/man/man1/orvane.1.gz 2>"$work/man.err" | grep -q -- "--metrics-listen" ||
    fail "the manual page"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
desktop-file-validate /usr/share/applications/orvane.desktop
if [ -f /usr/share/bash-completion/bash_completion ]; then
    # What bash offers after "orvane --headless --me<Tab>".
    offered=$(bash -c '. /usr/share/bash-completion/bash_completion
        . /usr/share/bash-completion/completions/orvane
        COMP_LINE="orvane --headless --me"; COMP_POINT=${#COMP_LINE}
        COMP_WORDS=(orvane --headless --me); COMP_CWORD=2; _orvane; echo "${COMPREPLY[*]}"')
    [ "$offered" = "--metrics-listen --metrics-allow-remote" ] || fail "completion offered '$offered'"
fi
if command -v systemd-analyze >/dev/null 2>&1; then
    # The user unit as an instance, from a folder of its own: no user manager needs to run.
    units="$work/units"
    mkdir -p "$units"
    cp /usr/lib/systemd/user/orvane-headless@.service "$units/"
    XDG_RUNTIME_DIR="$units" systemd-analyze --user verify \
        "$units/orvane-headless@hosts.orv.service" >"$work/verify" 2>&1 ||
        fail "systemd-analyze verify of the user unit: $(cat "$work/verify")"
    systemd-analyze verify /usr/share/doc/orvane/examples/orvane-headless.service \
        >"$work/verify" 2>&1 || fail "systemd-analyze verify of the system unit: $(cat "$work/verify")"
    [ ! -s "$work/verify" ] || fail "systemd-analyze: $(cat "$work/verify")"
fi

dpkg -r orvane
for path in $files; do
    [ -d "$path" ] && continue
    [ ! -e "$path" ] || fail "$path stays after dpkg -r"
done
! dpkg-query -W -f='${Status}' orvane 2>/dev/null | grep -q "install ok installed" ||
    fail "dpkg still lists orvane"
echo "package: ok"
