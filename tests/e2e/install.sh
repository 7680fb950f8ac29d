#!/usr/bin/env bash
# `cmake --install` lays out a program folder and a menu entry; installing again keeps the
# reminders already in the database.
#   install.sh <build-folder> <vantrel-seed>
set -uo pipefail
build=$1
seed=$2
work=$(mktemp -d /tmp/vantrel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

install() { XDG_DATA_HOME="$work/data" cmake --install "$build" --prefix "$work/opt/vantrel" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install"; }; }

install
for f in vantrel alarm.wav dbReminders.mdb; do
  [ -f "$work/opt/vantrel/$f" ] || fail "$f not in the program folder"
done
entry="$work/data/applications/vantrel.desktop"
[ -f "$entry" ] || fail "no menu entry"
grep -qx "Exec=\"$work/opt/vantrel/vantrel\"" "$entry" || fail "Exec does not start the installed program: $(grep Exec "$entry")"
[ -f "$work/data/icons/hicolor/256x256/apps/vantrel.png" ] || fail "no icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "menu entry not valid"
fi
[ -f "$work/opt/vantrel/share/man/man1/vantrel.1" ] || fail "no manual page"
echo "ok: program folder, menu entry and manual page"

"$seed" "$work/opt/vantrel" at 3600 "Keep me" >/dev/null || fail "seeding"
before=$(sha256sum "$work/opt/vantrel/dbReminders.mdb")
install
[ "$(sha256sum "$work/opt/vantrel/dbReminders.mdb")" = "$before" ] || fail "installing again changed the database"
echo "ok: installing again keeps the reminders"
