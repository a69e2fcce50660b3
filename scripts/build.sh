#!/bin/sh
# Installs the packages one use needs, then configures build/ and builds it: the whole tree,
# or only the targets named.
#   build.sh [-q] [PROFILE [TARGET...]] [-- PROGRAM-ARGUMENTS...]
# PROFILE is install-deps.sh's (default "test": everything, tests included); a lesser one
# configures a new build/ without the parts it has no packages for, and never switches off
# what an earlier build turned on. -q shows the output of a step only when it fails; the
# arguments after "--" are the program's, and a -q among them quiets the build as well.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$root/build

quiet=no
if [ "${1:-}" = -q ]; then
    quiet=yes
    shift
fi
profile="test"
if [ $# -gt 0 ] && [ "$1" != -- ]; then
    profile=$1
    shift
fi
targets=""
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    targets="$targets --target $1"
    shift
done
for arg in "$@"; do
    if [ "$arg" = -q ]; then
        quiet=yes
    fi
done

log=""
if [ "$quiet" = yes ]; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
fi
# a step's output, or with -q its output only when it fails
step() {
    if [ -z "$log" ]; then
        "$@"
    elif ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

step "$root/scripts/install-deps.sh" "$profile"

# a moved or copied clone keeps a build/ whose cache names the old source folder
if [ -f "$build/CMakeCache.txt" ]; then
    was=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    if [ "$(cd "$was" 2>/dev/null && pwd -P)" != "$root" ]; then
        echo "build.sh: build/ was configured for $was; making it again for $root" >&2
        rm -rf "$build"
    fi
fi

case "$profile" in
    run) parts="" ;;
    build) parts="-DGOURDFALL_STUDIO=ON -DGOURDFALL_TOOLS=ON" ;;
    *) parts="-DGOURDFALL_STUDIO=ON -DGOURDFALL_TOOLS=ON -DBUILD_TESTING=ON" ;;
esac
if [ ! -f "$build/CMakeCache.txt" ]; then
    case "$profile" in
        run) parts="-DGOURDFALL_STUDIO=OFF -DGOURDFALL_TOOLS=OFF -DBUILD_TESTING=OFF" ;;
        build) parts="$parts -DBUILD_TESTING=OFF" ;;
    esac
fi

# shellcheck disable=SC2086
step cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release $parts
# shellcheck disable=SC2086
step cmake --build "$build" -j "$(nproc)" $targets
