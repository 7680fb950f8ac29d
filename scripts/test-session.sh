#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual X screen, openbox, a tray host, a
# notification server, a PulseAudio server whose only sink is a null sink (its monitor shows
# what was played), two CalDAV servers (Radicale, Xandikos) on the loopback address and an
# unlocked secret store (gnome-keyring).
# Everything it starts is stopped when the command ends.
#   scripts/test-session.sh <command> [args...]
set -uo pipefail

session=$(mktemp -d /tmp/vantrel-session.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}" $(cat "$session/tray.pid" "$session"/caldav*/pid "$session"/xandikos/pid 2>/dev/null); do
    kill "$pid" 2>/dev/null
  done
  [ -n "${PULSE_STARTED:-}" ] && pulseaudio --kill 2>/dev/null
  wait 2>/dev/null
  rm -rf "$session"
}
trap cleanup EXIT INT TERM

export XDG_RUNTIME_DIR="$session/run" HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# The server takes the first free display itself and names it once it listens: a number picked
# here could be taken by another session starting at the same moment, and this session would
# then run (and type) on that session's screen. Without -noreset it resets when its last client
# leaves (the check below), and drops whoever connects meanwhile: now and then the window manager.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
[ -s "$session/display" ] || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$session/display")"
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }

if command -v dbus-launch >/dev/null 2>&1; then
  eval "$(dbus-launch --sh-syntax)"
  pids+=("$DBUS_SESSION_BUS_PID")
fi

# A real window manager, as every user's desktop has: minimising, stacking and focus are its
# business, and faults that show only under one must show here.
# Its pid and log are for the scenarios' report when it does not answer.
if command -v openbox >/dev/null 2>&1; then
  export VANTREL_WM_LOG="$session/openbox.log"
  openbox --sm-disable >"$VANTREL_WM_LOG" 2>&1 &
  export VANTREL_WM_PID=$!
  pids+=($!)
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1 || echo "test-session: openbox does not answer on $DISPLAY after 10 s" >&2
fi

# The tray host's command and pid, for a scenario that stops it and starts it again late.
export VANTREL_START_TRAY="trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32"
export VANTREL_TRAY_PIDFILE="$session/tray.pid"
if command -v trayer >/dev/null 2>&1; then
  $VANTREL_START_TRAY >"$session/trayer.log" 2>&1 &
  echo $! >"$VANTREL_TRAY_PIDFILE"
fi

# The desktop's notification server. Its context menu runs a picker instead of dmenu, which
# chooses the action whose key the scenario has written to $VANTREL_NOTIFY_PICK (",stop]").
if command -v dunst >/dev/null 2>&1 && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  export VANTREL_NOTIFY_PICK="$session/notify-pick"
  cat >"$session/notify-picker" <<PICKER
#!/bin/sh
grep -m 1 -F "\$(cat "$VANTREL_NOTIFY_PICK" 2>/dev/null)"
PICKER
  chmod +x "$session/notify-picker"
  # Bottom left, away from the tray and from the middle of the screen where alerts open.
  printf '[global]\n    dmenu = %s\n    origin = bottom-left\n    offset = 10x10\n' "$session/notify-picker" \
    >"$session/dunstrc"
  dunst -config "$session/dunstrc" >"$session/dunst.log" 2>&1 &
  pids+=($!)
fi

if command -v pulseaudio >/dev/null 2>&1; then
  # A scenario that kills the server starts it again with the same script.
  export VANTREL_START_SOUND_SERVER="$session/start-sound-server"
  cat >"$VANTREL_START_SOUND_SERVER" <<'SERVER'
#!/usr/bin/env bash
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=vantrel_sink" \
  --load="module-always-sink" || exit 1
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink vantrel_sink >/dev/null 2>&1 || true
SERVER
  chmod +x "$VANTREL_START_SOUND_SERVER"
  "$VANTREL_START_SOUND_SERVER" >"$session/pulse.log" 2>&1 && PULSE_STARTED=1
  export VANTREL_TEST_SINK=vantrel_sink
  # Programs that bring settings folders of their own still find this server.
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
fi

