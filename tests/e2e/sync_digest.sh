#!/usr/bin/env bash
# A server whose sign-in is Digest (SabreDAV, as Debian ships it, with its SQLite back end): the
# right password syncs, a reminder reaches the server and a second computer, and --sync takes the
# kept password again; a password beyond ASCII signs in as curl's does (UTF-8). (Basic sign-in,
# Radicale's, is sync_password's.)
. "$(dirname "$0")/lib.sh"
need_caldav
command -v php >/dev/null && php -r 'require "Sabre/autoload.php"; new PDO("sqlite::memory:");' 2>/dev/null \
  || { echo "SKIP: needs php-cli, php-sabre-dav and php-sqlite3"; exit 77; }
command -v secret-tool >/dev/null || { echo "SKIP: needs secret-tool"; exit 77; }
make_computer a
make_computer b
make_computer c
cal=$(start_sabredav anna 'Tr0ub4dor&3' bea 'Grüße, 42 €') || fail "SabreDAV does not start"
[ "$(curl -s -o /dev/null -m 10 -w '%{http_code}' --digest --user 'anna:Tr0ub4dor&3' -X PROPFIND -H 'Depth: 0' "$cal")" = 207 ] \
  || fail "SabreDAV does not take the password with Digest from curl"
curl -s -D - -o /dev/null -m 10 -X PROPFIND "$cal" | grep -qi '^WWW-Authenticate: Digest' \
  || fail "SabreDAV does not ask for Digest"

on a --add "Renew the passport" --at 11:00 --date 2027-02-01 >/dev/null || fail "--add on A"
expect_exit 0 "A: --sync-account with Digest" on a --sync-account "$cal" --user anna <<<'Tr0ub4dor&3'
[ "$(server_events "$cal" 'anna:Tr0ub4dor&3' --digest)" = "Renew the passport" ] \
  || fail "server: $(server_events "$cal" 'anna:Tr0ub4dor&3' --digest)"
pass "A signs in with Digest and syncs: $(cat "$WORK/out")"

expect_exit 0 "B: --sync-account with Digest" on b --sync-account "$cal" --user anna <<<'Tr0ub4dor&3'
on b --add "Book the train" --at 07:40 --date 2027-02-03 >/dev/null || fail "--add on B"
expect_exit 0 "B: --sync with the kept password" on b --sync
expect_exit 0 "A: --sync with the kept password" on a --sync
[[ "$(reminders_on a | wc -l)" -eq 2 && "$(reminders_on a)" == "$(reminders_on b)" ]] \
  || fail "A: $(reminders_on a | paste -sd '|'); B: $(reminders_on b | paste -sd '|')"
[ "$(server_events "$cal" 'anna:Tr0ub4dor&3' --digest)" = $'Book the train\nRenew the passport' ] \
  || fail "server: $(server_events "$cal" 'anna:Tr0ub4dor&3' --digest)"
pass "B gets A's reminder and A gets B's, the kept password signs in again"

bea=${cal/\/anna\//\/bea\/}
[ "$(curl -s -o /dev/null -m 10 -w '%{http_code}' --digest --user 'bea:Grüße, 42 €' -X PROPFIND -H 'Depth: 0' "$bea")" = 207 ] \
  || fail "SabreDAV does not take bea's password from curl"
on c --add "Feed the cat" --at 18:00 --date 2027-02-05 >/dev/null || fail "--add on C"
expect_exit 0 "C: --sync-account with a password beyond ASCII" on c --sync-account "$bea" --user bea <<<'Grüße, 42 €'
[ "$(server_events "$bea" 'bea:Grüße, 42 €' --digest)" = "Feed the cat" ] || fail "server: $(server_events "$bea" 'bea:Grüße, 42 €' --digest)"
pass "a password beyond ASCII signs in with Digest"
