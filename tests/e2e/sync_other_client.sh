#!/usr/bin/env bash
# Another client's event on a server of another make (Xandikos), renamed here: it comes back with
# only its SUMMARY changed, every other property, parameter and component as it was, still at
# 09:30 Europe/Berlin. And an occurrence that other client skips (an EXDATE) on a repeating
# reminder is skipped here too, and stays so on the server.
. "$(dirname "$0")/lib.sh"
need_xandikos
export TZ=UTC # away from the event's zone, so that a zone dropped shows in the time
other() { timeout 30 "$CALDAV_PYTHON" "$E2E_DIR/otherclient.py" "$@"; }
make_computer a
cal=$(new_xandikos_collection other-client) || fail "no collection on Xandikos"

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
UID:team-meeting-4711@other.example
DTSTAMP:20270101T120000Z
DTSTART;TZID=Europe/Berlin:20270615T093000
DTEND;TZID=Europe/Berlin:20270615T104500
SUMMARY:Team meeting
LOCATION:Room 4\, second floor
DESCRIPTION:Agenda:\nbudget\, rooms
ATTENDEE;CN=Anna Berg;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT:mailto:anna@other.example
ATTENDEE;CN=Ben;RSVP=TRUE:mailto:ben@other.example
CATEGORIES:Work
X-OTHER-CLIENT-COLOUR;X-SHADE=dark:teal
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-PT15M
DESCRIPTION:Leave for room 4
X-OTHER-CLIENT-SNOOZE:5
END:VALARM
END:VEVENT
END:VCALENDAR
EVENT
other put "$cal" "$WORK/event.ics" || fail "python3-caldav could not store the event"
other show "$cal" team-meeting-4711@other.example >"$WORK/before.ics" || fail "python3-caldav could not read it"
expect_exit 0 "A: --sync-account" on a --sync-account "$cal"
[ "$(on a --list | cut -f6)" = "Team meeting" ] || fail "A did not get the event: $(on a --list)"
db_on a "update tblReminders set Reminder = 'Team meeting, moved to room 5'"
expect_exit 0 "A: --sync after the rename" on a --sync
other show "$cal" team-meeting-4711@other.example >"$WORK/after.ics" || fail "the event is gone from the server"
# Both halves run, each fault named, before the scenario fails.
wrong=""
if other compare "$WORK/before.ics" "$WORK/after.ics" "Team meeting, moved to room 5" >"$WORK/diff"; then
  pass "renamed here, the other client's event keeps every other property, still 09:30 Europe/Berlin"
else
  wrong+=$'\n'"the renamed event as python3-caldav reads it back:"$'\n'"$(sed 's/^/  /' "$WORK/diff")"
  wrong+=$'\n'"  now on the server:"$'\n'"$(sed 's/^/    /' "$WORK/after.ics")"
fi

on a --add "Water the plants" --at 08:00 --date 2027-03-01 --daily >/dev/null || fail "--add on A"
expect_exit 0 "A: --sync" on a --sync
uid=$(other exdate "$cal" "Water the plants" 20270303) || fail "python3-caldav could not skip an occurrence"
on a --sync >"$WORK/round.log" 2>&1
if [ "$(on a --list | awk -F'\t' '$6 == "Water the plants"' | wc -l)" -ne 1 ]; then
  wrong+=$'\n'"the reminder with a skipped occurrence is not here once: $(on a --list | paste -sd '|')"
  wrong+=$'\n'"  the round said: $(paste -sd ' ' "$WORK/round.log")"
else
  on a --sync >"$WORK/round.log" 2>&1
  other show "$cal" "$uid" | grep -q '^EXDATE.*:20270303' \
    || wrong+=$'\n'"the skipped occurrence is gone from the server: $(other show "$cal" "$uid")"
  [ "$(db_on a "select Skipped from tblReminderDetails")" = 2027-03-03 ] \
    || wrong+=$'\n'"the skipped occurrence is not skipped here: $(db_on a "select * from tblReminderDetails")"
fi
[ -z "$wrong" ] || fail "with the other client:$wrong"
pass "an occurrence skipped by the other client: skipped here too, and on the server ($(paste -sd ' ' "$WORK/round.log"))"
