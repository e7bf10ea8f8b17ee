#!/bin/sh
# Installs what is missing, builds Orvane and runs its tests: the normal build, then the
# address+undefined sanitizer build and the thread sanitizer build.
# Usage: scripts/test.sh [--quick]   (--quick: the normal build only)
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

presets="default asan tsan"
if [ "${1:-}" = "--quick" ]; then
    presets="default"
fi

for preset in $presets; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$(nproc)"
done
