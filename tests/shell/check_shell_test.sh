#!/bin/sh
# The shell gate: the tree's scripts pass it, and a fixture with an unquoted expansion
# fails it with that finding named.
# usage: check_shell_test.sh <source dir> <work dir>
set -eu
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
"$src/scripts/check-shell.sh"

cat >"$work/fixture.sh" <<'FIXTURE'
#!/bin/sh
name=$1
printf "%s\n" $name
FIXTURE
status=0
"$src/scripts/check-shell.sh" "$work/fixture.sh" >"$work/findings.txt" 2>&1 || status=$?
test "$status" -eq 1
grep -q "fixture.sh line 3" "$work/findings.txt"
grep -q "SC2086" "$work/findings.txt"
