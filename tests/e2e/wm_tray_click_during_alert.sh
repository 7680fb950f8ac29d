#!/usr/bin/env bash
# Hidden in the tray when the alert comes: a click on the icon shows the main window behind the
# alert, which stays in front.
. "$(dirname "$0")/lib.sh"
need_window_manager
make_program_folder
"$SEED" "$WORK/program" at 8 "End-to-end: tray during alert" >/dev/null || fail "seeding"
settings ShowAgain 1 "Windows%20Startup" On Minimized On
start_app
icon=$(wait_window '^Vantrel$' 15 icon) || fail "no tray icon"
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
wait_window '^Vantrel$' 1 >/dev/null && fail "main window shown although started minimised"
pass "alert up, main window in the tray"
click_in "$icon" 4 4
win=$(wait_window '^Vantrel$' 5) || fail "tray click during the alert did not show the main window"
pass "tray click shows the main window"
viewable "$alert" || fail "alert gone after the tray click"
wait_until 5 above "$alert" "$win" || fail "main window came up above the alert"
pass "alert stays above the main window"
