#!/usr/bin/env bash
# A reminder with a sound of its own rings with it, swelling over 10 s: the level on the test
# sink rises second by second. The main window's sound is silence, so what is heard can only be
# the reminder's own.
. "$(dirname "$0")/lib.sh"
[ -n "${VANTREL_START_SOUND_SERVER:-}" ] || { echo "SKIP: needs the session's sound server"; exit 77; }
make_program_folder
sox -n -r 44100 -c 1 -b 16 "$WORK/tone.wav" synth 2 sine 440 vol 0.8 || fail "no tone"
sox -n -r 44100 -c 1 -b 16 "$WORK/silence.wav" trim 0 2 || fail "no silence"
"$SEED" "$WORK/program" at 8 "Swell: own sound" "" "$WORK/tone.wav" 10 >/dev/null || fail "seeding"
settings Alarm "$WORK/silence.wav"
# From before the alarm: a new recorder takes a moment to get its first samples.
timeout 26 parec -d "${VANTREL_TEST_SINK:-vantrel_sink}.monitor" --rate=44100 --channels=1 --format=s16le \
  --raw >"$WORK/swell.raw" 2>/dev/null &
recorder=$!
start_app
wait_window '^ Reminder$' 20 >/dev/null || fail "alert never came"
wait "$recorder"

# The RMS level of each second from the first sound on, 12 of them.
levels=$(python3 - "$WORK/swell.raw" <<'PY'
import array, math, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
rate, window = 44100, 4410
def rms(part): return math.sqrt(sum(s * s for s in part) / max(1, len(part))) / 32768
onset = next((i for i in range(0, len(samples) - window, window) if rms(samples[i:i + window]) > 0.005), None)
if onset is None: sys.exit("no sound at all")
print(" ".join("%.4f" % rms(samples[onset + k * rate:onset + (k + 1) * rate]) for k in range(12)))
PY
) || fail "nothing heard: $levels"
read -ra level <<<"$levels"
# Rising every second of the swell (a little allowance for the second it starts in), to several
# times the first.
for k in $(seq 2 9); do
  louder_than "${level[$k]}" "$(awk -v a="${level[$((k - 1))]}" 'BEGIN { print a * 1.05 }')" ||
    fail "level not rising at second $k: $levels"
done
louder_than "${level[9]}" "$(awk -v a="${level[1]}" 'BEGIN { print a * 4 }')" || fail "swell too flat: $levels"
pass "own sound swells: $levels"
