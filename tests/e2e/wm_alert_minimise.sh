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
alert=$(wait_window '^ Reminder$' 25) || fail "alert never came"
wait_until 5 listed "$alert" || fail "alert not managed by the window manager"
xdotool windowminimize "$alert"
# Long enough for the window manager to have minimised it: back on screen before that proves nothing.
sleep 1
wait_until 5 viewable "$alert" || fail "minimised alert stayed minimised"
holds_for 1 viewable "$alert" || fail "alert did not stay on screen"
pass "minimised alert came back"
# openbox minimises the alert's main window with it, and a minimised main window goes to the
# tray; where it stays on screen, the alert must be above it.
on_top() { above "$alert" "$win" || { ! listed "$win" && ! viewable "$win"; }; }
wait_until 5 on_top || fail "alert is not above the main window"
pass "alert still on top"
