#!/usr/bin/env bash
# A reminder with a 1-minute warning: the warning rings first as a lighter alarm, its alert and
# notification saying "in 1 minute: …" and its sound heard for a few seconds only; stopping it
# leaves the reminder to ring at its own moment, in an alert of its own.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_NOTIFY_PICK:-}" ] || { echo "SKIP: no notification server in this session"; exit 77; }
make_program_folder
message="End-to-end: boil the eggs"
"$SEED" "$WORK/program" at 75 "$message" 60 >/dev/null || fail "seeding"
settings ShowAgain 1
watch_notifications Notify
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"

alert=$(wait_window '^ Reminder$' 25) || fail "the warning's alert never came"
warned=$SECONDS
wait_until 5 grep -qF "\"in 1 minute: $message\"" "$WORK/bus.log" || fail "the warning did not say \"in 1 minute: …\""
pass "the warning's alert came, notified as \"in 1 minute: $message\""
heard=$(listen heard 5) || fail "the warning not audible ($heard)"
quiet=$(listen silent 10) || fail "the warning's sound went on ($quiet)"
viewable "$alert" || fail "the warning's alert closed by itself"
pass "the warning was heard ($heard), then quiet with its alert still open ($quiet)"
# "Stop" is the right-hand button, 4080..7920 x 3210..3615 twips.
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "the warning's alert still open after Stop"

alert=$(wait_window '^ Reminder$' 70) || fail "the reminder never rang after its warning"
gap=$((SECONDS - warned))
[ "$gap" -ge 50 ] || fail "the reminder rang ${gap} s after its warning, not at its own moment"
wait_until 5 grep -qF "\"$message\"" "$WORK/bus.log" || fail "the reminder's alert did not say its message alone"
heard=$(listen heard 5) || fail "the reminder not audible ($heard)"
pass "the reminder rang ${gap} s after its warning, in its own alert ($heard)"
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "the reminder's alert still open after Stop"
[ "$(grep -c 'member=Notify' "$WORK/bus.log")" -eq 2 ] || fail "more notifications than the warning and the reminder"
app_running || fail "program ended"
