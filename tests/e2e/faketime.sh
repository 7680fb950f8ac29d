# Moves the clock of the program alone: it runs under libfaketime, which reads its offset from
# a file on every clock call, so the scenario can set the program back or forward while it
# runs. Only the wall clock moves; Qt's timers keep real (monotonic) time. Also reads the
# program's windows through the accessibility bus. Sourced after lib.sh.
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}
[ -r "$FAKETIME_LIB" ] || { echo "SKIP: needs libfaketime"; exit 77; }
command -v wmctrl >/dev/null || { echo "SKIP: needs wmctrl"; exit 77; }

CLOCK_FILE="$WORK/clock"

# The program's clock as an offset from the real one ("+0", "-3600", "+3d", ...). libfaketime
# also takes a start-at "@YYYY-MM-DD hh:mm:ss" here, but written while the program runs it
# does not land where it says, so moments are set as offsets.
clock_offset() { echo "$1" >"$CLOCK_FILE"; }

# Sets the program's clock to the epoch second $1 (and lets it run on from there).
clock_to() { clock_offset "$(printf '%+d' $(($1 - $(date +%s))))"; }

# Epoch second of an ISO date-time as the seeding tool prints it.
epoch() { date -d "$1" +%s; }

# The program's present, read through the same offset.
program_now() {
  LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$CLOCK_FILE" FAKETIME_NO_CACHE=1 date '+%F %T'
}

start_app_faked() {
  clock_offset "${1:-+0}"
  (cd "$WORK/program" && LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$CLOCK_FILE" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    exec ./vantrel) >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# libfaketime leaves its shared memory behind when the program is killed.
finish_faked() {
  local pid=$APP_PID
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  APP_PID=""
  [ -n "$pid" ] && rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
  finish
}
trap finish_faked EXIT

. "$(dirname "${BASH_SOURCE[0]}")/a11y.sh"

# ---- alerts ---------------------------------------------------------------------------------

# Waits up to $2 seconds for window $1 to be gone: the next alert may already be up.
wait_closed() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -le $deadline ]; do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.2
  done
  return 1
}

# "Snooze" and "Stop" of the alert window, 120..3960 and 4080..7920 x 3210..3615 twips.
snooze_alert() { click_in "$1" 136 227; wait_closed "$1" 5; }
stop_alert() { click_in "$1" 400 227; wait_closed "$1" 5; }

# Answers with Stop every alert that comes within $1 seconds, and then while they keep coming
# less than $2 seconds apart; prints the text of each, one a line.
stop_alerts() {
  local until=$((SECONDS + $1)) alert text
  while [ $SECONDS -le $until ]; do
    alert=$(wait_window '^ Reminder$' 1) || continue
    text=$(alert_text) || text="(unreadable)"
    echo "$text"
    stop_alert "$alert" || { echo "(alert did not close)"; return 1; }
    [ $((SECONDS + $2)) -gt $until ] && until=$((SECONDS + $2))
  done
}
