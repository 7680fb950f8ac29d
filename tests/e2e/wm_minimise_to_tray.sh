#!/usr/bin/env bash
# Minimising the main window puts it in the tray, off the screen; a click on the icon brings it back.
. "$(dirname "$0")/lib.sh"
command -v trayer >/dev/null || { echo "SKIP: no tray host"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 3600 "Later" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
icon=$(wait_window '^Vantrel$' 15 icon) || fail "no tray icon"
main=$(wait_window '^Vantrel$' 15) || fail "no main window"
xdotool windowminimize "$main"
wait_window_gone '^Vantrel$' 5 || fail "main window still shown after minimising"
sleep 1
[ -z "$(windows_named '^Vantrel$')" ] || fail "main window came back by itself"
xprop -id "$main" WM_STATE | grep -q 'window state' && fail "main window still managed (minimised, not in the tray)"
pass "minimised into the tray"
click_in "$icon" 4 4
wait_window '^Vantrel$' 5 >/dev/null || fail "tray click did not show the window"
pass "tray click shows the window"
