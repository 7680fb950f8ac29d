#!/usr/bin/env bash
# The benchmarks, run inside scripts/test-session.sh (a screen, a tray host, a sound server).
#   bench/run.sh <build-folder> <idle-seconds>
# The program is measured beside a bare Qt window of the same size (build/bench/barewindow):
# what that costs, Qt and X cost anyway.
set -uo pipefail
build=$1
idle=${2:-120}
bin=$build/bin
seed=$build/tests/bin/vantrel-seed
mapwatch=$build/bench/mapwatch
bare=$build/bench/barewindow
work=$(mktemp -d /tmp/vantrel-bench.XXXXXX)
trap 'pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT
# Figures for the summary at the end: name -> value.
declare -A fig

echo "== Selection and listing (median of 5, offscreen)"
"$build/bench/listbench" 1000 10000 100000

echo
echo "== Next-due selection: the table's code and the rule engine (first in ms, then each in us)"
TZ=Europe/Berlin "$build/bench/rulebench" 1000 10000

echo
echo "== Peak resident memory with 100000 reminders listed"
read -r rows rss < <("$build/bench/listbench" --memory 100000)
printf '%-10s %14s\n' reminders "peak RSS (MB)"
printf '%-10s %14s\n' "$rows" "$rss"

# A program folder with n random reminders, none due within the hour (no alert may open while
# the program is measured), settings of its own and no splash.
program_folder() {
  local dir=$work/p$1
  mkdir -p "$dir/config/Kestrum"
  cp "$bin/vantrel" "$bin/vantrel-sound.so" "$bin/alarm.wav" "$dir/"
  printf '[Vantrel]\nShowAgain=1\n' >"$dir/config/Kestrum/Kestrum.ini"
  "$seed" "$dir" random "$1" 1 3600 >/dev/null
  echo "$dir"
}

median() { sort -n | awk '{v[NR] = $1} END {print NR ? (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : "-"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0 && a != "-") printf "%.2f", a / b; else print "-"}'; }
# Does "$1 <= $2" hold?
within() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a != "-" && a != "" && a + 0 <= b + 0)}' && echo yes || echo NO; }

# "<ms to the window mapped> <VmRSS kB a second later>" of one start; $1 is "bare" or a folder.
start_once() {
  if [ "$1" = bare ]; then
    "$mapwatch" start Bare 1000 "$bare"
  else
    (cd "$1" && XDG_CONFIG_HOME="$1/config" exec "$mapwatch" start Vantrel 1000 ./vantrel) 2>/dev/null
  fi
}

echo
echo "== Start-up to the main window mapped (seen by an X client), and resident memory a second"
echo "   later; median of 7 runs, the four programs taking turns"
kinds=(bare 0 1000 10000)
declare -A folder
for n in 0 1000 10000; do folder[$n]=$(program_folder "$n"); done
for kind in "${kinds[@]}"; do
  : >"$work/start-$kind"
  start_once "${folder[$kind]:-bare}" >/dev/null # warm the file cache
done
for _ in 1 2 3 4 5 6 7; do
  for kind in "${kinds[@]}"; do start_once "${folder[$kind]:-bare}" >>"$work/start-$kind"; done
done
for kind in "${kinds[@]}"; do
  fig[start-$kind]=$(awk '$1 >= 0 {print $1}' "$work/start-$kind" | median)
  fig[rss-$kind]=$(awk '$2 > 0 {printf "%.1f\n", $2 / 1024}' "$work/start-$kind" | median)
done
printf '| %-24s | %14s | %7s | %7s | %12s | %7s |\n' program "start-up (ms)" "x bare" target "RSS (MB)" "x bare"
printf '|%s|%s|%s|%s|%s|%s|\n' "--------------------------" "----------------" "---------" "---------" "--------------" "---------"
for kind in "${kinds[@]}"; do
  case $kind in
    bare) name="bare Qt window"; target="" ;;
    0) name="Vantrel, 0 reminders"; target="" ;;
    1000) name="Vantrel, 1000 reminders"; target="<= 1.5" ;;
    10000) name="Vantrel, 10000 reminders"; target="<= 2" ;;
  esac
  printf '| %-24s | %14s | %7s | %7s | %12s | %7s |\n' "$name" "${fig[start-$kind]}" \
    "$(ratio "${fig[start-$kind]}" "${fig[start-bare]}")" "$target" "${fig[rss-$kind]}" \
    "$(ratio "${fig[rss-$kind]}" "${fig[rss-bare]}")"
done
timeouts=$(grep -c timeout "$work"/start-* | awk -F: '{s += $2} END {print s + 0}')
[ "$timeouts" -gt 0 ] && echo "   ($timeouts starts saw no window within 60 s and were left out)"

