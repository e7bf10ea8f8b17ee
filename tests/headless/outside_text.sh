#!/bin/sh
# What the headless mode prints of outside text and files it cannot open.
#
#   outside_text.sh PROGRAM FOLDER   (FOLDER: any folder, refused as a session)
set -u
program=$1
folder=$2
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# A host name with ESC, BEL and a line feed is printed escaped, never raw.
name=$(printf 'evil\033]0;owned\007\nname.invalid')
out=$("$program" --headless --once "$name" 2>&1)
printf '%s\n' "$out" | grep -qF 'evil\e]0;owned\x07\nname.invalid' ||
    fail "host name not escaped: $out"
if printf '%s' "$out" | grep -q "$(printf '[\033\007]')"; then
    fail "raw control characters printed"
fi

# Anything with a '/' is a file; a folder and a text file are refused with the reason.
out=$("$program" --headless --once "$folder" 2>&1)
[ $? -eq 1 ] || fail "a folder did not fail"
printf '%s\n' "$out" | grep -qF "orvane: Failed to open file. ($folder is a folder)" ||
    fail "folder: $out"
text=$(mktemp /tmp/orvane-notes.XXXXXX)
echo "Remember the certificates" >"$text"
out=$("$program" --headless --once "$text" 2>&1)
printf '%s\n' "$out" | grep -qF "orvane: Failed to open file. ($text is not a session file)" ||
    fail "text file: $out"
rm -f "$text"

[ $status -eq 0 ] && echo "outside text: all passed"
exit $status
