#!/bin/sh
# Installs the Debian packages Orvane needs to build, run and test.
# Only missing packages are installed; run as root (or with sudo available).
set -eu

PACKAGES="
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  clang libclang-rt-14-dev
  shared-mime-info desktop-file-utils xdg-utils
  libssh-dev openssh-server openssh-client procps iproute2 nftables
  libsndfile1-dev libpulse-dev libespeak-ng-dev espeak-ng-data
  libcurl4-openssl-dev python3-aiosmtpd openssl
  libsecret-1-dev gnome-keyring dbus
  libavahi-client-dev avahi-daemon avahi-utils libnss-mdns
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc postgresql sqlite3
  qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev xvfb xauth trayer imagemagick x11-utils
  libmicrohttpd-dev prometheus curl
  scdoc librsvg2-bin man-db lintian dpkg-dev fakeroot file bash-completion
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing$missing"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
