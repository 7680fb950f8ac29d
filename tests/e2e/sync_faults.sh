#!/usr/bin/env bash
# Faults between a computer and the server: the answer to an upload lost after the server stored
# it (a new reminder, then an edit), a 201 for an upload the server never saw (with an ETag and
# without), a round killed while the server's answer is on its way. Once the faults stop, a few
# clean rounds leave every reminder once on both computers and on the server: none doubled, none
# lost.
. "$(dirname "$0")/lib.sh"
need_caldav
make_computer a
make_computer b
cal=$(new_collection faults) || fail "no collection on the server"
proxy=$(start_faultproxy "$VANTREL_CALDAV_URL") || fail "the fault proxy does not start"
on a --add "Water the plants" --at 08:00 --date 2027-03-01 --weekly Tue,Fri >/dev/null || fail "--add on A"
expect_exit 0 "A: --sync-account through the proxy" on a --sync-account "${cal/#$VANTREL_CALDAV_URL/$proxy}"
expect_exit 0 "B: --sync-account" on b --sync-account "$cal"

# A round under a fault; what it says and how it ends are not the point, what it leaves is.
faulty_round() { # action what
  local before
  before=$(proxy_hits "$1")
  proxy_rules "$1 1 PUT"
  on a --sync >"$WORK/round.log" 2>&1
  [ "$(proxy_hits "$1")" -gt "$before" ] || fail "$2: the fault never struck: $(cat "$PROXY_DIR/log")"
  proxy_rules
}
on a --add "Pay the rent" --at 09:00 --date 2027-04-01 --monthly >/dev/null || fail "--add on A"
faulty_round drop "the answer to a new reminder's upload lost"
db_on a "update tblReminders set Reminder = 'Water the plants, both pots' where Reminder = 'Water the plants'"
faulty_round drop "the answer to an edit's upload lost"
on a --add "Renew the insurance" --at 10:00 --date 2027-05-02 >/dev/null || fail "--add on A"
faulty_round fake201 "a 201 for an upload never stored"
on a --add "Buy a present for Ben" --at 17:00 --date 2027-06-20 >/dev/null || fail "--add on A"
faulty_round fake201-noetag "a 201 without an ETag for an upload never stored"

# Killed while the server has stored an upload and its answer is held back.
on a --add "Call the plumber" --at 07:30 --date 2027-04-12 >/dev/null || fail "--add on A"
proxy_rules "stall:30 1 PUT"
on a --sync >"$WORK/round.log" 2>&1 &
round=$!
wait_until 20 eval '[ "$(proxy_hits stall:30)" -ge 1 ]' || fail "no upload reached the server: $(cat "$PROXY_DIR/log")"
kill -KILL "$(program_under "$round")" 2>/dev/null || fail "no round to kill"
wait "$round" 2>/dev/null
proxy_rules
pass "faults struck: $(awk '$3 != "pass" {print $1, $3, $4}' "$PROXY_DIR/log" | paste -sd ',' | sed 's/,/, /g')"

for _ in 1 2 3; do
  on a --sync >"$WORK/round-a.log" 2>&1
  on b --sync >"$WORK/round-b.log" 2>&1
done
want=$'Buy a present for Ben\nCall the plumber\nPay the rent\nRenew the insurance\nWater the plants, both pots'
# What differs from the reminders wanted, each message once: doubled and missing ones by name.
wrong=""
differs() { # where messages
  local doubled lost
  [ "$2" = "$want" ] && return 0
  doubled=$(uniq -d <<<"$2" | paste -sd '|')
  lost=$(comm -23 <(echo "$want") <(echo "$2" | sort -u) | paste -sd '|')
  wrong+=$'\n'"  $1: doubled [$doubled], missing [$lost], all: $(paste -sd '|' <<<"$2")"
}
differs "A" "$(on a --list | cut -f6 | sort)"
differs "B" "$(on b --list | cut -f6 | sort)"
differs "the server" "$(server_events "$cal")"
[ -z "$wrong" ] || fail "after the faults and three clean rounds:$wrong"
[ "$(reminders_on a)" = "$(reminders_on b)" ] || fail "A and B differ:"$'\n'"$(reminders_on a)"$'\n'"B:"$'\n'"$(reminders_on b)"
expect_exit 0 "A: a clean --sync" on a --sync
expect_exit 0 "B: a clean --sync" on b --sync
pass "after the faults: each reminder once on A, B and the server, none lost; clean rounds succeed"
