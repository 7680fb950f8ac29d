#!/usr/bin/env bash
# The Debian package: lintian finds nothing but the warnings its overrides keep, the menu entry
# and the AppStream data validate, and the contents, unpacked into a read-only root, run for a
# new user from the menu's command: the window shows, the user's own database appears in their
# data folder, a reminder there rings, and a second start brings the first window forward.
#   package.sh <package-build-folder> <vantrel-seed>
set -uo pipefail
# Root writes through any permission bits: it gets a private read-only mount of the root.
if [ "$(id -u)" -eq 0 ] && [ -z "${VANTREL_PRIVATE_MOUNTS:-}" ]; then
  exec env VANTREL_PRIVATE_MOUNTS=1 unshare --mount --propagation private bash "$0" "$@"
fi
debs=("$1"/vantrel_*.deb)
seed=$2
# lib.sh learns the program's path once the package is unpacked.
. "$(dirname "$0")/lib.sh" /nowhere "$seed" /nowhere
need_window_manager
# Apart from the work folder, which the program's files must not be removed from while it runs.
root=$(mktemp -d /tmp/vantrel-package.XXXXXX)
trap 'finish; umount "$root" 2>/dev/null; chmod -R u+w "$root"; rm -rf "$root"' EXIT

[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not exactly one package in $1: ${debs[*]}"
deb=${debs[0]}
# Overridden tags are the kept warnings; shown, lintian would count them too.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$WORK/lintian.log" 2>&1 \
  || { cat "$WORK/lintian.log"; fail "lintian"; }
pass "lintian: no errors, no warnings but the kept ones"
fields=$(dpkg-deb -f "$deb" Depends Recommends)
for dep in libqt6gui6 libqt6widgets6 libqt6multimedia6 libsqlite3-0 libpulse0 'pulseaudio | pipewire-pulse'; do
  grep -qF "$dep" <<<"$fields" || fail "no $dep among: $fields"
done
grep -qF libcap2-bin <<<"$fields" || fail "no libcap2-bin (setcap) among: $fields"
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control" && grep -q 'setcap cap_wake_alarm+ep "/usr/lib/vantrel/vantrel-wakealarm"' "$control/postinst" ||
  fail "the postinst does not give the wake-up helper its capability"
rm -rf "$control"
pass "depends on the libraries found in the binary and the sound module; recommends a sound server"

dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
desktop-file-validate "$root/usr/share/applications/vantrel.desktop" || fail "menu entry not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.kestrum.Vantrel.metainfo.xml" >"$WORK/as.log" 2>&1 \
  || { cat "$WORK/as.log"; fail "AppStream data not valid"; }
[ "$(readlink "$root/usr/bin/vantrel")" = ../lib/vantrel/vantrel ] || fail "no vantrel command on the PATH"
for f in vantrel-sound.so vantrel-wakealarm alarm.wav dbReminders.mdb; do
  [ -f "$root/usr/lib/vantrel/$f" ] || fail "$f not beside the program"
done
pass "menu entry and AppStream data valid; program folder complete"

chmod -R a-w "$root"
if [ -n "${VANTREL_PRIVATE_MOUNTS:-}" ]; then
  mount --bind "$root" "$root" && mount -o remount,bind,ro "$root" || fail "cannot mount the root read-only"
fi
touch "$root/usr/lib/vantrel/probe" 2>/dev/null && fail "the unpacked root is writable"

# A user who has never run it, started as the menu does.
export HOME="$WORK/home" PATH="$root/usr/bin:$PATH"
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
data="$HOME/.local/share/vantrel"
command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vantrel.desktop")
[ "$command" = vantrel ] || fail "the menu runs '$command', not the command on the PATH"
start_app() {
  (cd "$HOME" && exec $command) >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

start_app
main=$(wait_window '^Vantrel$' 15) || fail "main window never showed"
[ -f "$data/dbReminders.mdb" ] || fail "no database in $data"
[ "$(sqlite3 "$data/dbReminders.mdb" 'select count(*) from tblReminders')" = 0 ] || fail "the new database is not empty"
pass "main window shown; an empty database in the user's data folder"

wait_until 5 listed "$main" || fail "main window not managed by the window manager"
xdotool windowminimize "$main"
wait_until 5 hidden_in_tray "$main" || fail "minimised window still on screen"
timeout 15 $command >"$WORK/second.log" 2>&1 || fail "second start failed: $(cat "$WORK/second.log")"
app_running || fail "second start ended the first"
wait_until 5 viewable "$main" || fail "second start did not bring the first window back"
wait_until 5 painted "$main" || fail "window brought back unpainted"
pass "second start brings the first window forward and leaves"

kill "$APP_PID" && wait "$APP_PID" 2>/dev/null
"$SEED" "$data" at 8 "Packaged: water the plants" >/dev/null || fail "seeding"
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed again"
wait_window '^ Reminder$' 25 >/dev/null || fail "alert never came"
heard=$(listen heard 5) || fail "alarm not audible ($heard)"
pass "the user's reminder rings ($heard)"
