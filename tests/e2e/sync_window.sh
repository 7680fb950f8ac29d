#!/usr/bin/env bash
# The running program syncs by itself: at start it brings what another computer sent, and a
# reminder added while it runs reaches the server within seconds, without anyone asking.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_CALDAV_URL:-}" ] || { echo "SKIP: no CalDAV server in this session"; exit 77; }
make_program_folder
"$SEED" "$WORK/program" at 3600 "Here: later" >/dev/null || fail "seeding"
cal=$(new_collection window) || fail "no collection on the server"
(cd "$WORK/program" && timeout 60 ./vantrel --sync-account "$cal" >/dev/null) || fail "--sync-account here"
make_computer b
on b --add "From the other computer" --at 09:15 --date 2027-03-01 >/dev/null || fail "--add on B"
expect_exit 0 "B: --sync-account" on b --sync-account "$cal"

start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"
here() { sqlite3 "$WORK/program/dbReminders.mdb" "select Reminder from tblReminders order by Reminder"; }
wait_until 20 eval '[ "$(here)" = "$(printf "From the other computer\nHere: later")" ]' \
  || fail "the start-up sync did not bring B's reminder: $(here)"
pass "the window's start-up sync brings the other computer's reminder"

(cd "$WORK/program" && timeout 20 ./vantrel --add "Added while running" --at 18:00 --date 2027-03-02 >/dev/null) \
  || fail "--add handed to the running copy"
wait_until 20 eval 'server_events "$cal" | grep -qx "Added while running"' \
  || fail "the change never reached the server: $(server_events "$cal")"
[ "$(server_events "$cal" | wc -l)" -eq 3 ] || fail "server: $(server_events "$cal")"
pass "a change made while it runs reaches the server by itself, nothing doubled"
app_running || fail "the program ended"
