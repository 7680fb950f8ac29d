#!/usr/bin/env bash
# The alert cannot stay minimised: a window manager that minimises it anyway gets it straight back,
# on top.
. "$(dirname "$0")/lib.sh"
need_window_manager
make_program_folder
"$SEED" "$WORK/program" at 8 "End-to-end: do not hide me" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
win=$(wait_window '^Vantrel$' 15) || fail "main window never came"
if ! alert=$(wait_window '^ Reminder$' 25); then
  for id in $(xdotool search --all --pid "$APP_PID" 2>/dev/null); do
    echo "win $id name=$(xdotool getwindowname $id 2>/dev/null) $(xwininfo -id $id | grep -E 'Map State|Width|Height|Absolute' | tr -s ' ' | tr '\n' ' ')"
  done
  wmctrl -lG; date; sqlite3 "$WORK/program/dbReminders.mdb" 'select * from tblReminders'
  app_running && echo running; echo "DISPLAY=$DISPLAY"; cat "$(dirname "$XDG_RUNTIME_DIR")/xvfb.log" "$(dirname "$XDG_RUNTIME_DIR")/openbox.log"; xlsclients -l | grep -i -E "command|Machine" | head -20
  pactl info | head -3; pactl list short sink-inputs
  fail "alert never came"
fi
wait_until 5 listed "$alert" || fail "alert not managed by the window manager"
xdotool windowminimize "$alert"
# Long enough for the window manager to have minimised it: back on screen before that proves nothing.
sleep 1
wait_until 5 viewable "$alert" || fail "minimised alert stayed minimised"
holds_for 1 viewable "$alert" || fail "alert did not stay on screen"
pass "minimised alert came back"
wait_until 5 stacked_above "$alert" "$win" || fail "alert is not above the main window"
pass "alert still on top"
