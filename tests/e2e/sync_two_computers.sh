#!/usr/bin/env bash
# Two computers share one calendar: what one adds, edits or removes reaches the other once, after
# a sync on each, and the server holds each reminder once.
. "$(dirname "$0")/lib.sh"
need_caldav
make_computer a
make_computer b
cal=$(new_collection two-computers) || fail "no collection on the server"

on a --add "Water the plants" --at 08:00 --date 2027-03-01 --daily >/dev/null || fail "--add on A"
on a --add "Call Anna" --at 18:30 --date 2027-03-02 --weekly Mon,Thu >/dev/null || fail "--add on A"
expect_exit 0 "A: --sync-account" on a --sync-account "$cal"
expect_exit 0 "B: --sync-account" on b --sync-account "$cal"
[[ "$(reminders_on b | wc -l)" -eq 2 && "$(reminders_on b)" == "$(reminders_on a)" ]] \
  || fail "B after its first sync:"$'\n'"$(reminders_on b)"$'\n'"A:"$'\n'"$(reminders_on a)"
[ "$(server_events "$cal")" = $'Call Anna\nWater the plants' ] || fail "server: $(server_events "$cal")"
pass "B gets A's two reminders, whole; the server has each once"

db_on b "update tblReminders set Reminder = 'Call Anna and Ben' where Reminder = 'Call Anna'"
id=$(on b --list | awk -F'\t' '$6 == "Water the plants" {print $1}')
on b --remove "$id" || fail "--remove on B"
expect_exit 0 "B: --sync" on b --sync
expect_exit 0 "A: --sync" on a --sync
[[ "$(on a --list | cut -f6)" == "Call Anna and Ben" && "$(reminders_on a)" == "$(reminders_on b)" ]] \
  || fail "A after B's edit and removal:"$'\n'"$(reminders_on a)"$'\n'"B:"$'\n'"$(reminders_on b)"
[ "$(server_events "$cal")" = "Call Anna and Ben" ] || fail "server: $(server_events "$cal")"
pass "B's edit (made in the database) and removal reach A; nothing doubled"

expect_exit 0 "A: --sync-account off" on a --sync-account off
[ "$(reminders_on a)" = "$(reminders_on b)" ] || fail "A's reminders went with the account: $(reminders_on a)"
grep -q '^SyncCollection=.' "$(settings_file_of a)" && fail "the collection is still in A's settings"
expect_exit 1 "A: --sync without an account" on a --sync
pass "without the account A keeps its reminders, and --sync needs an account"
