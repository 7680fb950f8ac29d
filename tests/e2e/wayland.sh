#!/usr/bin/env bash
# On a Wayland compositor (weston, headless): the program runs natively, its alarm rings with a
# window opened over it, "Stop" in the notification ends the alarm, and a second start brings the
# covered main window to the top.
. "$(dirname "$0")/lib.sh"
for tool in weston weston-screenshooter convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
[ -n "${VANTREL_NOTIFY_PICK:-}" ] || { echo "SKIP: no notification server in this session"; exit 77; }
COVER=$(dirname "$SEED")/vantrel-cover
socket=vantrel-wl-$$
weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" --width=1280 --height=1024 \
  --idle-time=0 >"$WORK/weston.log" 2>&1 &
compositor=$!
watch_notifications Notify
cover=""
trap 'kill $cover 2>/dev/null; finish; kill $compositor 2>/dev/null' EXIT
wait_until 10 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start"
on_wayland() { WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"; }

# The fraction of the screen in colour $1 (pure red is the alert's message, pure blue the cover).
share_of() {
  local shot
  rm -f "$WORK"/wayland-screenshot-*.png
  (cd "$WORK" && on_wayland timeout 10 weston-screenshooter) >/dev/null 2>&1
  shot=$(ls "$WORK"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || { echo 0; return; }
  convert "$shot" -fuzz 20% -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:mean]' info:
}

make_program_folder
"$SEED" "$WORK/program" at 8 "Wayland: on top of everything" >/dev/null || fail "seeding"
settings ShowAgain 1
(cd "$WORK/program" && on_wayland exec ./vantrel) >"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 20 grep -q '"Wayland: on top' "$WORK/bus.log" || fail "the alarm never rang"
pass "the alarm rang on Wayland"

on_wayland "$COVER" >/dev/null 2>&1 &
cover=$!
sleep 12
blue=$(share_of blue)
red=$(share_of red)
louder_than "$blue" 0.3 || fail "the cover window did not show ($blue)"
# weston leaves the focus on the alert under a window opened over it, and says nothing of the
# cover: a focused, drawn alert is not remapped blindly (each map moves it elsewhere on GNOME).
echo "note: the alert's share of the screen under the cover: $red"


echo ",stop]" >"$VANTREL_NOTIFY_PICK"
dunstctl context
listen silent 6 >/dev/null || fail "alarm still heard after Stop in the notification"
pass "Stop in the notification ended the alarm"

before=$(share_of blue)
(cd "$WORK/program" && on_wayland timeout 10 ./vantrel) >/dev/null 2>&1 || fail "the second start did not hand over"
sleep 2
after=$(share_of blue)
awk -v a="$before" -v b="$after" 'BEGIN { exit !(b < a - 0.1) }' ||
  fail "the main window did not come to the top (cover $before -> $after)"
app_running || fail "program ended"
pass "a second start brought the main window to the top"
