#!/usr/bin/env bash
# Runs every test of a build folder (unit, window and end-to-end) in a private session.
#   scripts/run-tests.sh [build-folder [ctest options, e.g. -L e2e or -R name]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift $(($# > 0 ? 1 : 0))
# Under the sanitizers: leaks in other people's libraries are not ours to fix.
export LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$here/test-session.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
