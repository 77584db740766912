#!/usr/bin/env bash
# ctest-timeout: 600
# Replays: a short arcade game driven by a script is recorded (ZANDOR_RECORD); the recording,
# played back through ZANDOR_SCRIPT in a fresh home with the same fixed 10 ms frames, must end
# with the same score and the very same final screen (byte for byte).
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-replay.XXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$run"' EXIT
mkdir -p "$run/inst" "$run/home1" "$run/home2" "$run/shots1" "$run/shots2"
ln -s "$build/zandor" "$run/inst/zandor"
[ -f "$build/Zandor.lmo" ] && ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
printf '#WINDOWED\n#PLAYARCADE(1)\n' > "$run/inst/Config.txt"
# Two drags, a turn of the camera, and play going on long enough for new blocks to drop.
cat > "$run/script.txt" <<'SCRIPT'
wait 120
move 0.641 0.717
wait 3
press left
wait 3
move 0.60 0.717
wait 3
move 0.57 0.717
wait 3
release left
wait 30
move 0.5 0.6
wait 3
press left
wait 3
move 0.45 0.6
wait 3
release left
keydown Right
wait 20
keyup Right
wait 200
screenshot final
quit
SCRIPT

play() {   # $1: home, $2: shots, then environment settings
  local home=$1 shots=$2 rc=0
  shift 2
  (cd "$run/inst" && env HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_FIXED_STEP_MS=10 ZANDOR_SHOT_DIR="$shots" "$@" \
      timeout 270 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$shots/stdout" 2>&1) || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "zandor did not end cleanly (exit $rc):"; cat "$shots/stdout"; exit 1
  fi
}
play "$run/home1" "$run/shots1" ZANDOR_SCRIPT="$run/script.txt" ZANDOR_RECORD="$run/recording.txt"
play "$run/home2" "$run/shots2" ZANDOR_SCRIPT="$run/recording.txt"

log1="$run/home1/.local/share/Taglum Games/Zandor/Log.txt"
log2="$run/home2/.local/share/Taglum Games/Zandor/Log.txt"
grep -q '^seed [0-9]' "$run/recording.txt" || { echo "the recording has no seed:"; cat "$run/recording.txt"; exit 1; }
presses=$(grep -c '^post ' "$run/recording.txt" || true)
[ "$presses" -ge 6 ] || { echo "the recording holds $presses messages:"; cat "$run/recording.txt"; exit 1; }
score1=$(grep -o 'Score at exit : [0-9-]*' "$log1" || true)
score2=$(grep -o 'Score at exit : [0-9-]*' "$log2" || true)
[ -n "$score1" ] || { echo "the recorded game did not end in play:"; cat "$log1"; exit 1; }
[ "$score1" = "$score2" ] || { echo "recorded: $score1, replayed: ${score2:-none}"; exit 1; }
for f in "$run/shots1/final.png" "$run/shots2/final.png"; do
  [ -f "$f" ] || { echo "no final screen $f"; cat "$run/shots1/stdout" "$run/shots2/stdout"; exit 1; }
done
if ! cmp -s "$run/shots1/final.png" "$run/shots2/final.png"; then
  mkdir -p "$build/screens"
  cp "$run/shots1/final.png" "$build/screens/replay_recorded.png"
  cp "$run/shots2/final.png" "$build/screens/replay_replayed.png"
  echo "the replay's final screen differs (build/screens/replay_*.png)"; exit 1
fi
echo "replay e2e: ok ($score1, $presses messages, same final screen)"
