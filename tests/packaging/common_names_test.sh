#!/bin/sh
# Builds the common-names programs (common_names/) against an installed prefix and runs
# each; any clash with a library's names fails the build.
# usage: common_names_test.sh <source dir> <prefix> <work dir> <c++ compiler>
set -eu
src=$1 prefix=$2 work=$3 cxx=$4
rm -rf "$work"
cmake -S "$src/tests/packaging/common_names" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx"
cmake --build "$work" -j2
for program in "$work"/*_names; do
    echo "$program"
    "$program"
done
