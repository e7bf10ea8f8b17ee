#!/bin/sh
# A throw-away Prometheus server on 127.0.0.1 that scrapes one target on 127.0.0.1 every
# second, for the metrics tests.
#
#   prometheus.sh start   picks two free ports, writes the config and starts Prometheus;
#                         writes <state>/env: PORT (Prometheus' own HTTP API) and TARGET_PORT
#                         (where the test serves the metrics it scrapes)
#   prometheus.sh stop    stops that Prometheus and removes the state folder
#
# The state folder is $ORVANE_TEST_STATE, else /tmp/orvane-test-prometheus.
set -eu

STATE=${ORVANE_TEST_STATE:-/tmp/orvane-test-prometheus}
PROMETHEUS=/usr/bin/prometheus

die() {
    echo "prometheus.sh: $*" >&2
    exit 1
}

port_free() {
    [ -z "$(ss -Htln "( sport = :$1 )")" ]
}

random_port() {
    # Below the kernel's ephemeral range, so outgoing connections never take it meanwhile.
    echo $((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 12000))
}

stop_server() {
    pidfile="$STATE/prometheus.pid"
    if [ -f "$pidfile" ]; then
        pid=$(cat "$pidfile")
        # Only a process that runs our own config: the number may have been reused.
        if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
            grep -qF "$STATE/prometheus.yml"; then
            kill -TERM "$pid" 2>/dev/null || true
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
                sleep 0.1
                i=$((i + 1))
            done
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf "$STATE"
}

start_server() {
    [ -x "$PROMETHEUS" ] || die "$PROMETHEUS is missing (package prometheus)"
    stop_server
    mkdir -p "$STATE/data"
    tries=0
    while :; do
        tries=$((tries + 1))
        [ $tries -le 10 ] || die "no free ports found; see $STATE/prometheus.log"
        port=$(random_port)
        target=$((port + 1))
        port_free "$port" && port_free "$target" || continue
        cat >"$STATE/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: orvane
    static_configs:
      - targets: ['127.0.0.1:$target']
YAML
        "$PROMETHEUS" --config.file="$STATE/prometheus.yml" --storage.tsdb.path="$STATE/data" \
            --web.listen-address="127.0.0.1:$port" >"$STATE/prometheus.log" 2>&1 &
        echo $! >"$STATE/prometheus.pid"
        # Ready once its API answers; a port taken meanwhile ends it at once.
        i=0
        while [ $i -lt 150 ]; do
            if curl -fs "http://127.0.0.1:$port/-/ready" >/dev/null 2>&1; then
                printf 'PORT=%s\nTARGET_PORT=%s\n' "$port" "$target" >"$STATE/env"
                echo "prometheus.sh: listening on 127.0.0.1:$port, scraping 127.0.0.1:$target, state in $STATE"
                return 0
            fi
            kill -0 "$(cat "$STATE/prometheus.pid")" 2>/dev/null || break
            sleep 0.2
            i=$((i + 1))
        done
        kill -TERM "$(cat "$STATE/prometheus.pid")" 2>/dev/null || true
        rm -f "$STATE/prometheus.pid"
    done
}

case "${1:-}" in
start) start_server ;;
stop) stop_server ;;
*) die "usage: prometheus.sh start|stop" ;;
esac
