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
finish() {
  [ -n "$BUS_MONITOR" ] && kill "$BUS_MONITOR" 2>/dev/null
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

fail() { echo "FAIL: $*"; [ -f "$WORK/app.log" ] && sed 's/^/  app: /' "$WORK/app.log"; exit 1; }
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
