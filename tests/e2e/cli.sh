#!/usr/bin/env bash
# The command line: without a display and without a running copy it works on the database;
# with the program running, the command is answered by it and its list and countdown follow.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/a11y.sh"
make_program_folder
cli() { (cd "$WORK/program" && env -u DISPLAY -u WAYLAND_DISPLAY ./vantrel "$@"); }

# Without a database, a store error: exit 2, one line, nothing on standard output.
cli --list >"$WORK/out" 2>"$WORK/err"; status=$?
[ $status -eq 2 ] && [ ! -s "$WORK/out" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] \
  || fail "missing database: exit $status, err '$(cat "$WORK/err")'"
[ -e "$WORK/program/dbReminders.mdb" ] && fail "a command made a database"
pass "missing database: exit 2, one line"

"$SEED" "$WORK/program" at 7200 "CLI: later" >/dev/null || fail "seeding"
for bad in "--bogus" "--add x" "--add x --at 25:00" "--list --at 09:00" "--add x --at 09:00 --daily --yearly" \
           "--remove abc" "--weekly Mon" "--add x --in 20x" "--add x --in 5m --at 09:00"; do
  # shellcheck disable=SC2086
  cli $bad >"$WORK/out" 2>"$WORK/err"; status=$?
  [ $status -eq 1 ] && [ ! -s "$WORK/out" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] \
    || fail "'$bad': exit $status, out '$(cat "$WORK/out")', err '$(cat "$WORK/err")'"
done
pass "bad arguments: exit 1 and one line on standard error"

id=$(cli --add "CLI: yearly" --at 07:15 --date 2027-02-28 --yearly) || fail "--add"
cli --list | grep -qxF "$id	yearly	2027-02-28	07:15		CLI: yearly" || fail "--list: $(cli --list)"
cli --export "$WORK/all.ics" && grep -q "RRULE:FREQ=YEARLY" "$WORK/all.ics" || fail "--export"
cli --remove "$id" && ! cli --list | grep -q "CLI: yearly" || fail "--remove"
before=$(date +%s)
soon=$(cli --add "CLI: soon" --in 1h30m) && tomorrow=$(cli --add "CLI: tomorrow" --at "tomorrow 09:00") || fail "--in, --at tomorrow"
at=$(date -d "$(cli --list | grep "^$soon	" | cut -f3,4 | tr '\t' ' ')" +%s)
[ $((at - before)) -ge 5400 ] && [ $((at - before)) -le 5462 ] || fail "--in 1h30m: $((at - before)) s from now"
cli --list | grep -qxF "$tomorrow	once	$(date -d tomorrow +%F)	09:00		CLI: tomorrow" || fail "--at tomorrow: $(cli --list)"
cli --remove "$soon" && cli --remove "$tomorrow" || fail "--remove"
pass "--in 1h30m is the whole minute at or after; --at \"tomorrow 09:00\" is tomorrow"
# Every 2 weeks on Monday and Thursday up to a Monday four weeks on, the first Thursday skipped,
# warned 15 minutes ahead; "CLI: later" rings first of the next five.
mon=$(date -d 'next monday' +%F)
day() { date -d "$mon +$1 days" +%F; }
thu=$(day 3)
rid=$(cli --add "CLI: swim" --at 07:00 --date "$mon" --every 2w --on mon,thu --until "$(day 28)" --skip "$thu" \
  --warn 15m) || fail "--add --every"
