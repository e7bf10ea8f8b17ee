#!/bin/sh
# A throw-away PostgreSQL cluster on 127.0.0.1 for the ODBC tests, with the ODBC configuration
# that points at it. As root the server runs as the postgres system user (PostgreSQL refuses
# root); otherwise it runs as the calling user. The packaged cluster is never touched.
#
#   postgres.sh start    creates a cluster, a test role with a password and its database, and
#                        ODBC driver and data source files; writes the facts to <state>/env
#   postgres.sh pause    stops the server, keeping the cluster (a server that went away)
#   postgres.sh resume   starts it again on the same port
#   postgres.sh stop     stops the server, and any cluster a test started in a folder inside
#                        the state folder, and removes the state folder
#
# The state folder is $ORVANE_TEST_STATE, else /tmp/orvane-test-postgres. <state>/env holds one
# KEY=value per line (read it, do not source it): ODBCSYSINI (folder of odbcinst.ini and of a
# system odbc.ini holding orvane_sqlite_system), ODBCINI (user data sources orvane_pg,
# orvane_pg_ro with ReadOnly=1, orvane_sqlite), PG_PORT, PG_USER, PG_PASSWORD, PG_DATABASE,
# PG_BIN.
set -eu

STATE=${ORVANE_TEST_STATE:-/tmp/orvane-test-postgres}
PG_USER=orvane_test
PG_DATABASE=orvane_test
# Cluster files, owned by whoever runs the server.
CLUSTER="$STATE/pg"
# sbin may be missing from PATH.
RUNUSER=$(command -v runuser || echo /usr/sbin/runuser)

die() {
    echo "postgres.sh: $*" >&2
    exit 1
}

find_bin() {
    for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
        if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
            echo "$dir"
            return 0
        fi
    done
    return 1
}

find_driver() {
    for path in /usr/lib/*/odbc/"$1" /usr/lib/odbc/"$1" /usr/lib64/"$1" /usr/lib/"$1"; do
        if [ -f "$path" ]; then
            echo "$path"
            return 0
        fi
    done
    return 1
}

# Runs a command as the server's user, from a folder that user may enter.
as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$STATE" && "$RUNUSER" -u postgres -- "$@")
    else
        (cd "$STATE" && "$@")
    fi
}

# running, port_free, random_port
. "$(cd "$(dirname "$0")" && pwd)/daemons.sh"

env_value() {
    sed -n "s/^$1=//p" "$STATE/env" 2>/dev/null
}

# Starts the server with the port in its configuration; false when it did not come up (another
# program may have taken the port first).
pg_start() {
    as_server "$PG_BIN/pg_ctl" -D "$CLUSTER/data" -l "$CLUSTER/postgres.log" -w -t 30 start \
        </dev/null >>"$STATE/pg_ctl.log" 2>&1
}

pg_stop() {
    if [ -f "$1/postmaster.pid" ]; then
        as_server "$PG_BIN/pg_ctl" -D "$1" -m fast -w -t 30 stop \
            </dev/null >>"$STATE/pg_ctl.log" 2>&1 || true
    fi
}

stop_server() {
    if [ -d "$STATE" ]; then
        PG_BIN=$(env_value PG_BIN)
        [ -n "$PG_BIN" ] || PG_BIN=$(find_bin) || true
        # Our cluster, and any that a test started inside our folder.
        if [ -n "$PG_BIN" ]; then
            for data in "$CLUSTER/data" "$STATE"/*/pg/data; do
                pg_stop "$data"
            done
        fi
        # Whatever is left: a postmaster names its data folder on its command line.
        for pid in $(ps -eo pid=); do
            # Processes come and go meanwhile.
            if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF "$STATE/"; then
                kill -KILL "$pid" 2>/dev/null || true
            fi
        done
    fi
    rm -rf "$STATE"
}

