#!/usr/bin/env bash
# Started at login minimised: no window, only the tray icon; a click on the icon shows it.
. "$(dirname "$0")/lib.sh"
command -v trayer >/dev/null || { echo "SKIP: no tray host"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 3600 "Later" >/dev/null || fail "seeding"
settings ShowAgain 1 "Windows%20Startup" On Minimized On
start_app
icon=$(wait_window '^Vantrel$' 15 icon)
[ -n "$icon" ] || fail "no tray icon"
pass "tray icon shown"
wait_window '^Vantrel$' 1 >/dev/null && fail "main window shown although started minimised"
pass "main window hidden"
click_in "$icon" 4 4
wait_window '^Vantrel$' 5 >/dev/null || fail "tray click did not show the window"
pass "tray click shows the window"
