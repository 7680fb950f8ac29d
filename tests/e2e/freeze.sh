#!/usr/bin/env bash
# The program is frozen (SIGSTOP) for 70 s over the moments of two reminders and then goes on
# (SIGCONT), five times over: it survives every time and both reminders ring, audibly. It is
# started the way a terminal starts a job, in a process group of its own whose starting shell
# leaves while it is frozen; the kernel then hangs the stopped group up.
. "$(dirname "$0")/lib.sh"
command -v perl >/dev/null || { echo "SKIP: needs perl"; exit 77; }

# Alive and not a zombie: the program's parent is gone, and nobody may reap it.
alive() { [ -n "$APP_PID" ] && [ "$(awk '{print $3}' "/proc/$APP_PID/stat" 2>/dev/null)" != Z ] \
  && [ -e "/proc/$APP_PID" ]; }
# How a dead program ended, from its zombie's exit code.
ending() {
  local code
  code=$(awk '{print $NF}' "/proc/$APP_PID/stat" 2>/dev/null) || { echo "gone"; return; }
  if [ $((code & 127)) -ne 0 ]; then echo "killed by signal $((code & 127))"; else echo "exit status $((code >> 8))"; fi
}

# Starts the program in round folder $1 from a launcher that leaves once file $2 exists.
start_detached() {
  (cd "$1" && exec perl -e '$| = 1; my $gate = shift; my $pid = fork;
      if (!$pid) { setpgrp(0, 0); exec @ARGV; exit 127 }
      print "$pid\n"; select(undef, undef, undef, 0.1) until -e $gate;' "$2" ./vantrel) \
    >"$WORK/pid" 2>"$WORK/app.log" &
  LAUNCHER=$!
  local i
  for i in $(seq 50); do [ -s "$WORK/pid" ] && break; sleep 0.1; done
  APP_PID=$(cat "$WORK/pid")
}

for round in 1 2 3 4 5; do
  make_program_folder
  settings ShowAgain 1 OftenIndex 1
  folder="$WORK/round$round"
  mv "$WORK/program" "$folder"
  "$SEED" "$folder" at 8 "Freeze $round: first" >/dev/null || fail "seeding"
  "$SEED" "$folder" at 20 "Freeze $round: second" >/dev/null || fail "seeding"
  start_detached "$folder" "$WORK/leave$round"
  wait_window '^Vantrel$' 15 >/dev/null || fail "round $round: main window never showed"
  kill -STOP "$APP_PID"
  touch "$WORK/leave$round"
  wait "$LAUNCHER"
  sleep 70
  kill -CONT "$APP_PID" 2>/dev/null
  for which in first second; do
    if ! alert=$(wait_window '^ Reminder$' 10); then
      alive || fail "round $round: the program ended while frozen ($(ending))"
      fail "round $round: the $which reminder never rang"
    fi
    heard=$(listen heard 5) || fail "round $round: the $which alarm not audible ($heard)"
    click_in "$alert" 400 227
    for _ in $(seq 25); do xwininfo -id "$alert" 2>/dev/null | grep -q IsViewable || break; sleep 0.2; done
  done
  alive || fail "round $round: the program ended ($(ending))"
  pass "round $round: survived the freeze, both reminders rang ($heard)"
  kill "$APP_PID"
  APP_PID=""
done
