# Shared steps of the end-to-end tests: a program folder of our own, the real binary started
# in it, and ways to find its windows and hear its sound. Sourced by each scenario.
#   $1 vantrel binary   $2 vantrel-seed tool   $3 alarm.wav
set -uo pipefail

VANTREL=$1
SEED=$2
ALARM_WAV=$3

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs a display and xdotool (run through scripts/run-tests.sh)"
  exit 77
fi

WORK=$(mktemp -d /tmp/vantrel-e2e.XXXXXX)
APP_PID=""
BUS_MONITOR=""
CALDAV_STOPPED=""
finish() {
  [ -n "$BUS_MONITOR" ] && kill "$BUS_MONITOR" 2>/dev/null
  # Calendar servers of the scenario's own go; the session's, if stopped, is back for the next one.
  for pidfile in "$WORK"/caldav-*/pid; do [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null; done
  [ -n "$CALDAV_STOPPED" ] && "$VANTREL_START_CALDAV" >/dev/null 2>&1
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    # A program left frozen by a scenario only takes its TERM once it runs again.
    kill -CONT "$APP_PID" 2>/dev/null
    kill "$APP_PID" 2>/dev/null
    for _ in $(seq 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap finish EXIT
trap 'exit 143' TERM INT

fail() {
  echo "FAIL: $*"
  [ -f "$WORK/app.log" ] && sed 's/^/  app: /' "$WORK/app.log"
  # What the calendar servers last heard, for a sync scenario.
  if [ -n "${CALDAV_USED:-}" ]; then
    for log in "$VANTREL_CALDAV_HOME/log" "$WORK"/caldav-*/log; do
      [ -f "$log" ] && tail -n 12 "$log" | sed "s|^|  $(basename "$(dirname "$log")"): |"
    done
  fi
  exit 1
}
pass() { echo "ok: $*"; }

# A program folder holding the binary and the default sound, with settings of its own.
make_program_folder() {
  mkdir -p "$WORK/program" "$WORK/config"
  cp "$VANTREL" "$(dirname "$VANTREL")/vantrel-sound.so" "$ALARM_WAV" "$WORK/program/"
  export XDG_CONFIG_HOME="$WORK/config"
}

# Records what the program sends the desktop's notification server in $WORK/bus.log; $1 keeps
# one method ("Notify") only.
watch_notifications() {
  dbus-monitor "interface='org.freedesktop.Notifications'${1:+,member='$1'}" >"$WORK/bus.log" 2>&1 &
  BUS_MONITOR=$!
}

settings() { # key value ...
  mkdir -p "$XDG_CONFIG_HOME/Kestrum"
  { echo "[Vantrel]"; while [ $# -gt 1 ]; do echo "$1=$2"; shift 2; done; } >"$XDG_CONFIG_HOME/Kestrum/Kestrum.ini"
}

start_app() {
  (cd "$WORK/program" && exec ./vantrel) >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }

# The program's visible windows whose name matches the regular expression $1. The tray icon
# is a small window of its own (named like the program); $2 "icon" picks it, else it is left out.
windows_named() {
  local id w info
  # Mapped state is read with xwininfo: xdotool's own test misses windows embedded in a tray.
  # The tray icon carries its name only as _NET_WM_NAME, which xdotool does not search: find
  # it by the program's window class instead.
  local by=(--name "$1")
  [ "${2:-}" = icon ] && by=(--class vantrel)
  for id in $(xdotool search --all --pid "$APP_PID" "${by[@]}" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'IsViewable' <<<"$info" || continue
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    if [ "${2:-}" = icon ]; then [ "$w" -lt 64 ] && echo "$id"; else [ "$w" -ge 64 ] && echo "$id"; fi
  done
}

# Waits up to $2 seconds for such a window; prints its id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -le $deadline ]; do
    id=$(windows_named "$1" "${3:-}" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

wait_window_gone() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -le $deadline ]; do
    [ -z "$(windows_named "$1")" ] && return 0
    sleep 0.2
  done
  return 1
}

# Is window $1 above window $2 in the window manager's stacking order (both managed)?
above() {
  local stack i=0 w top=-1 bottom=-1
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^.*# //; s/,/ /g')
  for w in $stack; do
    [ $((w)) -eq "$1" ] && top=$i
    [ $((w)) -eq "$2" ] && bottom=$i
    i=$((i + 1))
  done
  [ "$bottom" -ge 0 ] && [ "$top" -gt "$bottom" ]
}

# Clicks at a point given in the window's own pixels.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# RMS amplitude (0..1) of what the test sink plays over $1 seconds.
sink_level() {
  local raw="$WORK/sink.raw"
  timeout "$1" parec -d "${VANTREL_TEST_SINK:-vantrel_sink}.monitor" --rate=44100 --channels=1 \
    --format=s16le --raw >"$raw" 2>/dev/null
  [ -s "$raw" ] || { echo 0; return; }
  sox -t raw -r 44100 -e signed -b 16 -c 1 "$raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}

louder_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The sound server takes a moment to hand a new recorder its first samples: listen in
# one-second pieces, up to $1 of them, until one holds sound ("heard") or until a piece that
# really holds samples is silent ("silent"). Prints the verdict and the level.
listen() {
  local want=$1 tries=$2 level i bytes
  for i in $(seq "$tries"); do
    level=$(sink_level 1)
    bytes=$(stat -c %s "$WORK/sink.raw" 2>/dev/null || echo 0)
    if [ "$want" = heard ] && louder_than "$level" 0.01; then echo "heard $level"; return 0; fi
    if [ "$want" = silent ] && [ "$bytes" -gt 8820 ] && ! louder_than "$level" 0.002; then echo "silent $level"; return 0; fi
  done
  echo "not-$want $level"
  return 1
}

# --- Under a window manager -------------------------------------------------------------------

# Skips a scenario that needs a window manager and a tray host running.
# Installed but not answering is a fault of the session, and fails: a skip would pass unseen.
need_window_manager() {
  command -v openbox >/dev/null && command -v wmctrl >/dev/null || { echo "SKIP: no window manager"; exit 77; }
  command -v trayer >/dev/null || { echo "SKIP: no tray host"; exit 77; }
  have_window_manager || { echo "FAIL: the session's window manager does not answer"; window_manager_report; exit 1; }
}

# Whether the session's window manager answers, given up to 10 s to come up.
have_window_manager() { command -v wmctrl >/dev/null && wait_until 10 sh -c 'wmctrl -m >/dev/null 2>&1'; }

# Why there is no window manager: whether the session started one, whether it still runs, what
# it said, and what the root window holds.
window_manager_report() {
  echo "  display: ${DISPLAY:-none}"
  if [ -z "${VANTREL_WM_PID:-}" ]; then
    echo "  the session started no window manager (openbox not installed?)"
    return
  fi
  if kill -0 "$VANTREL_WM_PID" 2>/dev/null; then echo "  openbox runs (pid $VANTREL_WM_PID)"
  else echo "  openbox (pid $VANTREL_WM_PID) has ended"; fi
  echo "  root: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1 | head -n 1)"
  [ -f "${VANTREL_WM_LOG:-}" ] && tail -n 20 "$VANTREL_WM_LOG" | sed 's/^/  openbox: /'
}

# Runs the command until it succeeds, for up to $1 seconds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -le $deadline ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# Is the window one the window manager manages (what task bars and wmctrl -l list)?
listed() { wmctrl -l 2>/dev/null | awk '{print $1}' | grep -qix "$(printf '0x%08x' "$1")"; }

hidden_in_tray() { ! viewable "$1" && ! listed "$1"; }

# Is the window on screen with real content: many colours and far from black, never the blank
# of a window that is mapped but not painted?
painted() {
  local shot="$WORK/shot-$1.png" stats
  import -window "$1" "$shot" 2>/dev/null || return 1
  stats=$(convert "$shot" -format '%k %[fx:mean]' info: 2>/dev/null) || return 1
  awk -v s="$stats" 'BEGIN { split(s, v, " "); exit !(v[1] > 16 && v[2] > 0.2) }'
}

# Holds for every check over $1 seconds (polled), not just once.
holds_for() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -le $deadline ]; do
    "$@" || return 1
    sleep 0.2
  done
}

# --- Sync with a calendar server ---------------------------------------------------------------

# Skips a scenario without Radicale and curl. Installed but not serving is a fault of the
# session, and fails.
need_caldav() {
  if ! command -v radicale >/dev/null || ! command -v curl >/dev/null; then
    echo "SKIP: needs radicale and curl"
    exit 77
  fi
  if [ -z "${VANTREL_CALDAV_URL:-}" ] || ! caldav_up "$VANTREL_CALDAV_URL"; then
    echo "FAIL: the session's calendar server does not answer"
    exit 1
  fi
  CALDAV_USED=1
}

# Does a server answer at $1 (any HTTP status)?
caldav_up() { [ "$(curl -s -o /dev/null -m 5 -w '%{http_code}' "$1")" != 000 ]; }

caldav_stop() {
  kill "$(cat "$VANTREL_CALDAV_HOME/pid")" 2>/dev/null
  CALDAV_STOPPED=1
  wait_until 10 bash -c "! curl -s -o /dev/null -m 2 '$VANTREL_CALDAV_URL'" || fail "the calendar server does not stop"
}

caldav_start() {
  "$VANTREL_START_CALDAV" || fail "the calendar server does not start again"
  CALDAV_STOPPED=""
}

# A second server for this scenario alone that wants user $1 with password $2 (plain htpasswd);
# prints its address.
start_caldav_with_password() {
  local dir=$WORK/caldav-auth
  mkdir -p "$dir"
  printf '%s:%s\n' "$1" "$2" >"$dir/users"
  "$VANTREL_START_CALDAV" "$dir" --auth-type htpasswd --auth-htpasswd-filename "$dir/users" \
    --auth-htpasswd-encryption plain >&2 || return 1
  echo "http://127.0.0.1:$(cat "$dir/port")/"
}

# Makes a new calendar collection named after $1 and prints its URL. On the session's server by
# default; $2 another server's address, $3 and $4 the user and password it wants. A user's
# collections live under their name; without a user, under "vantrel".
new_collection() {
  local base=${2:-$VANTREL_CALDAV_URL} owner=${3:-vantrel} auth=() code
  [ -n "${3:-}" ] && auth=(--user "$3:$4")
  # The owner's folder: made here without a user, made by the server at a user's first request.
  curl -s -o /dev/null -m 10 "${auth[@]}" -X MKCOL "$base$owner/"
  code=$(curl -s -o /dev/null -m 10 -w '%{http_code}' "${auth[@]}" -X MKCALENDAR "$base$owner/$1-$$/")
  [ "$code" = 201 ] || { echo "MKCALENDAR $base$owner/$1-$$/: HTTP $code" >&2; return 1; }
  echo "$base$owner/$1-$$/"
}

# The events in collection $1 as the server holds them: per resource one line, the SUMMARY of each
# event in it (joined by " + " should there be several), sorted. $2 "user:password" if needed, $3
# "--digest" for a server that signs in with Digest.
server_events() {
  local auth=() body
  [ -n "${2:-}" ] && auth=(--user "$2" ${3:+"$3"})
  body=$(curl -sf -m 30 "${auth[@]}" -X REPORT -H 'Depth: 1' -H 'Content-Type: application/xml; charset=utf-8' \
    --data '<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><C:calendar-data/>
      </D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>' "$1") \
    || { echo "(no answer to REPORT $1)"; return 1; }
  python3 -c '
import re, sys, xml.etree.ElementTree as ET
def text(value):  # an iCalendar TEXT value unescaped
    return re.sub(r"\\(.)", lambda m: "\n" if m[1] in "nN" else m[1], value)
for data in ET.fromstring(sys.stdin.read()).iter("{urn:ietf:params:xml:ns:caldav}calendar-data"):
    lines = re.sub(r"\r?\n[ \t]", "", data.text or "")
    events = re.findall(r"BEGIN:VEVENT(.*?)END:VEVENT", lines, re.S)
    print(" + ".join(text((re.findall(r"^SUMMARY[^:]*:(.*?)\r?$", e, re.M) or ["?"])[0]) for e in events))
' <<<"$body" | sort
}

# A computer of its own named $1: a program folder with the program and an empty database, and a
# settings folder apart (two computers never share settings). `on NAME ...` runs a command there.
make_computer() {
  mkdir -p "$WORK/$1/program" "$WORK/$1/config"
  cp "$VANTREL" "$WORK/$1/program/"
  "$SEED" "$WORK/$1/program" random 0 >/dev/null || fail "no database for $1"
}

# The command line on computer $1, without a display; bounded, should a round hang.
on() {
  local dir=$WORK/$1
  shift
  (cd "$dir/program" && XDG_CONFIG_HOME="$dir/config" exec timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY ./vantrel "$@")
}

# Computer $1's reminders without their IDs (repetition, date, time, weekdays, message), sorted.
reminders_on() { on "$1" --list | cut -f2- | sort; }

# SQL on computer $1's database, as a user's other tool would change it.
db_on() { sqlite3 "$WORK/$1/program/dbReminders.mdb" "$2"; }

settings_file_of() { echo "$WORK/$1/config/Kestrum/Kestrum.ini"; }

# Runs "$@" expecting exit status $1 and one line on standard error (kept in $WORK/err); fails
# with $2 otherwise.
expect_exit() {
  local want=$1 what=$2 status
  shift 2
  "$@" >"$WORK/out" 2>"$WORK/err"
  status=$?
  if [ "$status" -ne "$want" ] || { [ "$want" -ne 0 ] && [ "$(wc -l <"$WORK/err")" -ne 1 ]; }; then
    fail "$what: exit $status (not $want), stderr '$(cat "$WORK/err")'"
  fi
}

# --- Other servers, another client, and faults between -------------------------------------------

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Skips a scenario without Xandikos or python3-caldav; installed but not serving fails. The
# client's Python is Debian's, should another python3 come first on the path.
need_xandikos() {
  local py
  for py in python3 /usr/bin/python3; do
    "$py" -c 'import caldav' 2>/dev/null && { CALDAV_PYTHON=$py; break; }
  done
  command -v xandikos >/dev/null && [ -n "${CALDAV_PYTHON:-}" ] || { echo "SKIP: needs xandikos and python3-caldav"; exit 77; }
  [ -n "${VANTREL_XANDIKOS_URL:-}" ] && caldav_up "$VANTREL_XANDIKOS_URL" \
    || { echo "FAIL: the session's Xandikos does not answer"; exit 1; }
  CALDAV_USED=1
}

# A new calendar collection on the session's Xandikos named after $1; prints its URL.
new_xandikos_collection() {
  local url="${VANTREL_XANDIKOS_URL}user/calendars/$1-$$/" code
  code=$(curl -s -o /dev/null -m 10 -w '%{http_code}' -X MKCALENDAR "$url")
  [ "$code" = 201 ] || { echo "MKCALENDAR $url: HTTP $code" >&2; return 1; }
  echo "$url"
}

# SabreDAV for this scenario alone, under PHP's own web server, with users and passwords ($1 $2,
# $3 $4, ...) in its SQLite file, a calendar each; its sign-in asks for Digest. Prints the address
# of the first user's calendar; another user's is the same with their name.
start_sabredav() {
  local dir=$WORK/caldav-sabredav port a1 first=$1
  mkdir -p "$dir"
  { cat "$E2E_DIR/sabredav/schema.sql"
    while [ $# -ge 2 ]; do
      a1=$(printf '%s' "$1:SabreDAV:$2" | md5sum | cut -d' ' -f1)
      echo "INSERT INTO users (username, digesta1) VALUES ('$1', '$a1');"
      echo "INSERT INTO principals (uri, displayname) VALUES ('principals/$1', '$1');"
      echo "INSERT INTO calendars (principaluri, displayname, uri, ctag, components)
            VALUES ('principals/$1', 'Reminders', 'reminders', 1, 'VEVENT,VTODO');"
      shift 2
    done
  } | sqlite3 "$dir/db.sqlite" || return 1
  # Its warnings go to the log, never into an answer.
  VANTREL_SABREDAV_DB="$dir/db.sqlite" php -d display_errors=stderr -S 127.0.0.1:0 "$E2E_DIR/sabredav/server.php" \
    >"$dir/log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do
    port=$(sed -n 's/.*Development Server (http:\/\/127\.0\.0\.1:\([0-9]*\)).*/\1/p' "$dir/log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "SabreDAV did not start" >&2; cat "$dir/log" >&2; return 1; }
  echo "http://127.0.0.1:$port/calendars/$first/reminders/"
}

# The fault proxy for this scenario alone in front of the server at $1; prints its address.
# proxy_rules sets what it does next (lines "ACTION COUNT METHOD [PATH-REGEX]", see faultproxy.py),
# proxy_hits counts the requests an action took so far.
PROXY_DIR=$WORK/caldav-proxy
start_faultproxy() {
  mkdir -p "$PROXY_DIR"
  : >"$PROXY_DIR/log"
  python3 "$E2E_DIR/faultproxy.py" "$1" "$PROXY_DIR/rules" "$PROXY_DIR/port" "$PROXY_DIR/log" >/dev/null 2>"$PROXY_DIR/err" &
  echo $! >"$PROXY_DIR/pid"
  wait_until 10 test -s "$PROXY_DIR/port" || { echo "the fault proxy did not start" >&2; cat "$PROXY_DIR/err" >&2; return 1; }
  echo "http://127.0.0.1:$(cat "$PROXY_DIR/port")/"
}
proxy_rules() {
  printf '%s\n' "$@" >"$PROXY_DIR/rules.new"
  mv "$PROXY_DIR/rules.new" "$PROXY_DIR/rules"
}
proxy_hits() { awk -v a="$1" '$3 == a' "$PROXY_DIR/log" | wc -l; }

# The program's pid under the shell $1 of an `on NAME ... &` (a few processes down).
program_under() {
  local pids=$1 next p
  for _ in 1 2 3 4 5; do
    next=""
    for p in $pids; do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = vantrel ] && { echo "$p"; return 0; }
      next+=" $(pgrep -P "$p")"
    done
    pids=$next
  done
  return 1
}
