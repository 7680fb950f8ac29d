#!/usr/bin/env bash
# The server is down: a sync says so and fails, the reminder stays here, and the next sync after
# the server is back sends it, once.
. "$(dirname "$0")/lib.sh"
need_caldav
make_computer a
make_computer b
cal=$(new_collection server-down) || fail "no collection on the server"
expect_exit 0 "A: --sync-account" on a --sync-account "$cal"
expect_exit 0 "B: --sync-account" on b --sync-account "$cal"

caldav_stop
on a --add "Buy stamps" --at 10:00 --date 2027-01-15 >/dev/null || fail "--add on A"
expect_exit 3 "A: --sync with the server down" on a --sync
grep -q '^vantrel: Sync failed: ' "$WORK/err" || fail "the line says '$(cat "$WORK/err")'"
[ "$(on a --list | cut -f6)" = "Buy stamps" ] || fail "A's list after the failed sync: $(on a --list)"
pass "with the server down: exit 3, $(cat "$WORK/err")"

caldav_start
expect_exit 0 "A: --sync with the server back" on a --sync
expect_exit 0 "B: --sync" on b --sync
[[ "$(reminders_on b | wc -l)" -eq 1 && "$(reminders_on b)" == "$(reminders_on a)" ]] \
  || fail "B: $(on b --list); A: $(on a --list)"
[ "$(server_events "$cal")" = "Buy stamps" ] || fail "server: $(server_events "$cal")"
pass "the server back, the reminder reaches B once"
