#!/bin/sh
# Installs the Debian packages one use of gourdfall needs, and nothing more:
#   run    the show and the capture, with the tools to build them
#   build  adds what the studio and the data generators need
#   test   adds the test, benchmark, sanitizer and packaging-check tools
#   all    adds an SSH server, for the multi-host capture test over ssh (without one that
#          test runs GNU parallel in its local mode)
# "--list PROFILE" prints the packages of a profile, one a line, and installs nothing.
# Safe to run again: it does nothing when everything is already installed.
set -eu

usage() {
    echo "usage: install-deps.sh [run|build|test|all] | --list [run|build|test|all]" >&2
    exit 2
}

run_packages="
build-essential cmake pkg-config
libgl-dev libegl-dev libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev libglew-dev
libopenal-dev libvorbis-dev libogg-dev
libpng-dev zlib1g-dev libjpeg62-turbo-dev
ffmpeg libsndfile1-dev
"
build_packages="
libimgui-dev libaubio-dev
"
test_packages="
clang libclang-rt-14-dev clang-format llvm
libgtest-dev libbenchmark-dev libglm-dev libstb-dev
xvfb xauth xdotool libx11-dev
parallel openssh-client rsync
shellcheck lintian appstream dpkg-dev fakeroot groff
"
all_packages="
openssh-server
"

# the packages of a profile, each profile adding to the one before
# shellcheck disable=SC2086
packages_of() {
    case "$1" in
        run) echo $run_packages ;;
        build) echo $run_packages $build_packages ;;
        test) echo $run_packages $build_packages $test_packages ;;
        all) echo $run_packages $build_packages $test_packages $all_packages ;;
        *) usage ;;
    esac
}

list=no
if [ "${1:-}" = --list ]; then
    list=yes
    shift
fi
[ $# -le 1 ] || usage
PACKAGES=$(packages_of "${1:-all}")

if [ "$list" = yes ]; then
    # shellcheck disable=SC2086
    printf '%s\n' $PACKAGES
    exit 0
fi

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
# $missing is a list of package names, one word each
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
