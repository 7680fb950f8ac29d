#!/usr/bin/env bash
# Minimising the main window hides it in the tray, every time; a click on the icon brings it back
# painted.
. "$(dirname "$0")/lib.sh"
need_window_manager
make_program_folder
"$SEED" "$WORK/program" at 3600 "Later" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
win=$(wait_window '^Vantrel$' 15) || fail "main window never came"
icon=$(wait_window '^Vantrel$' 15 icon) || fail "no tray icon"
for round in 1 2; do
  wait_until 5 listed "$win" || fail "round $round: main window not managed by the window manager"
  xdotool windowminimize "$win"
  wait_until 5 hidden_in_tray "$win" || fail "round $round: minimised window still on screen or in the window list"
  holds_for 1 hidden_in_tray "$win" || fail "round $round: hidden window came back by itself"
  pass "round $round: minimise hides the window in the tray"
  click_in "$icon" 4 4
  wait_until 5 viewable "$win" || fail "round $round: tray click did not bring the window back"
  wait_until 5 painted "$win" || fail "round $round: window brought back unpainted"
  pass "round $round: tray click shows the window painted"
done
