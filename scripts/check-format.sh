#!/bin/sh
# Checks every tracked C++ source against the checked-in .clang-format without changing
# anything; lists the files that differ and exits non-zero when there are any.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format) || {
    echo "check-format.sh: clang-format not found (scripts/install-deps.sh installs it)" >&2
    exit 2
}

# one run over all files; each difference is reported as "file:line:col: error: ..."
# one word per tracked name: none has a blank in it
# shellcheck disable=SC2046
report=$("$format" --style=file --dry-run -Werror $(git ls-files '*.cc' '*.h') 2>&1) && exit 0
files=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ -z "$files" ]; then
    printf '%s\n' "$report" >&2
    exit 2
fi
echo "not formatted by .clang-format:" >&2
printf '%s\n' "$files" | sed 's/^/  /' >&2
exit 1
