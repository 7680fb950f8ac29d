#!/usr/bin/env bash
# Two reminders due five seconds apart each ring at their own moment, in an alert of their own,
# while the first is still open; answering one leaves the other ringing.
. "$(dirname "$0")/lib.sh"
need_window_manager
make_program_folder
"$SEED" "$WORK/program" at 8 "End-to-end: first of two" >/dev/null || fail "seeding"
"$SEED" "$WORK/program" at 13 "End-to-end: second of two" >/dev/null || fail "seeding"
settings ShowAgain 1
start_app
alerts() { windows_named '^ Reminder$' | wc -l; }
two_open() { [ "$(alerts)" -ge 2 ]; }
gone() { ! viewable "$1"; }
wait_window '^ Reminder$' 25 >/dev/null || fail "first alert never came"
first=$SECONDS
listen heard 5 >/dev/null || fail "first alarm not audible"
wait_until 10 two_open || fail "second alert never came beside the first ($(alerts) open)"
gap=$((SECONDS - first))
[ "$gap" -ge 3 ] && [ "$gap" -le 8 ] || fail "second alert came ${gap} s after the first, not at its moment"
pass "second alert opened beside the first, ${gap} s later"

# The newer sits on top, a little offset; "Stop" is the right-hand button, 4080..7920 x
# 3210..3615 twips.
read -r a b < <(windows_named '^ Reminder$' | tr '\n' ' ')
if above "$a" "$b"; then one=$a; else one=$b; fi
click_in "$one" 400 227
wait_until 5 gone "$one" || fail "answered alert still open"
[ "$(alerts)" -eq 1 ] || fail "$(alerts) alerts open after answering one of two"
heard=$(listen heard 5) || fail "alarm silent while the other alert is open ($heard)"
pass "one answered, the other still open and ringing ($heard)"

other=$(windows_named '^ Reminder$' | head -n 1)
click_in "$other" 400 227
wait_window_gone '^ Reminder$' 5 || fail "last alert still open after Stop"
quiet=$(listen silent 4) || fail "sound still playing after the last answer ($quiet)"
pass "the last answer ends the sound ($quiet)"
app_running || fail "program ended"
