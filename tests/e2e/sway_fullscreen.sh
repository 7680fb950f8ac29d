#!/usr/bin/env bash
# sway (headless) with mako: an alarm that falls due under a full-screen window. sway keeps the
# alert under it; the notification, sent critical, is what comes through (mako shows critical
# ones on its overlay layer, above full-screen windows, as its configuration here says).
. "$(dirname "$0")/lib.sh"
for tool in sway swaymsg mako makoctl grim convert setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
COVER=$(dirname "$SEED")/vantrel-cover
SW=$WORK/sway
mkdir -p "$SW/run" "$SW/mako"
# sway refuses to run as root: the compositor runs as nobody, its clients as we are.
sway_user=()
if [ "$(id -u)" = 0 ]; then
  sway_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$SW/run"
  chmod 755 "$SW" "$WORK"
fi
chmod 700 "$SW/run"
printf 'output HEADLESS-1 resolution 1280x1024\n' >"$SW/config"
chmod 644 "$SW/config"
printf 'default-timeout=0\n[urgency=critical]\nlayer=overlay\nbackground-color=#ff0000\ntext-color=#ff0000\n' \
  >"$SW/mako/config"
bus="unix:path=$SW/session"
dbus-daemon --session --address="$bus" --nofork >/dev/null 2>&1 &
session_bus=$!
compositor=""
notifier=""
cover=""
trap 'finish; kill $cover $notifier $compositor 2>/dev/null; kill $session_bus 2>/dev/null' EXIT
HOME="$SW" XDG_RUNTIME_DIR="$SW/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${sway_user[@]}" sway -c "$SW/config" >"$WORK/sway.log" 2>&1 &
compositor=$!
socket_up() { ls "$SW"/run/wayland-* >/dev/null 2>&1 && ls "$SW"/run/sway-ipc.* >/dev/null 2>&1; }
wait_until 10 socket_up || { tail -n 20 "$WORK/sway.log"; fail "sway did not start"; }
sockets=("$SW"/run/wayland-?)
display=$(basename "${sockets[0]}")
ipcs=("$SW"/run/sway-ipc.*)
ipc=${ipcs[0]}
on_sway() { XDG_RUNTIME_DIR="$SW/run" WAYLAND_DISPLAY=$display QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS="$bus" "$@"; }
on_sway mako -c "$SW/mako/config" >"$WORK/mako.log" 2>&1 &
notifier=$!

make_program_folder
"$SEED" "$WORK/program" at 8 "sway: through full screen" >/dev/null || fail "seeding"
settings ShowAgain 1
(cd "$WORK/program" && on_sway exec ./vantrel) >"$WORK/app.log" 2>&1 &
APP_PID=$!
on_sway "$COVER" >/dev/null 2>&1 &
cover=$!
cover_up() { swaymsg -s "$ipc" -t get_tree | grep -q '"name": "Cover"'; }
wait_until 10 cover_up || fail "the cover window never came"
swaymsg -s "$ipc" '[title="Cover"] fullscreen enable' >/dev/null || fail "no full screen"

notified() { on_sway makoctl list 2>/dev/null | grep -q 'sway: through full screen'; }
wait_until 20 notified || fail "the alarm's notification never reached mako"
pass "the alarm's notification reached mako"
# What the user sees: the share of the screen in the colour mako gives critical notifications only.
red_share() {
  rm -f "$WORK/shot.png"
  on_sway grim "$WORK/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$WORK/shot.png" -fuzz 20% -fill black +opaque red -fill white -opaque red -format '%[fx:mean]' info:
}
sleep 1
red=$(red_share)
louder_than "$red" 0.001 || fail "the notification is not on top of the full-screen window (red $red)"
pass "the notification, critical, shows above the full-screen window"
# sway itself puts the alert under the full-screen window (its popup_during_fullscreen rule).
alert_visible=$(swaymsg -s "$ipc" -t get_tree | grep -A40 '"name": " Reminder"' | grep -m1 '"visible"' || true)
echo "note: the alert under full screen: ${alert_visible:-not in the tree}"
app_running || fail "program ended"
