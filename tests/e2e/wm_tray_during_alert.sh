#!/usr/bin/env bash
# Hidden in the tray when a reminder falls due: a click on the tray icon while the alert is open
# shows the main window behind the alert, which stays open, in front and focused.
. "$(dirname "$0")/lib.sh"
command -v trayer >/dev/null || { echo "SKIP: no tray host"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 5 "End-to-end: tray during the alert" >/dev/null || fail "seeding"
settings ShowAgain 1 "Windows%20Startup" On Minimized On
start_app
icon=$(wait_window '^Vantrel$' 15 icon) || fail "no tray icon"
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
[ -z "$(windows_named '^Vantrel$')" ] || fail "main window shown before the click"
pass "alert up, main window hidden"
click_in "$icon" 4 4
main=$(wait_window '^Vantrel$' 5) || fail "tray click during the alert did not show the window"
pass "tray click shows the main window"
sleep 0.5
[ "$(windows_named '^ Reminder$')" = "$alert" ] || fail "alert no longer shown"
above "$alert" "$main" || fail "alert not above the main window"
pass "alert stays above the main window"
deadline=$((SECONDS + 3))
until [ "$(xdotool getactivewindow 2>/dev/null)" = "$alert" ]; do
  [ $SECONDS -lt $deadline ] || fail "the main window took the focus from the alert"
  sleep 0.2
done
pass "alert keeps the focus"
