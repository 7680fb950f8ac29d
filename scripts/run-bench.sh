#!/usr/bin/env bash
# Runs every benchmark of a build folder in a private session and prints one table.
#   scripts/run-bench.sh [build-folder] [idle-seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
exec "$here/test-session.sh" bash "$here/../bench/run.sh" "$build" "${2:-120}"