write_odbc_files() {
    pg_driver=$(find_driver psqlodbcw.so) || die "psqlodbcw.so is missing (package odbc-postgresql)"
    sqlite_driver=$(find_driver libsqlite3odbc.so) ||
        die "libsqlite3odbc.so is missing (package libsqliteodbc)"
    mkdir -p "$STATE/system"
    cat >"$STATE/system/odbcinst.ini" <<EOF
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$pg_driver

[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqlite_driver
EOF
    cat >"$STATE/system/odbc.ini" <<EOF
[orvane_sqlite_system]
Description=Orvane test system data source
Driver=SQLite3
Database=$STATE/system.db
EOF
    # The password of this throw-away cluster only.
    {
        pg_source orvane_pg "Orvane test PostgreSQL" "$1" "$2"
        echo
        pg_source orvane_pg_ro "Orvane test PostgreSQL, read-only" "$1" "$2"
        echo "ReadOnly=1"
        echo
        cat <<EOF
[orvane_sqlite]
Description=Orvane test SQLite
Driver=SQLite3
Database=$STATE/orvane.db
JournalMode=WAL
SyncPragma=NORMAL
Timeout=10000
EOF
    } >"$STATE/odbc.ini"
    chmod 600 "$STATE/odbc.ini"
}

# One data source of the test cluster: pg_source NAME DESCRIPTION PORT PASSWORD.
pg_source() {
    printf '[%s]\nDescription=%s\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%s\n' \
        "$1" "$2" "$3"
    printf 'Database=%s\nUsername=%s\nPassword=%s\nSSLmode=disable\n' \
        "$PG_DATABASE" "$PG_USER" "$4"
}

start_server() {
    PG_BIN=$(find_bin) || die "PostgreSQL server programs are missing (package postgresql)"
    if [ "$(id -u)" -eq 0 ]; then
        id postgres >/dev/null 2>&1 || die "the postgres system user is missing"
    fi
    stop_server
    mkdir -p "$CLUSTER"
    chmod 755 "$STATE"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$CLUSTER"
    chmod 700 "$CLUSTER"
    as_server test -w "$CLUSTER" || die "the server's user cannot write to $CLUSTER"

    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    # Local socket trusted (it lives in the owner-only cluster folder), TCP needs the password.
    as_server "$PG_BIN/initdb" -D "$CLUSTER/data" -U postgres -E UTF8 --no-locale --no-sync \
        --auth-local=trust --auth-host=scram-sha-256 </dev/null >"$STATE/initdb.log" 2>&1 ||
        die "initdb failed; see $STATE/initdb.log"

    tries=0
    while :; do
        tries=$((tries + 1))
        [ $tries -le 10 ] || die "the server did not start; see $CLUSTER/postgres.log"
        port=$(random_port)
        port_free "$port" || continue
        # Throw-away data: no flushing to disk, which keeps the tests quick on slow disks.
        as_server sh -c "cat >>'$CLUSTER/data/postgresql.conf'" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$CLUSTER'
fsync = off
full_page_writes = off
EOF
        pg_start && break
        pg_stop "$CLUSTER/data"
    done

    as_server "$PG_BIN/psql" -h "$CLUSTER" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
        -q >>"$STATE/initdb.log" 2>&1 <<EOF || die "creating the test role failed; see $STATE/initdb.log"
CREATE ROLE $PG_USER LOGIN PASSWORD '$password';
CREATE DATABASE $PG_DATABASE OWNER $PG_USER;
EOF

    write_odbc_files "$port" "$password"
    {
        echo "ODBCSYSINI=$STATE/system"
        echo "ODBCINI=$STATE/odbc.ini"
        echo "PG_PORT=$port"
        echo "PG_USER=$PG_USER"
        echo "PG_PASSWORD=$password"
        echo "PG_DATABASE=$PG_DATABASE"
        echo "PG_BIN=$PG_BIN"
    } >"$STATE/env"
    chmod 600 "$STATE/env"
    echo "postgres.sh: listening on 127.0.0.1:$port, ODBC files in $STATE"
}

# The server alone, for tests of a server that goes away and comes back.
pause_server() {
    PG_BIN=$(env_value PG_BIN)
    [ -n "$PG_BIN" ] || die "no test cluster in $STATE"
    pg_stop "$CLUSTER/data"
}

resume_server() {
    PG_BIN=$(env_value PG_BIN)
    [ -n "$PG_BIN" ] || die "no test cluster in $STATE"
    pg_start || die "the server did not start again; see $CLUSTER/postgres.log"
}

case "${1:-}" in
start) start_server ;;
stop) stop_server ;;
pause) pause_server ;;
resume) resume_server ;;
*) die "usage: postgres.sh start|stop|pause|resume" ;;
esac
