#!/usr/bin/env bash
# Rules beyond the five repetitions through a server another client reads (Xandikos, with
# python3-caldav and dateutil): every 2 days until a date, one date skipped, made here, has the
# same starts in the other client's view; every 2 weeks on Mon and Thu with a date skipped, made
# there, arrives here with its rule and skipped date, and nothing is sent back for it.
. "$(dirname "$0")/lib.sh"
need_xandikos
export TZ=Europe/Berlin
other() { timeout 30 "$CALDAV_PYTHON" "$E2E_DIR/otherclient.py" "$@"; }
make_computer a
cal=$(new_xandikos_collection rules) || fail "no collection on Xandikos"

on a --add "Water the plants" --at 08:00 --date 2027-03-01 --daily >/dev/null || fail "--add on A"
id=$(db_on a "select ID from tblReminders where Reminder = 'Water the plants'")
db_on a "create table if not exists tblReminderDetails (ReminderID integer primary key, [Option] integer,
           [Rule] text, Skipped text, Moved text, Warnings text, Sound text, Swell integer);
         insert into tblReminderDetails values ($id, 2, 'FREQ=DAILY;INTERVAL=2;UNTIL=20270311', '2027-03-05',
           '', '', '', 0)" || fail "no details for the reminder"
expect_exit 0 "A: --sync-account" on a --sync-account "$cal"
wrong=""
seen=$(other occurrences "$cal" "Water the plants") || fail "python3-caldav could not read the event"
[ "$seen" = "20270301T080000 20270303T080000 20270307T080000 20270309T080000 20270311T080000" ] \
  || wrong+=$'\n'"the other client's starts of the rule made here: $seen"

cat >"$WORK/event.ics" <<'EVENT'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Another client//EN
BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:swimming-2w@other.example
DTSTAMP:20270101T120000Z
DTSTART;TZID=Europe/Berlin:20270104T070000
DTEND;TZID=Europe/Berlin:20270104T080000
RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH
EXDATE;TZID=Europe/Berlin:20270118T070000
SUMMARY:Swimming
END:VEVENT
END:VCALENDAR
EVENT
other put "$cal" "$WORK/event.ics" || fail "python3-caldav could not store the event"
expect_exit 0 "A: --sync" on a --sync
id=$(db_on a "select ID from tblReminders where Reminder = 'Swimming'")
row=$(db_on a "select [Option], StartDate, StartTime, Weekdays from tblReminders where ID = '$id'")
details=$(db_on a "select [Rule], Skipped from tblReminderDetails where ReminderID = '$id'")
[ "$row" = "3|2027-01-04 00:00:00|1899-12-30 07:00:00|Mon,Thu" ] \
  || wrong+=$'\n'"the reminder made there, here: '$row'"
[ "$details" = "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH|2027-01-18" ] || wrong+=$'\n'"its details here: '$details'"
other show "$cal" swimming-2w@other.example >"$WORK/before.ics" || fail "the event is gone from the server"
expect_exit 0 "A: --sync again" on a --sync
other show "$cal" swimming-2w@other.example >"$WORK/after.ics" || fail "the event is gone from the server"
cmp -s "$WORK/before.ics" "$WORK/after.ics" || wrong+=$'\n'"the event made there was written over: $(diff "$WORK/before.ics" "$WORK/after.ics")"
[ -z "$wrong" ] || fail "rules with the other client:$wrong"
pass "a rule with an end and a skipped date reads the same there; every 2 weeks with a skipped date arrives here whole"
