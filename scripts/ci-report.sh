#!/usr/bin/env bash
# Says, at the end of a CI run, what the test session really had (window manager, tray host,
# notification server, sound server, calendar server, secret store) and which tests were skipped and why: a scenario skipped for
# want of a desktop passes, so the run's last lines are where that shows.
#   scripts/ci-report.sh [build-folder...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside-session ]; then
  . "$here/../tests/e2e/lib.sh" /nowhere /nowhere /nowhere >/dev/null
  trap - EXIT
  rm -rf "$WORK"
  tray_up() { xwininfo -root -tree 2>/dev/null | grep -F '("panel" "trayer")' >/dev/null; }
  echo "session: display ${DISPLAY:-none}"
  if have_window_manager; then
    echo "  window manager: $(wmctrl -m | sed -n 's/^Name: //p')"
  else
    echo "  window manager: none"
    window_manager_report
  fi
  if wait_until 5 tray_up; then echo "  tray host: trayer"; else echo "  tray host: none"; fi
  server=$(dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
    /org/freedesktop/Notifications org.freedesktop.Notifications.GetServerInformation 2>/dev/null \
    | sed -n '2s/.*string "\(.*\)"/\1/p')
  echo "  notification server: ${server:-none}"
  sound=$(pactl info 2>/dev/null | sed -n 's/^Server Name: //p')
  echo "  sound server: ${sound:-none}"
  if [ -n "${VANTREL_CALDAV_URL:-}" ] && caldav_up "$VANTREL_CALDAV_URL"; then
    echo "  calendar server: Radicale $(radicale --version 2>/dev/null) at $VANTREL_CALDAV_URL"
  else
    echo "  calendar server: none"
  fi
  secrets=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && echo gnome-keyring)
  echo "  secret store: ${secrets:-none}"
  exit 0
fi

"$here/test-session.sh" "$0" --inside-session

for build in "${@:-build}"; do
  log="$build/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  echo "skipped in $build:"
  # A scenario's skip passes; its output says so, and why.
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       /^SKIP: / { skipping = 1 }
       /^<end of output>/ { skipping = 0 }
       skipping { print "  " name ": " $0 }' "$log"
  grep -h "^SKIP   :" "$log" | sed 's/^SKIP   : /  /' | sort -u
done
