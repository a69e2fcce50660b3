#!/bin/sh
# Builds the common-names programs (common_names/) against an installed prefix and runs
# each; any clash with a library's names fails the build. First, the installed archives
# define no global variables but the two a program is told of (README).
# usage: common_names_test.sh <source dir> <prefix> <work dir> <c++ compiler>
set -eu
src=$1 prefix=$2 work=$3 cxx=$4
rm -rf "$work"
mkdir -p "$work"

# data symbols outside any namespace, class or function (those names hold a "::"), of the
# archives or else of the shared libraries (whose section marks the linker adds)
set -- "$prefix"/lib/libgourdfall-*.a
nm_flags=-g
if [ ! -e "$1" ]; then
    set -- "$prefix"/lib/libgourdfall-*.so.*.*
    nm_flags=-D
fi
nm -C --defined-only "$nm_flags" "$@" |
    awk 'NF >= 3 && $2 ~ /^[BDRVGSu]$/ { $1 = $2 = ""; sub(/^ +/, ""); print }' |
    grep -v '::\|^typeinfo \|^vtable \|^DW\.ref\.\|^__bss_start$\|^_edata$\|^_end$' |
    sort -u >"$work/variables.txt"
printf 'glcaps\nwireframe\n' | diff - "$work/variables.txt"
cmake -S "$src/tests/packaging/common_names" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx"
cmake --build "$work" -j2
for program in "$work"/*_names; do
    echo "$program"
    "$program"
done
