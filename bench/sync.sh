#!/usr/bin/env bash
# Sync with a CalDAV server, 1000 reminders: the first sync that sends them all, a sync after 10
# were changed, and the first sync of another computer that receives them all. Against the
# session's Radicale on the loopback address (scripts/test-session.sh starts it), so the figures
# are the program's and one local server's, never the network's.
#   bench/sync.sh <build-folder> [runs]
set -uo pipefail
build=$1
runs=${2:-3}
bin=$build/bin
seed=$build/tests/bin/vantrel-seed
count=1000
changed=10
work=$(mktemp -d /tmp/vantrel-bench-sync.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== CalDAV sync with $count reminders (Radicale on 127.0.0.1), median of $runs runs, each on a"
echo "   new collection"
if [ -z "${VANTREL_CALDAV_URL:-}" ]; then
  echo "   (no CalDAV server in this session: radicale not installed?)"
  exit 0
fi

# A computer: a program folder with n reminders and settings of its own.
computer() {
  mkdir -p "$work/$1/config/Kestrum"
  cp "$bin/vantrel" "$work/$1/"
  "$seed" "$work/$1" random "$2" 1 >/dev/null
}

# Milliseconds the command takes on computer $1, or "-" when it fails (its line is kept).
timed() {
  local dir=$work/$1 t0 t1
  shift
  t0=$(date +%s%N)
  if ! (cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec timeout 600 env -u DISPLAY -u WAYLAND_DISPLAY ./vantrel "$@") \
    >/dev/null 2>>"$work/errors"; then
    echo -
    return
  fi
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

collection() {
  curl -s -o /dev/null -m 10 -X MKCOL "${VANTREL_CALDAV_URL}vantrel/"
  local url=${VANTREL_CALDAV_URL}vantrel/bench-$$-$1/
  [ "$(curl -s -o /dev/null -m 10 -w '%{http_code}' -X MKCALENDAR "$url")" = 201 ] && echo "$url"
}

median() { grep -v '^-$' | sort -n | awk '{v[NR] = $1} END {print NR ? (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : "-"}'; }

for run in $(seq "$runs"); do
  url=$(collection "$run") || { echo "   (no collection could be made on the server)"; exit 0; }
  computer "a$run" "$count"
  computer "b$run" 0
  timed "a$run" --sync-account "$url" >>"$work/first"
  sqlite3 "$work/a$run/dbReminders.mdb" \
    "update tblReminders set Reminder = Reminder || ' (changed)' where ID in (select ID from tblReminders limit $changed)"
  timed "a$run" --sync >>"$work/again"
  # The account as --sync-account leaves it, so that the first sync here is a plain --sync.
  printf '[Vantrel]\nSyncCollection=%s\n' "$url" >"$work/b$run/config/Kestrum/Kestrum.ini"
  timed "b$run" --sync >>"$work/receive"
  (cd "$work/b$run" && XDG_CONFIG_HOME="$work/b$run/config" ./vantrel --list 2>/dev/null | wc -l) >>"$work/received"
done

row() { printf '| %-56s | %9s | %-22s |\n' "$@"; }
row sync "median ms" "each run (ms)"
printf '|%s|%s|%s|\n' "----------------------------------------------------------" "-----------" "------------------------"
row "first sync, $count reminders sent (--sync-account)" "$(median <"$work/first")" "$(tr '\n' ' ' <"$work/first")"
row "after $changed changed here (--sync)" "$(median <"$work/again")" "$(tr '\n' ' ' <"$work/again")"
row "first sync of another computer, $count received (--sync)" "$(median <"$work/receive")" \
  "$(tr '\n' ' ' <"$work/receive")"
echo "   reminders the other computer had after it: $(tr '\n' ' ' <"$work/received")"
[ -s "$work/errors" ] && sort -u "$work/errors" | head -n 5 | sed 's/^/   failed: /'
exit 0
