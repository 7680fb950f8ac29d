#!/usr/bin/env bash
# Without its database the program says so in one box and ends.
. "$(dirname "$0")/lib.sh"
make_program_folder
start_app
box=$(wait_window '^Database Not Found$' 15) || fail "no Database Not Found box"
pass "Database Not Found box shown"
wait_window '^Vantrel$' 1 >/dev/null && fail "main window shown without a database"
# Typed through the server (XTEST), not sent to the box: the box is gone before a sent release
# arrives, xdotool dies on that, and Return stays held for every later window of the session.
xdotool windowactivate --sync "$box" key Return
for _ in $(seq 50); do app_running || break; sleep 0.1; done
app_running && fail "program still running after the box"
wait "$APP_PID"; status=$?
APP_PID=""
[ -f "$WORK/config/Kestrum/Kestrum.ini" ] && fail "settings were written"
pass "program ended (status $status), nothing written"
