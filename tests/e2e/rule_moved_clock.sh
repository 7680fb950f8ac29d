#!/usr/bin/env bash
# A rule beyond the five repetitions rings at its moments as seen from outside, with the
# program's clock moved: every 2 weeks, one date skipped, until a date. The skipped date and
# the fortnight after the end stay silent; the occurrence between them rings.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/faketime.sh"
make_program_folder
cli() { (cd "$WORK/program" && env -u DISPLAY -u WAYLAND_DISPLAY ./vantrel "$@"); }
"$SEED" "$WORK/program" at 86400000 "Far away" >/dev/null || fail "seeding"
day() { date -d "$(date +%F) $1 days" +%F; }
start=$(day -14)
cli --add "Rule: swim" --at 12:00 --date "$start" --every 2w --on "$(date -d "$start" +%a)" \
  --until "$(day 28)" --skip "$(day 14)" >/dev/null || fail "--add with a rule"
settings ShowAgain 1 OftenIndex 1

# Ten seconds before the moment on $1, then up to 25 s for an alert; prints its text.
ring_on() {
  clock_to "$(epoch "$1 11:59:50")"
  local alert
  alert=$(wait_window '^ Reminder$' 25) || return 1
  alert_text
  stop_alert "$alert" >/dev/null
}

start_app_faked "$(printf '%+d' $(($(epoch "$(day 14) 11:59:50") - $(date +%s))))"
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"
text=$(ring_on "$(day 14)") && fail "rang on the skipped date: $text"
pass "the skipped date stays silent ($(program_now))"
text=$(ring_on "$(day 28)") || fail "nothing rang on the last date, the end's own day"
grep -q 'Rule: swim' <<<"$text" || fail "alert without the message: $text"
pass "rang on the end date: $text"
text=$(ring_on "$(day 42)") && fail "rang after the end: $text"
pass "nothing after the end"
app_running || fail "program ended"
