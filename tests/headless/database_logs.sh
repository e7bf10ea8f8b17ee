#!/bin/sh
# A new user's first logs: in a fresh home, with both database logs turned on in the settings,
# one headless pass of a session writes events and a report into the embedded SQLite data
# source, which --log-query reads back; a host that fails is logged with the reason printed.
#
#   database_logs.sh PROGRAM SESSION
set -eu
program=$1
session=$2

home=$(mktemp -d /tmp/orvane-logs-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
# unixODBC takes the user's odbc.ini from the password database's home unless told.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    ODBCINI="$home/odbc.ini"
mkdir -p "$XDG_CONFIG_HOME/Orvane"
cat >"$XDG_CONFIG_HOME/Orvane/registry.reg" <<'EOF'
; Orvane settings store, format 1

[Software\Quenbury\Orvane\Settings\Logging]
"LoggingType"=dword:00000001

[Software\Quenbury\Orvane\Settings\Report]
"ReportType"=dword:00000001

[Software\Quenbury\Orvane\Settings\Advanced]
"LoggingLevel"=dword:00000002
; end
EOF

"$program" --headless --once "$session" >/dev/null
grep -q '^\[Orvane\]' "$ODBCINI" || { echo "the embedded data source was not registered"; exit 1; }
[ -s "$XDG_DATA_HOME/Orvane/orvane.db" ] || { echo "no database file"; exit 1; }

events=$("$program" --log-query Orvane | tr -d '\r')
echo "$events"
echo "$events" | head -1 | grep -q "^Time	Host Name	IP Address	Message$"
echo "$events" | grep -q "	localhost	N/A	Added host 'localhost', user ''"
echo "$events" | grep -q "	localhost	127\.0\.0\.1	Removed host 'localhost', user ''"
reports=$("$program" --log-query Orvane --report | tr -d '\r')
echo "$reports"
echo "$reports" | grep -q "	localhost	127\.0\.0\.1	[0-9]* %	"
# A host that fails says why in one line, the same on standard error and in the log.
failure=$("$program" --headless --once --quiet 127.0.0.1:1 2>&1 >/dev/null) && exit 1
line=$(printf '%s\n' "$failure" | sed -n 's/^[0-9-]* [0-9:]* //p')
case "$line" in
"Failed to connect to host '"*"'. "*"Connection refused") ;;
*) echo "the failure said: $failure"; exit 1 ;;
esac
"$program" --log-query Orvane --level Error | tr -d '\r' | grep -qF "	$line" ||
    { echo "not in the application log: $line"; exit 1; }
# Dates and levels filter, and bad arguments are refused.
[ "$("$program" --log-query Orvane --from 2001-01-01 --to 2001-01-02 2>/dev/null | wc -l)" = 1 ]
if "$program" --log-query Orvane --from yesterday 2>/dev/null; then exit 1; fi
"$program" --data-sources | grep -q "^Orvane - "
echo "database logs: ok"
