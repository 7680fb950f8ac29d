#!/usr/bin/env bash
# No notification area when the program starts (a panel that comes later at login): the window
# stays shown, even when told to start hidden, and the icon appears once a tray host starts.
. "$(dirname "$0")/lib.sh"
need_window_manager
[ -s "${VANTREL_TRAY_PIDFILE:-}" ] || { echo "SKIP: no tray host of the session's own"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 3600 "Tray: later" >/dev/null || fail "seeding"
settings ShowAgain 1 "Windows Startup" On Minimized On
# The next scenarios find the tray host running again, whatever happens here.
trap '[ -n "$(cat "$VANTREL_TRAY_PIDFILE")" ] || { setsid $VANTREL_START_TRAY >/dev/null 2>&1 & echo $! >"$VANTREL_TRAY_PIDFILE"; }; finish' EXIT
kill "$(cat "$VANTREL_TRAY_PIDFILE")"
: >"$VANTREL_TRAY_PIDFILE"
wait_until 5 eval '[ -z "$(xdotool search --class trayer 2>/dev/null)" ]' || fail "the tray host did not stop"

start_app
main=$(wait_window '^Vantrel$' 15) || fail "main window not shown without a tray"
pass "without a tray the window starts shown"
sleep 5
setsid $VANTREL_START_TRAY >/dev/null 2>&1 &
echo $! >"$VANTREL_TRAY_PIDFILE"
wait_window '^Vantrel$' 10 icon >/dev/null || fail "no icon after the tray host started"
pass "the icon appeared once the tray host started"
viewable "$main" || fail "the window went away"
