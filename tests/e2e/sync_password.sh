#!/usr/bin/env bash
# A server that wants a password: a wrong one is refused and said so, the right one syncs and is
# kept in the secret store, never in the settings; once the server no longer takes it, --sync fails;
# a user name and password written into the address are kept the same way.
. "$(dirname "$0")/lib.sh"
need_caldav
command -v secret-tool >/dev/null || { echo "SKIP: needs secret-tool"; exit 77; }
make_computer a
server=$(start_caldav_with_password anna 'Tr0ub4dor&3') || fail "the server with a password does not start"
cal=$(new_collection password "$server" anna 'Tr0ub4dor&3') || fail "no collection on the server"
refusal='password|refused|denied|unauthori[sz]ed|401|credentials|authenticat'

expect_exit 3 "a wrong password" on a --sync-account "$cal" --user anna <<<"wrong"
grep -Eqi "$refusal" "$WORK/err" || fail "the line does not name the refusal: '$(cat "$WORK/err")'"
pass "a wrong password: exit 3, $(cat "$WORK/err")"

on a --add "Renew the passport" --at 11:00 --date 2027-02-01 >/dev/null || fail "--add on A"
expect_exit 0 "the right password" on a --sync-account "$cal" --user anna <<<'Tr0ub4dor&3'
[ "$(server_events "$cal" 'anna:Tr0ub4dor&3')" = "Renew the passport" ] || fail "server: $(server_events "$cal" 'anna:Tr0ub4dor&3')"
grep -rqF 'Tr0ub4dor' "$WORK/a" && fail "the password is in a file of the computer's: $(grep -rlF 'Tr0ub4dor' "$WORK/a")"
pass "the right password syncs; it is in no file of the program's"

on a --add "Book the train" --at 07:40 --date 2027-02-03 >/dev/null || fail "--add on A"
expect_exit 0 "--sync with the kept password" on a --sync
[ "$(server_events "$cal" 'anna:Tr0ub4dor&3' | wc -l)" -eq 2 ] || fail "server: $(server_events "$cal" 'anna:Tr0ub4dor&3')"
printf 'anna:changed\n' >"$WORK/caldav-auth/users"
expect_exit 3 "--sync after the password changed on the server" on a --sync
grep -Eqi "^vantrel: Sync failed: .*($refusal)" "$WORK/err" || fail "the line says '$(cat "$WORK/err")'"
pass "--sync takes the kept password; refused, it fails with $(cat "$WORK/err")"

with_login=${cal/#http:\/\//http://anna:changed@}
expect_exit 0 "a password in the address" on a --sync-account "$with_login" </dev/null
grep -rqF 'anna:changed' "$WORK/a" && fail "the address's password is in a file: $(grep -rlF 'anna:changed' "$WORK/a")"
expect_exit 0 "--sync with the password taken from the address" on a --sync </dev/null
pass "a password in the address goes to the secret store, not the settings"
