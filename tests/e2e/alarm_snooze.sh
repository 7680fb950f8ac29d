#!/usr/bin/env bash
# "Snooze" closes the alert and stops the sound, and the program runs on (the snooze count
# itself is proven under a fake clock).
. "$(dirname "$0")/lib.sh"
make_program_folder
"$SEED" "$WORK/program" at 5 "End-to-end: snooze me" >/dev/null || fail "seeding"
settings ShowAgain 1 OftenIndex 1
start_app
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
heard=$(listen heard 5) || fail "alarm not audible ($heard)"
pass "alarm audible ($heard)"
# "Snooze" is the left-hand button, 120..3960 x 3210..3615 twips.
click_in "$alert" 136 227
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Snooze"
pass "alert closed by Snooze"
quiet=$(listen silent 4) || fail "sound still playing while snoozing ($quiet)"
pass "while snoozing: $quiet"
sleep 1
app_running || fail "program ended"
wait_window '^Vantrel$' 2 >/dev/null || fail "main window gone"
pass "program still running"
