#!/bin/sh
# Each library folder configures and builds as a project of its own, without a warning from
# CMake or the compiler. The audio folder finds linea as a package (the linea build's) and
# builds the timer from the tree; with no packages at all it takes both from the tree. The
# engine's folder (all of src/) is only configured: its build is the main build's.
# usage: standalone_test.sh <source dir> <work dir> <c++ compiler>
set -eu
src=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work"

configure() { # folder, build name, extra cmake arguments
    folder=$1 name=$2
    shift 2
    cmake -S "$src/$folder" -B "$work/$name" --warn-uninitialized -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" "$@" >"$work/$name.log" 2>&1 || {
        cat "$work/$name.log"
        exit 1
    }
    if grep -i warning "$work/$name.log"; then
        echo "standalone_test.sh: $folder configures with warnings" >&2
        exit 1
    fi
}

configure libs/linea linea
configure libs/picta picta
configure src/dsys dsys
configure src/audio audio -DCMAKE_PREFIX_PATH="$work/linea/packages"
configure src/audio audio-tree -DCMAKE_DISABLE_FIND_PACKAGE_gourdfall=ON
test -d "$work/audio-tree/siblings/linea"
configure src engine

for name in linea picta dsys audio; do
    cmake --build "$work/$name" -j2
done
