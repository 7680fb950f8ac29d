#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# usage: fuzz/run.sh [seconds]   (default 60, for each target); exits non-zero when an input
# crashes one.
set -euo pipefail
seconds="${1:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${VANTREL_FUZZ_BUILD:-$here/../build-fuzz}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON
cmake --build "$build" --target fuzz_storedvalues fuzz_icalendar fuzz_davanswer

# New inputs go to a work corpus in the build folder; the seeds in the repository stay as they are.
run() { # target seeds max-len
  mkdir -p "$build/corpus-$1" "$build/artifacts"
  "$build/$1" -max_total_time="$seconds" -max_len="$3" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$build/artifacts/$1-" -print_final_stats=1 "$build/corpus-$1" "$here/$2"
}
run fuzz_storedvalues corpus 8192
# Long enough for an item past the reader's limits: more than 10,000 lines, nesting, long lines.
run fuzz_icalendar corpus-icalendar 65536
run fuzz_davanswer corpus-dav 8192
