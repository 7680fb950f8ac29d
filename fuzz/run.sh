#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for a bounded time.
# usage: fuzz/run.sh [seconds]   (default 60); exits non-zero when an input crashes it.
set -euo pipefail
seconds="${1:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${VANTREL_FUZZ_BUILD:-$here/../build-fuzz}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON
cmake --build "$build" --target fuzz_storedvalues

# New inputs go to a work corpus in the build folder; the seeds in the repository stay as they are.
mkdir -p "$build/corpus" "$build/artifacts"
"$build/fuzz_storedvalues" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$build/corpus" "$here/corpus"
