# Shell functions that the test server scripts share; sourced, not run. The sourcing script
# sets STATE (its state folder) first.

# Alive and not merely a zombie waiting for its parent to reap it.
running() {
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

port_free() {
    [ -z "$(ss -Htln "( sport = :$1 )")" ]
}

random_port() {
    # Below the kernel's ephemeral range, so outgoing connections never take it meanwhile.
    echo $((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 12000))
}

# stop_daemons MARK: stops every process of $STATE/*.pid whose command line holds MARK (the
# number may have been reused by another program meanwhile), then removes $STATE.
stop_daemons() {
    for pid in $(cat "$STATE"/*.pid 2>/dev/null); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$1"; then
            kill -TERM "$pid" 2>/dev/null || true
            i=0
            while running "$pid" && [ $i -lt 20 ]; do
                sleep 0.1
                i=$((i + 1))
            done
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$STATE"
}

# await_listening NAME PID PORT: true once the daemon started in the background listens on
# PORT, with its pid kept in $STATE/NAME.pid; false (and the daemon stopped) when it died or
# another program took the port first.
await_listening() {
    echo "$2" >"$STATE/$1.pid"
    i=0
    while running "$2" && port_free "$3" && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    running "$2" && ! port_free "$3" && return 0
    kill -TERM "$2" 2>/dev/null || true
    rm -f "$STATE/$1.pid"
    return 1
}
