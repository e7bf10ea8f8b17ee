#!/bin/sh
# Installs what is missing, builds Orvane and runs it without a display, watching the hosts
# given as arguments (this machine when none is given). Any option of `orvane --headless`
# may be passed, e.g. scripts/run.sh --instances --processes 10 server1 server2:2222
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default --target orvane -j "$(nproc)" >&2
exec ./build/default/orvane --headless "$@"
