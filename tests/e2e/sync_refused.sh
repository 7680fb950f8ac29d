#!/usr/bin/env bash
# Accounts the program will not sync with: plain http to another computer (the password and the
# reminders would cross the network readable), and none at all.
. "$(dirname "$0")/lib.sh"
make_computer a
settings=$(settings_file_of a)

expect_exit 1 "plain http" on a --sync-account http://example.invalid/cal/
grep -qi 'https' "$WORK/err" || fail "the line does not say why: '$(cat "$WORK/err")'"
[ -e "$settings" ] && fail "settings written: $(cat "$settings")"
pass "plain http elsewhere: exit 1, $(cat "$WORK/err")"

expect_exit 1 "--sync without an account" on a --sync
pass "--sync without an account: exit 1, $(cat "$WORK/err")"
