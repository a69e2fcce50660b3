#!/bin/sh
# scripts/build.sh in a stand-in tree whose install-deps.sh and cmake only report what they
# were given: the profile's switches and targets, -q's silence unless a step fails, and a
# build/ left by a moved clone made again.
# usage: build_script_test.sh <source dir> <work dir>
set -eu
src=$1 work=$2
rm -rf "$work"
tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$src/scripts/build.sh" "$tree/scripts/build.sh"
printf '#!/bin/sh\necho "deps $*"\n' >"$tree/scripts/install-deps.sh"
# a cmake that says what it was asked, and fails when FAIL is set
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*"
if [ -n "${FAIL:-}" ]; then
    echo "error: it broke" >&2
    exit 1
fi
STUB
chmod +x "$tree/scripts/build.sh" "$tree/scripts/install-deps.sh" "$work/bin/cmake"
root=$(cd "$tree" && pwd -P)
PATH=$work/bin:$PATH
export PATH

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# a new build/ for the show alone: no tests, no studio, no tools; its target only
out=$("$tree/scripts/build.sh" run gourdfall -- -w)
echo "$out" | grep -qx "deps run" || fail "run profile not installed: $out"
echo "$out" | grep -q -- "-DBUILD_TESTING=OFF" || fail "tests not left out: $out"
echo "$out" | grep -q -- "-DGOURDFALL_STUDIO=OFF" || fail "studio not left out: $out"
echo "$out" | grep -q -- "--build $root/build -j [0-9]* --target gourdfall$" ||
    fail "not the show's target alone: $out"

# with a cache there, the tests' profile switches its parts on and builds everything
mkdir -p "$tree/build"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$root" >"$tree/build/CMakeCache.txt"
out=$("$tree/scripts/build.sh")
echo "$out" | grep -qx "deps test" || fail "test profile not the default: $out"
echo "$out" | grep -q -- "-DBUILD_TESTING=ON" || fail "tests not switched on: $out"
echo "$out" | grep -q -- "--target" && fail "targets named for the whole tree: $out"
test -f "$tree/build/CMakeCache.txt" || fail "a build/ of this tree was removed"

# -q among the program's arguments: nothing printed when all goes well
out=$("$tree/scripts/build.sh" run gourdfall-capture -- -o x.mp4 -q 2>&1)
test -z "$out" || fail "-q printed: $out"
# and a failing step's output when it does not
if out=$(FAIL=1 "$tree/scripts/build.sh" -q run gourdfall 2>&1); then
    fail "a failed step succeeded"
fi
echo "$out" | grep -qx "error: it broke" || fail "the failure was not shown: $out"

# a build/ configured for another folder is made again, with one line saying so
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=/old/place\n' >"$tree/build/CMakeCache.txt"
touch "$tree/build/stale"
err=$("$tree/scripts/build.sh" run gourdfall 2>&1 >/dev/null)
test "$err" = "build.sh: build/ was configured for /old/place; making it again for $root" ||
    fail "no single line about the old build/: $err"
test ! -e "$tree/build/stale" || fail "the old build/ was kept"
echo "build.sh: profiles, targets, -q and a moved clone's build/ as expected"
