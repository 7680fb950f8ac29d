#!/usr/bin/env bash
# Every alarm also reaches the desktop's notification server, with "Snooze" and "Stop": either
# answer there closes the alert and silences the alarm, and an answer on the alert takes the
# notification away. A server that lists actions in a menu also has the alert's other snoozes.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_NOTIFY_PICK:-}" ] || { echo "SKIP: no notification server in this session"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 6 "Notified: snooze me" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" at 16 "Notified: stop me" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" at 26 "Notified: answer on the alert" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" at 36 "Notified: snooze for an hour" >/dev/null || fail "seeding"
settings ShowAgain 1
watch_notifications
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"

notified() { [ "$(grep -c 'member=Notify' "$WORK/bus.log")" -ge "$1" ]; }
# Answers through the server's own menu, as a user picking the button would.
answer() { echo ",$1]" >"$VANTREL_NOTIFY_PICK"; dunstctl context; }

wait_window '^ Reminder$' 15 >/dev/null || fail "first alert never came"
wait_until 5 notified 1 || fail "no notification sent"
grep -A12 'member=Notify' "$WORK/bus.log" | tr -d '\n' |
  grep -q '"Notified: snooze me".*"snooze".*"Snooze".*"stop".*"Stop"' || fail "notification lacks text or actions"
pass "notification sent with the message, Snooze and Stop"
grep -A40 'member=Notify' "$WORK/bus.log" | tr -d '\n' |
  grep -q '"Stop".*"snooze-tomorrow".*"Until tomorrow [0-9:]*".*"snooze-3600".*"Snooze 1 hour"' ||
  fail "notification lacks the further snoozes"
listen heard 5 >/dev/null || fail "alarm not audible"
answer snooze
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Snooze in the notification"
listen silent 4 >/dev/null || fail "alarm still heard after Snooze in the notification"
pass "Snooze in the notification closed the alert and silenced the alarm"

wait_window '^ Reminder$' 15 >/dev/null || fail "second alert never came"
wait_until 5 notified 2 || fail "no notification for the second alarm"
answer stop
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Stop in the notification"
listen silent 4 >/dev/null || fail "alarm still heard after Stop in the notification"
pass "Stop in the notification closed the alert and silenced the alarm"

alert=$(wait_window '^ Reminder$' 15) || fail "third alert never came"
wait_until 5 notified 3 || fail "no notification for the third alarm"
closes=$(grep -c 'member=CloseNotification' "$WORK/bus.log")
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Stop"
wait_until 5 eval '[ "$(grep -c member=CloseNotification "$WORK/bus.log")" -gt "$closes" ]' ||
  fail "the notification stayed after the alert was answered"
pass "Stop on the alert closed its notification"

wait_window '^ Reminder$' 15 >/dev/null || fail "fourth alert never came"
wait_until 5 notified 4 || fail "no notification for the fourth alarm"
answer snooze-3600
wait_window_gone '^ Reminder$' 5 || fail "alert still open after an hour's snooze in the notification"
listen silent 4 >/dev/null || fail "alarm still heard after an hour's snooze in the notification"
# Kept for a restart with its own length, beside the first alarm's five minutes.
wait_until 5 grep -q 'for[\\"]*:3600' "$XDG_CONFIG_HOME/Kestrum/Kestrum.ini" || fail "the hour's snooze was not kept"
pass "a further snooze in the notification closed the alert and snoozed for its hour"
[ "$(grep -c 'member=Notify' "$WORK/bus.log")" -eq 4 ] || fail "more notifications than alarms"
app_running || fail "program ended"
