#!/bin/sh
# Installs everything BrivelGateway needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -eu

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# Services installed below must not start on their own: the tests start their
# own private instances, and nothing may run after installing a package.
POLICY=/usr/sbin/policy-rc.d
ADDED_POLICY=0
if [ ! -e "$POLICY" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null
    $SUDO chmod 755 "$POLICY"
    ADDED_POLICY=1
fi
cleanup() { if [ "$ADDED_POLICY" -eq 1 ]; then $SUDO rm -f "$POLICY"; fi; }
trap cleanup EXIT

BUILD_PACKAGES="
    build-essential g++ cmake ninja-build pkg-config mold
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-websockets-dev qt6-charts-dev qt6-httpserver-dev
    libqt6svg6 qt6-svg-dev qt6-qpa-plugins
    qcoro-qt6-dev qtkeychain-qt6-dev
    libdcmtk-dev
    libsqlite3-dev libsqlitecpp-dev
    libmeshoptimizer-dev libsecret-1-dev
    libarchive-dev
    libicu-dev
    libavahi-client-dev
    libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
"
TEST_PACKAGES="
    dcmtk orthanc orthanc-dicomweb valgrind
    gnome-keyring dbus dbus-bin libsecret-tools
    avahi-daemon avahi-utils iproute2
    xvfb trayer xauth openbox xdotool imagemagick
    openssl ca-certificates curl sqlite3
    python3 python3-pydicom python3-numpy
    zip jq tzdata
    poppler-utils
"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $BUILD_PACKAGES $TEST_PACKAGES
