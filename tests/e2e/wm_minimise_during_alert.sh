#!/usr/bin/env bash
# The main window is on screen when the alert comes. Minimising it puts it in the tray, and the
# alert (its dialog) stays on screen; a click on the tray icon shows the window behind the alert.
. "$(dirname "$0")/lib.sh"
command -v trayer >/dev/null || { echo "SKIP: no tray host"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 5 "End-to-end: minimise during the alert" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
icon=$(wait_window '^Vantrel$' 15 icon) || fail "no tray icon"
main=$(wait_window '^Vantrel$' 15) || fail "no main window"
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
xdotool windowminimize "$main"
wait_window_gone '^Vantrel$' 5 || fail "main window still shown after minimising"
sleep 1
[ -z "$(windows_named '^Vantrel$')" ] || fail "main window came back by itself"
[ "$(windows_named '^ Reminder$')" = "$alert" ] || fail "alert left the screen with the main window"
pass "main window in the tray, alert still shown"
click_in "$icon" 4 4
main=$(wait_window '^Vantrel$' 5) || fail "tray click did not show the window"
sleep 0.5
[ "$(windows_named '^ Reminder$')" = "$alert" ] || fail "alert no longer shown"
above "$alert" "$main" || fail "alert not above the main window"
pass "tray click shows the window behind the alert"
