#!/bin/sh
# Builds the Debian package build/package/orvane_<version>_amd64.deb from the normal build
# (configured and built first), and checks it with lintian when lintian is installed.
#
#   scripts/package.sh              configure, build and package
#   scripts/package.sh --no-build   package what build/default holds (it must be built)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=1
case "${1:-}" in
"") ;;
--no-build) build=0 ;;
-h | --help)
    sed -n '2,6s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
*)
    echo "package.sh: unknown option '$1' (see --help)" >&2
    exit 2
    ;;
esac

if [ $build -eq 1 ]; then
    cmake --preset default
    cmake --build --preset default --target orvane package_files
fi
[ -f build/default/CPackConfig.cmake ] || {
    echo "package.sh: build/default is not configured; run without --no-build" >&2
    exit 1
}
(cd build/default && cpack --config CPackConfig.cmake -G DEB)
deb=$(ls -t build/package/orvane_*_amd64.deb | head -1)
echo "package.sh: $deb"
if command -v lintian >/dev/null 2>&1; then
    # Errors fail the build; warnings are shown.
    lintian --fail-on error "$deb"
fi