cli --list | grep -q "^$rid	Every 2 weeks" || fail "--list: $(cli --list)"
cli --list --json | python3 -c '
import json, sys
rows = json.load(sys.stdin)
r = next(r for r in rows if r["id"] == int(sys.argv[1]))
assert r["rule"] == "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=" + sys.argv[3].replace("-", ""), r
assert r["ruleText"] and r["skipped"] == [sys.argv[2]] and r["warnings"] == [900] and "sound" not in r, r
later = next(r for r in rows if r["message"] == "CLI: later")
assert set(later) == {"id", "repetition", "date", "time", "weekdays", "message"}, later
' "$rid" "$thu" "$(day 28)" || fail "--list --json"
[ "$(cli --next 5 | cut -f2,3)" = "$(cli --next | cut -f2,3)
$(day 0) 07:00:00	CLI: swim
$(day 14) 07:00:00	CLI: swim
$(day 17) 07:00:00	CLI: swim
$(day 28) 07:00:00	CLI: swim" ] || fail "--next 5: $(cli --next 5)"
cli --remove "$rid" || fail "--remove"
pass "--every 2w --on Mon,Thu --until --skip --warn: listed with its details, the next five in order"
cli --status >"$WORK/status"; status=$?
[ $status -eq 4 ] && grep -q "^Running: no: start Vantrel" "$WORK/status" || fail "--status alone: $(cat "$WORK/status")"
[ "$(cli --import - <"$WORK/all.ics")" = "1 reminder imported, 1 already there" ] || fail "--import -"
cli --import - --json <"$WORK/all.ics" | grep -qF '"outcome":"already there"' || fail "--import --json"
pass "add, list, export, remove and import without a display"

# A message with controls keeps its line and columns, and on a terminal nothing in it reaches the
# terminal as a control or a reordering.
cid=$(cli --add "$(printf 'CLI: \033[2J\a\tcut\nhere \u202eevil')" --at 07:00 --date 2030-01-01) || fail "--add controls"
line=$(cli --list | grep "^$cid	")
[ "$(cut -f6 <<<"$line")" = "CLI: \\u001b[2J\\u0007\\tcut\\nhere $(printf '\u202e')evil" ] || fail "--list piped: '$line'"
for options in "--list" "--list --json"; do
  (cd "$WORK/program" && env -u DISPLAY -u WAYLAND_DISPLAY script -qec "./vantrel $options" /dev/null) </dev/null >"$WORK/tty" \
    || fail "$options on a terminal"
  grep -qF 'here \u202eevil' "$WORK/tty" && ! LC_ALL=C grep -q $'[\033\a]\\|\xe2\x80\xae' "$WORK/tty" \
    || fail "$options on a terminal: $(cat -v "$WORK/tty")"
done
cli --remove "$cid" || fail "--remove controls"
pass "controls in a message: escaped in the list, and nothing raw on a terminal"

# The socket's place: in the session's runtime folder, named after the user and program folder.
socket="$XDG_RUNTIME_DIR/vantrel-$(printf '%s\0%s' "$(id -u)" "$(cd "$WORK/program" && pwd -P)" | sha1sum | cut -c1-16)"
# Whatever is left on the name neither stops the program nor lets a second copy start beside it.
: >"$socket"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app
wait_window '^Vantrel$' 15 >/dev/null || fail "main window never showed"
[ -S "$socket" ] || fail "no socket at $socket"
# A second copy would stay (and be ended by timeout, 124).
(cd "$WORK/program" && timeout 10 ./vantrel) || fail "a second start: exit $?"
app_running || fail "the first copy ended"
pass "a file on the socket's name is taken over; a second start leaves"
before=$(a11y 8 named 'Next alarm will play in ') || fail "no countdown"
[[ "$before" =~ in\ 0[12]: ]] || fail "countdown before reads '$before'"
# Two to three minutes ahead, whole minutes as --at takes them.
due=$(date -d '+3 min' '+%Y-%m-%d %H:%M')
new=$(cli --add "CLI: water the plants" --at "${due#* }" --date "${due% *}") || fail "--add to the running copy"
[[ "$new" =~ ^[0-9]+$ ]] || fail "--add answered '$new'"
a11y 5 named 'CLI: water the plants' >/dev/null || fail "the new reminder is not in the window's list"
wait_until 5 bash -c "\"$A11Y_PYTHON\" -W ignore \"$WORK/a11y.py\" $APP_PID named 'Next alarm will play in ' \
  | grep -q 'in 00:0[0-3]:'" || fail "countdown still reads '$(a11y 2 named 'Next alarm will play in ')'"
pass "the running copy lists the new reminder and counts down to it"
[ "$(cli --next | cut -f1)" = "$new" ] || fail "--next through the running copy: $(cli --next)"
pass "--next answered by the running copy"
cli --status >"$WORK/status"; status=$?
[ $status -eq 4 ] && grep -qx "Running: yes" "$WORK/status" && grep -qx "Heard: yes" "$WORK/status" \
  && grep -q "^Runs at login: no: tick" "$WORK/status" || fail "--status: exit $status, $(cat "$WORK/status")"
pass "--status through the running copy: heard, not at login, exit 4"

# A request handed over is checked as the command line checks it: a repetition out of range.
answer=$(python3 - "$socket" <<'EOF'
import base64, json, socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
request = {"action": 0, "message": "CLI: out of range", "time": "09:00", "date": "", "repetition": 9, "weekdays": ""}
s.sendall(b"command " + base64.b64encode(json.dumps(request).encode()) + b"\n")
answer = json.loads(base64.b64decode(s.makefile("rb").readline()))
print(answer["exit"], answer["error"])
EOF
) || fail "no answer over the socket"
[ "$answer" = "1 vantrel: give one of --daily, --weekly, --monthly, --yearly (see vantrel --help)" ] \
  && ! cli --list | grep -q "out of range" || fail "a repetition out of range: '$answer'"
pass "the running copy refuses a repetition out of range"

kill -STOP "$APP_PID"
cli --list >"$WORK/out" 2>"$WORK/err"; status=$?
kill -CONT "$APP_PID"
[ $status -eq 2 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "may still be carried out" "$WORK/err" \
  || fail "frozen copy: exit $status, '$(cat "$WORK/err")'"
pass "a running copy that does not answer: exit 2, $(cat "$WORK/err")"
app_running || fail "program ended"
