#!/bin/sh
# Compiles the programs of lerp_names/ with each compiler given: plain.cc (C++17 and C++20)
# and qualified_with_std.cc (C++20) must build and exit 0; ambiguous_with_std.cc (C++20)
# must be refused as ambiguous, never quietly resolved to std::lerp.
# usage: lerp_names_test.sh <source dir> <linea include dir> <its generated headers> <work dir>
#        <c++ compiler>...
set -eu
src=$1 include=$2 generated=$3 work=$4
shift 4
rm -rf "$work"
mkdir -p "$work"

for cxx in "$@"; do
    name=$(basename "$cxx")
    for std in c++17 c++20; do
        "$cxx" -std="$std" -Wall -Wextra -Werror -I"$include" -I"$generated" "$src/plain.cc" \
            -o "$work/plain-$name-$std"
        "$work/plain-$name-$std"
    done
    "$cxx" -std=c++20 -Wall -Wextra -Werror -I"$include" -I"$generated" "$src/qualified_with_std.cc" \
        -o "$work/qualified-$name"
    "$work/qualified-$name"
    if "$cxx" -std=c++20 -I"$include" -I"$generated" -c "$src/ambiguous_with_std.cc" \
        -o "$work/ambiguous-$name.o" 2>"$work/ambiguous-$name.txt"; then
        echo "$name: an unqualified lerp beside std::lerp compiled" >&2
        exit 1
    fi
    grep -q "is ambiguous" "$work/ambiguous-$name.txt" || {
        cat "$work/ambiguous-$name.txt" >&2
        exit 1
    }
    echo "$name: ok"
done
