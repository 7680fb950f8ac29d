#!/usr/bin/env bash
# D1 rings and is snoozed for five minutes; D2, due some ten seconds into that snooze, rings at
# its own time; D1 still comes back when its five minutes are over (the program's clock is
# moved on rather than waited for).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/faketime.sh"
make_program_folder
"$SEED" "$WORK/program" at 8 "Overlap: D1" >/dev/null || fail "seeding"
d2=$(epoch "$("$SEED" "$WORK/program" at 20 "Overlap: D2")") || fail "seeding"
settings ShowAgain 1 OftenIndex 1
start_app_faked +0

alert=$(wait_window '^ Reminder$' 25) || fail "D1 never rang"
[ "$(alert_text)" = "Overlap: D1" ] || fail "first alert is not D1's: $(alert_text)"
snooze_alert "$alert" || fail "D1's alert did not close on Snooze"
snoozed=$(date +%s)
[ $((d2 - snoozed)) -ge 5 ] || fail "D1 rang too late to test the overlap"
pass "D1 rang and was snoozed, D2 due $((d2 - snoozed)) s into the snooze"

# D2 rings on its own second; two seconds' grace for the alert to come up.
alert=$(wait_window '^ Reminder$' $((d2 + 2 - $(date +%s)))) \
  || fail "D2 did not ring at its time while D1 was snoozed"
[ "$(alert_text)" = "Overlap: D2" ] || fail "the alert at D2's time is not D2's: $(alert_text)"
stop_alert "$alert" || fail "D2's alert did not close on Stop"
pass "D2 rang at its time and was stopped"

# The snooze count follows the program's clock: four minutes on, it shows about 240 s gone.
clock_offset +240
sleep 2
gone=$(a11y 5 value 'Snooze progress') || fail "snooze progress unreadable"
[ "$gone" -ge 240 ] && [ "$gone" -lt 300 ] || fail "snooze progress $gone s after moving the clock four minutes on"
wait_window '^ Reminder$' 1 >/dev/null && fail "D1 came back before its five minutes"
pass "four minutes on, D1 still snoozed ($gone s of 300)"

clock_offset +300
rang=$(stop_alerts 6 3) || fail "an alert could not be stopped"
[ "$rang" = "Overlap: D1" ] || fail "after five minutes: expected D1 alone, got: $(tr '\n' '|' <<<"$rang")"
pass "D1 came back after its five minutes"
app_running || fail "program ended"
