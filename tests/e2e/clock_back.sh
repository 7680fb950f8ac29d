#!/usr/bin/env bash
# A once and a daily reminder ring together and are stopped; the clock goes back an hour and
# the user opens the editor and closes it unsaved; when the clock passes their moment again
# neither rings a second time, and the daily one still rings the next day.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/faketime.sh"
make_program_folder
due=$("$SEED" "$WORK/program" at 10 "Clock back: once") || fail "seeding"
"$SEED" "$WORK/program" on "$due" 2 "Clock back: daily" >/dev/null || fail "seeding"
at=$(epoch "$due")
settings ShowAgain 1 OftenIndex 1
start_app_faked +0
main=$(wait_window '^Vantrel$' 15) || fail "main window never showed"

rang=$(stop_alerts 25 4) || fail "an alert could not be stopped"
[ "$(sort <<<"$rang" | tr '\n' '|')" = "Clock back: daily|Clock back: once|" ] \
  || fail "expected one alert each at the due moment, got: $(tr '\n' '|' <<<"$rang")"
pass "both rang once and were stopped"

clock_offset -3600
pass "program's clock set back an hour ($(program_now))"
# "Add New Reminder", 120..3960 x 3465..3870 twips; the editor is closed unsaved.
click_in "$main" 136 244
editor=$(wait_window '^Reminder$' 5) || fail "the editor did not open"
wmctrl -i -c "$editor"
wait_window_gone '^Reminder$' 5 || fail "the editor did not close"
pass "editor opened and closed without saving"

clock_to $((at - 4))
again=$(stop_alerts 12 4) || fail "an alert could not be stopped"
[ -z "$again" ] || fail "rang a second time when the clock passed the moment again: $(tr '\n' '|' <<<"$again")"
pass "nothing rang again when the clock passed the moment ($(program_now))"

clock_to $((at + 86400 - 3))
next=$(stop_alerts 10 4) || fail "an alert could not be stopped"
[ "$next" = "Clock back: daily" ] || fail "next day: expected the daily alert alone, got: $(tr '\n' '|' <<<"$next")"
pass "the daily reminder rang the next day"
app_running || fail "program ended"
