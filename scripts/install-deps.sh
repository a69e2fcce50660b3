#!/bin/sh
# Installs every Debian package needed to build, test, benchmark and run gourdfall.
# Safe to run again: it does nothing when everything is already installed.
set -eu

PACKAGES="
build-essential cmake pkg-config clang libclang-rt-14-dev clang-format llvm
libgl-dev libegl-dev libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev libglew-dev
libopenal-dev libvorbis-dev libogg-dev
libpng-dev zlib1g-dev libjpeg62-turbo-dev
libgtest-dev libbenchmark-dev libglm-dev libstb-dev
xvfb xauth xdotool libx11-dev
libegl-dev ffmpeg libsndfile1-dev libaubio-dev libimgui-dev
parallel openssh-server openssh-client rsync
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
