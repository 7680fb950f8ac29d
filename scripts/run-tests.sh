#!/usr/bin/env bash
# Runs every test of a build folder (unit, window and end-to-end) in a private session.
#   scripts/run-tests.sh [build-folder] [ctest options, e.g. -R <regex> or -L e2e]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift || true
exec "$here/test-session.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
