#!/bin/sh
# A throw-away web server on 127.0.0.1 for the on-line services' tests; needs no root.
#
#   http.sh start   starts a plain and a TLS server with the answers of http_answers.py; the
#                   TLS one has a certificate for 127.0.0.1 signed by a throw-away authority
#                   made here; writes the connection facts to <state>/env
#   http.sh stop    stops both servers and removes the state folder
#
# The state folder is $ORVANE_TEST_STATE, else /tmp/orvane-test-httpd. <state>/env holds one
# KEY=value per line (read it, do not source it): PORT, TLS_PORT, CA_FILE (the authority to
# trust for TLS_PORT), STATE (where requests.log and records/ are kept).
set -eu

STATE=${ORVANE_TEST_STATE:-/tmp/orvane-test-httpd}
HERE=$(cd "$(dirname "$0")" && pwd)
PYTHON=/usr/bin/python3

die() {
    echo "http.sh: $*" >&2
    exit 1
}

. "$HERE/daemons.sh"

stop_server() {
    stop_daemons "http_answers.py"
}

# launch NAME PORT [CERT KEY]: false when the server did not come up listening.
launch() {
    name=$1
    lport=$2
    shift 2
    ORVANE_HTTP_STATE="$STATE" setsid "$PYTHON" "$HERE/http_answers.py" "$lport" "$@" \
        </dev/null >"$STATE/$name.log" 2>&1 &
    await_listening "$name" $! "$lport"
}

make_certificates() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvane test authority" \
        -keyout "$STATE/ca.key" -out "$STATE/ca.crt" 2>/dev/null || die "openssl: authority"
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 \
        -keyout "$STATE/server.key" -out "$STATE/server.csr" 2>/dev/null || die "openssl: request"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$STATE/san.ext"
    openssl x509 -req -in "$STATE/server.csr" -CA "$STATE/ca.crt" -CAkey "$STATE/ca.key" \
        -CAcreateserial -days 2 -extfile "$STATE/san.ext" -out "$STATE/server.crt" 2>/dev/null ||
        die "openssl: signing"
}

start_server() {
    command -v openssl >/dev/null || die "openssl is missing (package openssl)"
    stop_server
    mkdir -p "$STATE/records"
    : >"$STATE/requests.log"
    make_certificates
    tries=0
    while :; do
        tries=$((tries + 1))
        [ $tries -le 10 ] || die "no free ports found; see $STATE/*.log"
        port=$(random_port)
        tls_port=$((port + 1))
        port_free "$port" && port_free "$tls_port" || continue
        launch httpd "$port" || continue
        launch httpd-tls "$tls_port" "$STATE/server.crt" "$STATE/server.key" && break
        kill -TERM "$(cat "$STATE/httpd.pid")" 2>/dev/null || true
    done
    {
        echo "PORT=$port"
        echo "TLS_PORT=$tls_port"
        echo "CA_FILE=$STATE/ca.crt"
        echo "STATE=$STATE"
    } >"$STATE/env"
    echo "http.sh: listening on 127.0.0.1:$port and :$tls_port (TLS), state in $STATE"
}

case "${1:-}" in
start) start_server ;;
stop) stop_server ;;
*) die "usage: http.sh start|stop" ;;
esac
