#!/bin/sh
# The library folders built as shared libraries (BUILD_SHARED_LIBS=ON) and installed into one
# prefix: each library has its versioned file and soname, and the examples build against them
# through find_package and through pkg-config, and run. The audio folder takes linea from the
# prefix and builds the timer from the tree. The libraries export their interfaces alone.
# usage: shared_kind_test.sh <source dir> <work dir> <c++ compiler>
set -eu
src=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

for folder in libs/linea libs/picta src/dsys src/audio; do
    name=$(basename "$folder")
    {
        cmake -S "$src/$folder" -B "$work/$name" -DBUILD_SHARED_LIBS=ON \
            -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" &&
            cmake --build "$work/$name" -j2 &&
            cmake --install "$work/$name" --prefix "$prefix"
    } >"$work/$name.log" 2>&1 || {
        cat "$work/$name.log"
        exit 1
    }
done

# the file carries the full version, the soname the major one
for library in linea picta dsys timer audio; do
    file=$prefix/lib/libgourdfall-$library.so.1.1
    soname=$(objdump -p "$file" | sed -n 's/^ *SONAME *//p')
    echo "$file: $soname"
    test "$soname" = "libgourdfall-$library.so.1"
done
# only their interfaces are exported, under the global names the README lists
cmake -DREADME="$src/README.md" -DLIBRARIES="$(printf '%s;' "$prefix"/lib/libgourdfall-*.so.1.1)" \
    -P "$src/tests/packaging/exported_symbols.cmake"
for mode in cmake pkg-config; do
    sh "$src/tests/packaging/examples_test.sh" "$mode" "$src" "$prefix" "$work/examples_$mode" \
        "$cxx" "linea picta dsys audio"
done
