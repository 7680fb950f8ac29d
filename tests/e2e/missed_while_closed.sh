#!/usr/bin/env bash
# Reminders that fall due while the program is not running ring at its next start, once each,
# oldest first, saying when they were due; the start after that rings nothing again. Each stop
# is a TERM, as at logout.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_NOTIFY_PICK:-}" ] || { echo "SKIP: no notification server in this session"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 8 "Missed: once" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" every-day 12 "Missed: daily" >/dev/null || fail "seeding"
settings ShowAgain 1
watch_notifications Notify

# As the session ends it at logout: the program quits as if its window were closed.
stop_app() {
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null
  local code=$?
  APP_PID=""
  [ "$code" -eq 0 ] || fail "TERM did not end the program through its own quit (exit code $code)"
}
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"
stop_app
pass "stopped before either was due"
sleep 14

start_app
for message in "Missed: once" "Missed: daily"; do
  alert=$(wait_window '^ Reminder$' 15) || fail "no alert for \"$message\""
  wait_until 5 grep -q "\"$message" "$WORK/bus.log" || fail "\"$message\" rang out of order or not at all"
  grep -A1 "\"$message" "$WORK/bus.log" | grep -q 'Due .*ago' || fail "\"$message\" not marked late"
  click_in "$alert" 400 227
  # The next one may open at once: this alert's own window must go.
  wait_until 5 eval "! viewable $alert" || fail "alert still open after Stop"
  pass "\"$message\" rang after the start, marked late"
done
[ "$(grep -c 'member=Notify' "$WORK/bus.log")" -eq 2 ] || fail "a missed reminder rang more than once"

# The session ends under an alert nobody answered: the next start rings it again.
"$SEED" "$WORK/program" at 3 "Unanswered at logout" >/dev/null || fail "seeding"
# Written behind the running copy's back: it is read at the next start.
stop_app
start_app
alert=$(wait_window '^ Reminder$' 15) || fail "no alert for the reminder due after the start"
stop_app
start_app
alert=$(wait_window '^ Reminder$' 15) || fail "an alert unanswered at the end was not rung again"
wait_until 5 grep -q '"Unanswered at logout' "$WORK/bus.log" || fail "another alert than the unanswered one"
click_in "$alert" 400 227
wait_until 5 eval "! viewable $alert" || fail "alert still open after Stop"
pass "an alert unanswered when the program was ended rang at the next start"

stop_app
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed again"
! wait_window '^ Reminder$' 5 >/dev/null || fail "the next start rang a missed reminder again"
pass "the next start rang nothing again"

# One alarm snoozed, the next stopped, then the end: the next start rings neither at once; the
# snooze waits for its own end, which --next tells with and without a running copy.
cli() { (cd "$WORK/program" && env -u DISPLAY -u WAYLAND_DISPLAY ./vantrel "$@"); }
stop_app
"$SEED" "$WORK/program" at 6 "Waiting: snoozed" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" at 10 "Waiting: stopped" >/dev/null || fail "seeding"
start_app
for message in "Waiting: snoozed" "Waiting: stopped"; do
  alert=$(wait_window '^ Reminder$' 20) || fail "no alert for \"$message\""
  wait_until 5 grep -q "\"$message" "$WORK/bus.log" || fail "\"$message\" rang out of order or not at all"
  # Snooze the first (the left-hand button), stop the second.
  if [ "$message" = "Waiting: snoozed" ]; then click_in "$alert" 136 227; else click_in "$alert" 400 227; fi
  wait_until 5 eval "! viewable $alert" || fail "alert for \"$message\" still open"
done
running=$(cli --next)
IFS=$'\t' read -r _ end text kind <<<"$running"
left=$(($(date -d "$end" +%s) - $(date +%s)))
if [ "$text" != "Waiting: snoozed" ] || [ "$kind" != snooze ] || [ "$left" -le 200 ] || [ "$left" -gt 300 ]; then
  fail "--next through the running copy: '$running'"
fi
stop_app
[ "$(cli --next)" = "$running" ] || fail "--next without a running copy: '$(cli --next)', not '$running'"
pass "--next tells of the waiting snooze, with and without a running copy"
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed again"
! wait_window '^ Reminder$' 8 >/dev/null || fail "the start rang a stopped or snoozed reminder at once"
[ "$(cli --next)" = "$running" ] || fail "the snooze no longer waits for its end: '$(cli --next)'"
pass "after the start the snooze waits for its end and the stopped reminder stays stopped"
