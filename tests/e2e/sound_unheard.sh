#!/usr/bin/env bash
# An alarm that cannot be heard says so: muted output, then a sound server that dies. Once the
# server is back the alarm is heard again, without anyone touching the program. A program copied
# without its sound module says so as well.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_NOTIFY_PICK:-}" ] && [ -n "${VANTREL_START_SOUND_SERVER:-}" ] ||
  { echo "SKIP: needs the session's notification and sound servers"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 6 "Unheard: ring anyway" >/dev/null || fail "seeding"
settings ShowAgain 1
watch_notifications Notify
trap '"$VANTREL_START_SOUND_SERVER" >/dev/null 2>&1; finish' EXIT
start_app
alert=$(wait_window '^ Reminder$' 20) || fail "alert never came"
listen heard 5 >/dev/null || fail "alarm not audible at first"

said() { grep -q "$1" "$WORK/bus.log"; }
pactl set-sink-mute "$VANTREL_TEST_SINK" 1
wait_until 5 said "cannot be heard: the output is muted" || fail "muted output not reported"
pactl set-sink-mute "$VANTREL_TEST_SINK" 0
pass "muted output reported"

pulseaudio --kill
wait_until 10 said "cannot be heard: no sound server is running" || fail "lost sound server not reported"
pass "lost sound server reported"
"$VANTREL_START_SOUND_SERVER" >/dev/null 2>&1 || fail "sound server did not start again"
heard=$(listen heard 15) || fail "alarm not heard after the server came back ($heard)"
pass "alarm heard again after the server came back ($heard)"
viewable "$alert" || fail "alert gone"
click_in "$alert" 400 227
wait_window_gone '^ Reminder$' 5 || fail "alert still open after Stop"

# Without its sound module beside it the program still rings, and says why it is not heard.
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null
rm "$WORK/program/vantrel-sound.so"
"$SEED" "$WORK/program" at 5 "Unheard: no module" >/dev/null || fail "seeding again"
start_app
wait_window '^ Reminder$' 20 >/dev/null || fail "alert without the sound module never came"
wait_until 5 said "sound module (vantrel-sound.so) is missing" || fail "missing sound module not reported"
pass "missing sound module reported"
