#!/usr/bin/env bash
# What a screen reader finds on the accessibility bus: the countdown's whole text, and the
# alert's message as the alert's own description, read out as it opens.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/a11y.sh"
make_program_folder
"$SEED" "$WORK/program" at 12 "Reader: call the plumber" >/dev/null || fail "seeding"
settings ShowAgain 1 OftenIndex 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"

countdown=$(a11y 8 named 'Next alarm will play in ') || fail "no countdown in the accessibility tree"
[[ "$countdown" =~ ^Next\ alarm\ will\ play\ in\ 00:00:[01][0-9]$ ]] || fail "countdown reads '$countdown'"
pass "countdown reads '$countdown'"

alert=$(wait_window '^ Reminder$' 20) || fail "the alert never came"
said=$(a11y 5 description dialog 'Reminder') || fail "the alert has no description"
[ "$said" = "Reader: call the plumber" ] || fail "the alert describes itself as '$said'"
pass "the alert is described by its message"
# "Stop" is the right-hand button, 4080..7920 x 3210..3615 twips.
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "the alert did not close on Stop"
app_running || fail "program ended"
