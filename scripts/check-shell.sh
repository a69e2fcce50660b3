#!/bin/sh
# Runs shellcheck over the tracked shell scripts: scripts/, the tests' own, CI's entry point
# and the launchers' templates (their @name@ placeholders read as plain words). Exits
# non-zero on any finding; a deliberate exception is a disable line with its reason beside it.
# usage: check-shell.sh [file ...]  (default: all of them)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
command -v shellcheck >/dev/null || {
    echo "check-shell.sh: shellcheck not found (scripts/install-deps.sh installs it)" >&2
    exit 2
}
if [ $# -eq 0 ]; then
    cd "$root"
    # one word per tracked name: none has a blank in it
    # shellcheck disable=SC2046
    set -- $(git ls-files '*.sh' '*.sh.in' .ci/run)
fi
exec shellcheck "$@"
