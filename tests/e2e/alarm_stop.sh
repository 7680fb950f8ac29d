#!/usr/bin/env bash
# A reminder falls due: the alert comes up with the message and the alarm is heard until
# "Stop", after which the alert is gone, the sound has stopped and the program runs on.
. "$(dirname "$0")/lib.sh"
make_program_folder
"$SEED" "$WORK/program" at 6 "End-to-end: take the cake out" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
main=$(wait_window '^Vantrel$' 15) || fail "main window never showed"
pass "main window shown"
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
pass "alert shown"
heard=$(listen heard 5) || fail "alarm not audible while the alert is open ($heard)"
pass "alarm audible ($heard)"
# "Stop" is the right-hand button, 4080..7920 x 3210..3615 twips.
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Stop"
pass "alert closed by Stop"
quiet=$(listen silent 4) || fail "sound still playing after Stop ($quiet)"
pass "after Stop: $quiet"
app_running || fail "program ended"
pass "program still running"
