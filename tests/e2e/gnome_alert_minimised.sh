#!/usr/bin/env bash
# GNOME Shell on Wayland (headless, its AppIndicator extension as the tray): minimising the main
# window hides it in the tray; an alarm that falls due then is shown on top (mutter gives no focus
# to a window mapped without the user's input), stays where it is, and "Stop" in the tray menu
# ends it. Run by hand: make test does not install GNOME Shell (apt install gnome-shell
# gnome-shell-extension-appindicator), and the scenario skips without it.
. "$(dirname "$0")/lib.sh"
command -v gnome-shell >/dev/null || { echo "SKIP: needs gnome-shell"; exit 77; }
[ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ] ||
  { echo "SKIP: needs gnome-shell-extension-appindicator"; exit 77; }
for tool in gdbus dbus-daemon unshare; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
# Without a seat, mutter looks for one in /run/systemd and gives up: a private empty one instead.
unshare -m true 2>/dev/null || { echo "SKIP: no private mount namespace (needs root)"; exit 77; }

GS=$WORK/gnome
mkdir -p "$GS/run" "$GS/home/.config/glib-2.0/settings"
chmod 700 "$GS/run"
bus="unix:path=$GS/session"
shell_env=(env XDG_RUNTIME_DIR="$GS/run" HOME="$GS/home" XDG_CONFIG_HOME="$GS/home/.config"
  XDG_DATA_HOME="$GS/home/.local/share" GSETTINGS_BACKEND=keyfile DBUS_SESSION_BUS_ADDRESS="$bus"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$GS/system")
# An extension of ours lets org.gnome.Shell.Eval read the windows.
ext="$GS/home/.local/share/gnome-shell/extensions/vantrel-eval@vantrel"
mkdir -p "$ext"
echo '{"uuid": "vantrel-eval@vantrel", "name": "Eval", "description": "Test access", "shell-version": ["43"]}' \
  >"$ext/metadata.json"
echo 'function init() { return { enable() { global.context.unsafe_mode = true; }, disable() {} }; }' \
  >"$ext/extension.js"
printf '[org/gnome/shell]\nenabled-extensions=%s\n' "['vantrel-eval@vantrel', 'ubuntu-appindicators@ubuntu.com']" \
  >"$GS/home/.config/glib-2.0/settings/keyfile"

dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$GS/system" --nofork \
  >/dev/null 2>&1 &
system_bus=$!
dbus-daemon --session --address="$bus" --nofork >/dev/null 2>&1 &
session_bus=$!
shell=""
trap 'finish; kill $shell 2>/dev/null; wait $shell 2>/dev/null; kill $session_bus $system_bus 2>/dev/null' EXIT
wait_until 5 test -S "$GS/session" || fail "no session bus"
"${shell_env[@]}" unshare -m sh -c '[ -d /run/systemd ] && mount -t tmpfs none /run/systemd
  exec gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x1024' >"$WORK/gnome-shell.log" 2>&1 &
shell=$!

# What the shell's script says; its strings come back in JSON quotes.
shell_eval() {
  "${shell_env[@]}" gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "$1" \
    2>/dev/null | sed -n "s/^(true, '\(.*\)')\$/\1/p" | sed 's/^"//; s/"$//'
}
windows='global.get_window_actors().map(a => a.meta_window)'
# "showing,focused,x,y" of the window with this title.
window_state() {
  shell_eval "$windows.filter(w => w.get_title() === '$1').map(w => { const r = w.get_frame_rect();
    return [w.showing_on_its_workspace(), w.has_focus(), r.x, r.y].join(','); }).join(';')"
}
topmost() {
  shell_eval "(() => { const s = global.display.sort_windows_by_stacking(global.display.list_all_windows())
    .filter(w => w.showing_on_its_workspace()); return s.length ? s[s.length - 1].get_title() : ''; })()"
}
started=$SECONDS
shell_up() { [ "$(shell_eval 1)" = 1 ]; }
wait_until 40 shell_up || { tail -n 20 "$WORK/gnome-shell.log" | sed 's/^/  gnome-shell: /'; fail "gnome-shell did not start"; }
pass "GNOME Shell up in $((SECONDS - started)) s"

make_program_folder
"$SEED" "$WORK/program" at 14 "GNOME: seen above all" >/dev/null || fail "seeding"
settings ShowAgain 1
(cd "$WORK/program" && XDG_RUNTIME_DIR="$GS/run" WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland \
  DBUS_SESSION_BUS_ADDRESS="$bus" exec ./vantrel) >"$WORK/app.log" 2>&1 &
APP_PID=$!
items() {
  "${shell_env[@]}" gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
main_shown() { [ "$(window_state Vantrel | cut -d, -f1)" = true ]; }
main_gone() { [ -z "$(window_state Vantrel)" ]; }
# The program is the only client of this bus: any item is its own.
in_tray() { items | grep -q StatusNotifierItem; }
alert_seen() { [ "$(window_state ' Reminder' | cut -d, -f1)" = true ]; }
alert_gone() { [ -z "$(window_state ' Reminder')" ]; }
wait_until 15 main_shown || fail "main window never showed"
wait_until 10 in_tray || fail "the tray icon never registered: $(items)"

shell_eval "$windows.find(w => w.get_title() === 'Vantrel').minimize(); 1" >/dev/null
wait_until 15 main_gone || fail "minimised, the window stayed out of the tray: $(window_state Vantrel)"
pass "minimising hid the window in the tray"

wait_until 20 alert_seen || fail "the alert was not shown: '$(window_state ' Reminder')'"
[ "$(topmost)" = " Reminder" ] || fail "the alert is under $(topmost)"
state=$(window_state ' Reminder')
pass "the alert is shown on top (focused, x, y: ${state#*,})"
# Past the ten seconds after which an unseen alert maps itself again.
sleep 11
[ "$(window_state ' Reminder')" = "$state" ] || fail "the alert moved or went: $state -> $(window_state ' Reminder')"
[ "$(topmost)" = " Reminder" ] || fail "the alert went under $(topmost)"
pass "the alert stayed where it was"

# "Stop" in the menu the tray shows (Qt's own StatusNotifierItem exports it over dbusmenu).
address=$(items | grep -oP "'\K[^']*StatusNotifierItem[^']*" | head -n 1)
item=${address%%@*}
menu=$("${shell_env[@]}" gdbus call --session -d "$item" -o "${address#*@}" -m org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem Menu | grep -oP "objectpath '\K[^']+")
[ -n "$menu" ] || fail "the tray item has no menu"
layout=$("${shell_env[@]}" gdbus call --session -d "$item" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')
stop=$(grep -oP "<\(\K[0-9]+(?=, \{[^}]*'label': <'Stop'>)" <<<"$layout" | head -n 1)
[ -n "$stop" ] || fail "no Stop in the tray menu: $layout"
"${shell_env[@]}" gdbus call --session -d "$item" -o "$menu" -m com.canonical.dbusmenu.Event "$stop" clicked '<0>' 0 \
  >/dev/null || fail "the menu did not take the click"
wait_until 5 alert_gone || fail "Stop in the tray menu left the alert up"
app_running || fail "program ended"
pass "Stop in the tray menu ended the alarm"
