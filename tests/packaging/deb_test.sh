#!/bin/sh
# The Debian packages of a packager's build (shared libraries, prefix /usr, no RUNPATH):
# made by cpack into a scratch folder, each holding its part, and accepted by lintian with
# no error.
# usage: deb_test.sh <build dir> <work dir>
set -eu
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
TMPDIR=$work
export TMPDIR
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# what each package must hold
has() {
    for deb in "$work/$1"_*.deb; do
        dpkg-deb -c "$deb" | grep -q "$2" || fail "$1 lacks $2"
    done
}
has libgourdfall1 "/usr/lib/.*libgourdfall-engine\.so\.1\.1$"
has libgourdfall-dev "/usr/include/gourdfall/linea/linea.h$"
has libgourdfall-dev "libgourdfall-engine\.so -> "
has libgourdfall-dev "/lib/.*pkgconfig/gourdfall-engine\.pc$"
has gourdfall "/usr/bin/gourdfall-capture$"
has gourdfall "/usr/share/gourdfall/data/demo\.script$"
has gourdfall "/usr/share/man/man1/gourdfall-capture\.1\.gz$"
# the programs depend on the libraries' package, found by dpkg-shlibdeps with the rest
depends=$(dpkg-deb -f "$work"/gourdfall_*.deb Depends)
echo "$depends" | grep -q "libgourdfall1 (= " || fail "gourdfall depends on: $depends"
echo "$depends" | grep -q "libc6 (>= " || fail "no shared library dependencies: $depends"
lintian --tag-display-limit 0 "$work"/*.deb >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q "^E: " "$work/lintian.txt"; then
    fail "lintian reports errors"
fi
