#!/usr/bin/env bash
# The benchmarks, run inside scripts/test-session.sh (a screen, a tray host, a sound server).
#   bench/run.sh <build-folder> <idle-seconds>
set -uo pipefail
build=$1
idle=${2:-60}
bin=$build/bin
seed=$build/tests/bin/vantrel-seed
work=$(mktemp -d /tmp/vantrel-bench.XXXXXX)
trap 'pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT

echo "== Selection and listing (median of 5, offscreen)"
"$build/bench/listbench" 1000 10000 100000

echo
echo "== Peak resident memory with 100000 reminders listed"
read -r rows rss < <("$build/bench/listbench" --memory 100000)
printf '%-10s %14s\n' reminders "peak RSS (MB)"
printf '%-10s %14s\n' "$rows" "$rss"

# A program folder with n reminders, settings of its own and no splash.
program_folder() {
  local dir=$work/p$1
  mkdir -p "$dir/config/Kestrum"
  cp "$bin/vantrel" "$bin/alarm.wav" "$dir/"
  printf '[Vantrel]\nShowAgain=1\n' >"$dir/config/Kestrum/Kestrum.ini"
  if [ "$1" -gt 0 ]; then "$seed" "$dir" random "$1" >/dev/null; else "$seed" "$dir" random 0 >/dev/null; fi
  echo "$dir"
}

# Milliseconds from the start of the process to its main window being mapped.
startup_ms() {
  local dir=$1 start pid ms=""
  start=$(date +%s%N)
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ./vantrel) >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 2000); do
    if xwininfo -name Vantrel 2>/dev/null | grep -q IsViewable; then
      ms=$(( ($(date +%s%N) - start) / 1000000 )); break
    fi
    sleep 0.002
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "${ms:-timeout}"
}

echo
echo "== Start-up of the real program to its main window shown (median of 5)"
printf '%-10s %14s\n' reminders "start-up (ms)"
for n in 0 10000; do
  dir=$(program_folder $n)
  startup_ms "$dir" >/dev/null # warm the file cache
  times=()
  for _ in 1 2 3 4 5; do times+=("$(startup_ms "$dir")"); done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
  printf '%-10s %14s\n' "$n" "$median"
done

echo
echo "== Idle: hidden in the tray, counting down, over ${idle} s"
dir=$(program_folder 0)
"$seed" "$dir" at 86400 "Tomorrow" >/dev/null
printf '[Vantrel]\nShowAgain=1\nWindows%%20Startup=On\nMinimized=On\n' >"$dir/config/Kestrum/Kestrum.ini"
(cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ./vantrel) >/dev/null 2>&1 &
pid=$!
sleep 3
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() { awk '/ctxt_switches/ {s += $2} END {print s}' "/proc/$pid/task/$pid/status"; }
all_switches() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }
c0=$(cpu); m0=$(switches); a0=$(all_switches)
sleep "$idle"
c1=$(cpu); m1=$(switches); a1=$(all_switches)
kill "$pid"; wait "$pid" 2>/dev/null
awk -v c=$((c1 - c0)) -v t="$ticks" -v s="$idle" -v m=$((m1 - m0)) -v a=$((a1 - a0)) 'BEGIN {
  printf "%-28s %10.3f\n", "CPU (% of one core)", 100 * c / t / s
  printf "%-28s %10.2f\n", "main thread wake-ups / s", m / s
  printf "%-28s %10.2f\n", "all threads wake-ups / s", a / s
}'

echo
echo "== Alert lateness after its due second (real clock, real timers)"
"$build/bench/alertlateness"
