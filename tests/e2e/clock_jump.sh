#!/usr/bin/env bash
# The clock jumps three days ahead, as after a suspend: a daily reminder whose time passed
# three times meanwhile rings once, and says it was missed three times.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/faketime.sh"
make_program_folder
"$SEED" "$WORK/program" every-day 90 "Clock jump: water the plants" >/dev/null || fail "seeding"
settings ShowAgain 1 OftenIndex 1
start_app_faked +0
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"
wait_window '^ Reminder$' 2 >/dev/null && fail "rang before its time"

clock_offset +3d
pass "program's clock three days ahead ($(program_now))"
rang=$(stop_alerts 15 5) || fail "an alert could not be stopped"
[ -n "$rang" ] || fail "nothing rang after the jump"
[ "$(wc -l <<<"$rang")" -eq 1 ] || fail "rang $(wc -l <<<"$rang") times in a row: $(tr '\n' '|' <<<"$rang")"
pass "rang once"
grep -q 'Clock jump: water the plants' <<<"$rang" || fail "alert without the message: $rang"
grep -qi 'missed 3 times' <<<"$rang" || fail "alert does not mention 'missed 3 times': $rang"
pass "alert says: $rang"
app_running || fail "program ended"