if command -v gnome-keyring-daemon >/dev/null 2>&1 && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # The login keyring is made on the spot, unlocked with a password from standard input: nothing
  # may prompt. It must own the bus name before anyone asks, or the bus starts another that would.
  printf 'vantrel' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$session/keyring.log" 2>&1 &
  pids+=($!)
  secrets_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
  }
  for _ in $(seq 100); do secrets_owned && break; sleep 0.1; done
  if secrets_owned && printf x | timeout 10 secret-tool store --label=check vantrel-session check 2>/dev/null &&
    [ "$(timeout 10 secret-tool lookup vantrel-session check 2>/dev/null)" = x ]; then
    timeout 10 secret-tool clear vantrel-session check 2>/dev/null
  else
    echo "test-session: the secret store does not answer" >&2
    cat "$session/keyring.log" >&2
  fi
fi

if command -v radicale >/dev/null 2>&1; then
  # Scenarios stop the calendar server and start it again with this script; "$1", when given, is
  # a folder for a server of their own (its storage, log, pid and port), options for Radicale may
  # follow. The port is chosen by the system the first time and kept after, so clients find the
  # server again at the address they know.
  export VANTREL_START_CALDAV="$session/start-caldav"
  export VANTREL_CALDAV_HOME="$session/caldav"
  cat >"$VANTREL_START_CALDAV" <<'SERVER'
#!/usr/bin/env bash
set -uo pipefail
dir=${1:-$VANTREL_CALDAV_HOME}
shift $(($# > 0 ? 1 : 0))
mkdir -p "$dir/storage"
port=$(cat "$dir/port" 2>/dev/null || echo 0)
# No configuration file: Debian's own in /etc asks for another kind of authentication.
radicale --config "" --server-hosts "127.0.0.1:$port" --auth-type none --rights-type owner_only \
  --web-type none --storage-filesystem-folder "$dir/storage" --logging-level info "$@" >"$dir/log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -q 'Radicale server ready' "$dir/log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q 'Radicale server ready' "$dir/log"; then
  kill "$pid" 2>/dev/null
  echo "Radicale did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
# Only a server that runs is named: a failed start leaves the running one to be stopped.
echo "$pid" >"$dir/pid"
sed -n "s/.*Listening on '\[127\.0\.0\.1\]:\([0-9]*\)'.*/\1/p" "$dir/log" | head -n 1 >"$dir/port"
SERVER
  chmod +x "$VANTREL_START_CALDAV"
  if "$VANTREL_START_CALDAV"; then
    read -r port <"$VANTREL_CALDAV_HOME/port"
    export VANTREL_CALDAV_URL="http://127.0.0.1:$port/" VANTREL_CALDAV_STORAGE="$VANTREL_CALDAV_HOME/storage"
  fi
fi

if command -v xandikos >/dev/null 2>&1 && command -v ss >/dev/null 2>&1; then
  # A second server of another make, for what one server lets pass and another does not. It
  # cannot say which port the system gave it: its listening socket is found by its pid. Like
  # Radicale's, the port is kept for a start after a stop, and "$1" names a folder of its own.
  export VANTREL_START_XANDIKOS="$session/start-xandikos"
  export VANTREL_XANDIKOS_HOME="$session/xandikos"
  cat >"$VANTREL_START_XANDIKOS" <<'SERVER'
#!/usr/bin/env bash
set -uo pipefail
dir=${1:-$VANTREL_XANDIKOS_HOME}
mkdir -p "$dir"
port=$(cat "$dir/port" 2>/dev/null || echo 0)
# --defaults makes the user's calendar collection, /user/calendars/calendar/.
xandikos -d "$dir/storage" --defaults -l 127.0.0.1 -p "$port" >"$dir/log" 2>&1 &
pid=$!
port=""
for _ in $(seq 150); do
  port=$(ss -ltnpH 2>/dev/null | grep -F "pid=$pid," | sed -n 's/.* 127\.0\.0\.1:\([0-9]*\) .*/\1/p' | head -n 1)
  [ -n "$port" ] && curl -s -o /dev/null -m 2 "http://127.0.0.1:$port/" && break
  kill -0 "$pid" 2>/dev/null || break
  port=""
  sleep 0.1
done
if [ -z "$port" ]; then
  kill "$pid" 2>/dev/null
  echo "Xandikos did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
echo "$pid" >"$dir/pid"
echo "$port" >"$dir/port"
SERVER
  chmod +x "$VANTREL_START_XANDIKOS"
  if "$VANTREL_START_XANDIKOS"; then
    read -r port <"$VANTREL_XANDIKOS_HOME/port"
    export VANTREL_XANDIKOS_URL="http://127.0.0.1:$port/"
    export VANTREL_XANDIKOS_CALENDAR="${VANTREL_XANDIKOS_URL}user/calendars/calendar/"
  fi
fi

"$@"
