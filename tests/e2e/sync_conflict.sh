#!/usr/bin/env bash
# One reminder edited on two computers between syncs: the server's version stays the reminder and
# the other is kept beside it, on both computers and on the server, each once.
. "$(dirname "$0")/lib.sh"
need_caldav
make_computer a
make_computer b
cal=$(new_collection conflict) || fail "no collection on the server"

on a --add "Dentist" --at 09:00 --date 2027-05-04 >/dev/null || fail "--add on A"
expect_exit 0 "A: --sync-account" on a --sync-account "$cal"
expect_exit 0 "B: --sync-account" on b --sync-account "$cal"
[ "$(reminders_on b)" = "$(reminders_on a)" ] || fail "B does not have A's reminder: $(reminders_on b)"
kept=$(on b --list | cut -f1)

db_on a "update tblReminders set Reminder = 'Dentist, 9 sharp'"
db_on b "update tblReminders set Reminder = 'Dentist, bring the card'"
expect_exit 0 "A: --sync" on a --sync
expect_exit 0 "B: --sync" on b --sync
both=$'Dentist, 9 sharp\nDentist, bring the card'
[ "$(on b --list | cut -f6 | sort)" = "$both" ] || fail "B after the conflict: $(on b --list)"
[ "$(on b --list | awk -F'\t' -v id="$kept" '$1 == id {print $6}')" = "Dentist, 9 sharp" ] \
  || fail "B's reminder $kept does not hold the server's version: $(on b --list)"
pass "B's reminder takes the server's version, its own is kept beside it"

expect_exit 0 "A: --sync" on a --sync
[ "$(on a --list | cut -f6 | sort)" = "$both" ] || fail "A after syncing again: $(on a --list)"
[ "$(server_events "$cal")" = "$both" ] || fail "server: $(server_events "$cal")"
expect_exit 0 "B: --sync" on b --sync
[[ "$(reminders_on b)" == "$(reminders_on a)" && "$(server_events "$cal")" == "$both" ]] \
  || fail "another round on B: $(on b --list), server: $(server_events "$cal")"
pass "A gets both versions too; the server has exactly two, also after another round"