echo
echo "== Idle while hidden, over ${idle} s: Vantrel in the tray with 1000 reminders, none due"
echo "   (the next is an hour away at least), beside the bare window shown once and hidden"
dir=$(program_folder 1000)
printf '[Vantrel]\nShowAgain=1\nWindows%%20Startup=On\nMinimized=On\n' >"$dir/config/Kestrum/Kestrum.ini"
(cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ./vantrel) >/dev/null 2>&1 &
vpid=$!
"$bare" --hide >/dev/null 2>&1 &
bpid=$!
sleep 5
# Nanoseconds on a processor and context switches (each one a wake-up or a preemption), summed
# over every thread; "-" once the process is gone.
sample() {
  local task ns=0 sw=0 n=0 a b
  [ -d "/proc/$1" ] || { echo "- - -"; return; }
  for task in /proc/"$1"/task/*; do
    read -r a _ <"$task/schedstat" 2>/dev/null || continue
    b=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$task/status" 2>/dev/null) || continue
    ns=$((ns + a)) sw=$((sw + b)) n=$((n + 1))
  done
  echo "$ns $sw $n"
}
read -r vns0 vsw0 vthreads < <(sample "$vpid")
read -r bns0 bsw0 bthreads < <(sample "$bpid")
# The main window on screen spoils the measurement; the tray icon (named alike) is narrow.
main_shown() {
  local id
  for id in $(xwininfo -root -tree | awk '/"Vantrel":/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {w = $2} /IsViewable/ {v = 1} END {exit !(v && w >= 64)}' &&
      return 0
  done
  return 1
}
main_shown && shown=1 || shown=0
sleep "$idle"
read -r vns1 vsw1 _ < <(sample "$vpid")
read -r bns1 bsw1 _ < <(sample "$bpid")
kill "$vpid" "$bpid" 2>/dev/null
wait "$vpid" "$bpid" 2>/dev/null
idle_figures() { # ns0 sw0 ns1 sw1 -> "<wake-ups per minute> <CPU %>"
  awk -v n0="$1" -v s0="$2" -v n1="$3" -v s1="$4" -v t="$idle" 'BEGIN {
    if (n1 == "-") { print "- -"; exit }
    printf "%.1f %.2f\n", (s1 - s0) * 60 / t, 100 * (n1 - n0) / (t * 1e9) }'
}
read -r 'fig[wake-bare]' 'fig[cpu-bare]' < <(idle_figures "$bns0" "$bsw0" "$bns1" "$bsw1")
read -r 'fig[wake-vantrel]' 'fig[cpu-vantrel]' < <(idle_figures "$vns0" "$vsw0" "$vns1" "$vsw1")
printf '| %-30s | %7s | %14s | %15s |\n' program threads "wake-ups / min" "CPU (% of core)"
printf '|%s|%s|%s|%s|\n' "--------------------------------" "---------" "----------------" "-----------------"
printf '| %-30s | %7s | %14s | %15s |\n' "bare Qt window, hidden" "$bthreads" "${fig[wake-bare]}" "${fig[cpu-bare]}"
printf '| %-30s | %7s | %14s | %15s |\n' "Vantrel in the tray" "$vthreads" "${fig[wake-vantrel]}" "${fig[cpu-vantrel]}"
printf '| %-30s | %7s | %14s | %15s |\n' "target (Vantrel)" "" "<= 1" "0.00"
[ "$shown" -gt 0 ] && echo "   (the main window was on screen: the program did not start hidden)"

echo
echo "== Alert mapped after its due second, seen by an X client; 20 alarms 3 s apart, main window"
echo "   shown, each alert closed with Stop"
dir=$(program_folder 0)
alarms=20
first=$(($(date +%s) + 10))
for i in $(seq 0 $((alarms - 1))); do
  "$seed" "$dir" on "$(date -d "@$((first + 3 * i))" +%FT%T)" 1 "Bench alarm $((i + 1))" >/dev/null
done
mkfifo "$work/maps"
"$mapwatch" watch " Reminder" "$alarms" >"$work/maps" &
mwpid=$!
exec 3<"$work/maps"
read -r -t 10 ready <&3 || ready=""
(cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ./vantrel) >/dev/null 2>&1 &
vpid=$!
: >"$work/late"
k=0
while [ "$k" -lt "$alarms" ] && read -r -t 20 win real past <&3; do
  echo "$((real - (first + 3 * k) * 1000)) $past" >>"$work/late"
  k=$((k + 1))
  # Stop, as the user would; once more should the first click come before the dialog listens.
  for _ in 1 2 3; do
    xdotool mousemove --window "$win" 400 227 click 1 2>/dev/null
    for _ in $(seq 20); do
      xwininfo -id "$win" 2>/dev/null | grep -q IsViewable || break 2
      sleep 0.05
    done
  done
done
exec 3<&-
kill "$vpid" "$mwpid" 2>/dev/null
wait "$vpid" "$mwpid" 2>/dev/null
[ -n "$ready" ] || echo "   (mapwatch did not start)"
seen=$(wc -l <"$work/late")
fig[alert-median]=$(awk '{print $1}' "$work/late" | median)
fig[alert-max]=$(awk '{print $1}' "$work/late" | sort -n | tail -n 1)
fig[alert-min]=$(awk '{print $1}' "$work/late" | sort -n | head -n 1)
printf '| %6s | %6s | %6s | %9s | %6s |\n' alarms seen "min ms" "median ms" "max ms"
printf '|%s|%s|%s|%s|%s|\n' "--------" "--------" "--------" "-----------" "--------"
printf '| %6s | %6s | %6s | %9s | %6s |\n' "$alarms" "$seen" "${fig[alert-min]:--}" "${fig[alert-median]:--}" \
  "${fig[alert-max]:--}"
printf '| %6s | %6s | %6s | %9s | %6s |\n' target "" "" "<= 10" "<= 17"
echo "   each, ms after its due second: $(awk '{printf "%s ", $1}' "$work/late")"

echo
echo "== In-process alert lateness (offscreen, real player): on the real clock; and hidden, after"
echo "   the platform reports a step of the clock past a due moment (20 steps, 1000 other reminders)"
"$build/bench/alertlateness" | tee "$work/inprocess"
fig[step-median]=$(awk -F'|' '/clock stepped/ {gsub(/ /, "", $6); print $6}' "$work/inprocess")
fig[step-max]=$(awk -F'|' '/clock stepped/ {gsub(/ /, "", $7); print $7}' "$work/inprocess")

echo
echo "== Reading calendar text (import, sync), a slice at a time: ordinary text, the worst accepted,"
echo "   the hostile refused; each case in a process of its own"
TZ=Europe/Berlin "$build/bench/calendarbench" | tee "$work/calendar"
# The longest time one slice kept the event loop waiting.
fig[calendar-slice]=$(awk -F'|' '/^\| [0-9a-z]/ && $5 ~ /[0-9]/ {gsub(/ /, "", $5); if ($5 + 0 > m) m = $5 + 0} END {print m + 0}' "$work/calendar")

echo
bash "$(dirname "$0")/sync.sh" "$build" | tee "$work/sync"
sync_figure() { awk -F'|' -v w="$1" '$2 ~ w {gsub(/ /, "", $3); print $3}' "$work/sync"; }
fig[sync-first]=$(sync_figure 'sent')
fig[sync-again]=$(sync_figure 'changed here')
fig[sync-receive]=$(sync_figure 'received')

echo
echo "== Summary"
row() { printf '| %-50s | %9s | %9s | %7s | %8s | %4s |\n' "$@"; }
row figure "bare Qt" Vantrel "x bare" target met
printf '|%s|%s|%s|%s|%s|%s|\n' "----------------------------------------------------" "-----------" "-----------" \
  "---------" "----------" "------"
for n in 0 1000 10000; do
  r=$(ratio "${fig[start-$n]}" "${fig[start-bare]}")
  case $n in
    1000) t="<= 1.5x"; m=$(within "$r" 1.5) ;;
    10000) t="<= 2x"; m=$(within "$r" 2) ;;
    *) t=""; m="" ;;
  esac
  row "start-up to window mapped, $n reminders (ms)" "${fig[start-bare]}" "${fig[start-$n]}" "$r" "$t" "$m"
done
for n in 0 1000 10000; do
  row "RSS a second after start-up, $n reminders (MB)" "${fig[rss-bare]}" "${fig[rss-$n]}" \
    "$(ratio "${fig[rss-$n]}" "${fig[rss-bare]}")" "" ""
done
row "idle hidden, 1000 reminders: wake-ups / min" "${fig[wake-bare]}" "${fig[wake-vantrel]}" "" "<= 1" \
  "$(within "${fig[wake-vantrel]}" 1)"
row "idle hidden, 1000 reminders: CPU (% of a core)" "${fig[cpu-bare]}" "${fig[cpu-vantrel]}" "" "0.00" \
  "$(within "${fig[cpu-vantrel]}" 0.004)"
row "alert mapped after due second, median (ms)" "" "${fig[alert-median]:--}" "" "<= 10" \
  "$(within "${fig[alert-median]:--}" 10)"
row "alert mapped after due second, max (ms)" "" "${fig[alert-max]:--}" "" "<= 17" \
  "$(within "${fig[alert-max]:--}" 17)"
row "hidden, clock step reported -> alert, median (ms)" "" "${fig[step-median]:--}" "" "" ""
row "hidden, clock step reported -> alert, max (ms)" "" "${fig[step-max]:--}" "" "<= 100" \
  "$(within "${fig[step-max]:--}" 100)"
row "calendar reading: longest slice (ms)" "" "${fig[calendar-slice]:--}" "" "<= 100" \
  "$(within "${fig[calendar-slice]:--}" 100)"
row "CalDAV: first sync, 1000 reminders sent (ms)" "" "${fig[sync-first]:--}" "" "" ""
row "CalDAV: sync after 10 changed (ms)" "" "${fig[sync-again]:--}" "" "" ""
row "CalDAV: first sync elsewhere, 1000 received (ms)" "" "${fig[sync-receive]:--}" "" "" ""
