#!/bin/sh
# Links each installed static library into a shared library of a user's own (shared_user/)
# and runs a program that reaches the libraries only through those.
# usage: shared_user_test.sh <source dir> <prefix> <work dir> <c++ compiler>
set -eu
src=$1 prefix=$2 work=$3 cxx=$4
rm -rf "$work"
cmake -S "$src/tests/packaging/shared_user" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx"
cmake --build "$work" -j2
"$work/shared_user" "$src/data/duskmoor.ogg"
