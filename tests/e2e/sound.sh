#!/usr/bin/env bash
# The real game plays its sound through SDL's disk audio driver under Xvfb, so the file holds
# exactly what it mixed. Three runs of the title screen: as shipped (the title music must sound,
# with no clipped sample), with #MUTE (the same run must be silent: the level follows the
# settings), and with #NOSOUND (no audio device is opened and the game still runs and quits
# cleanly). A fourth run plays arcade with a drag and a pause (the click), and must sound too.
# ctest-timeout: 450
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-sound.XXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$run"' EXIT

play() {   # name, Config.txt text, script text
  local dir="$run/$1"
  mkdir -p "$dir/home" "$dir/inst"
  ln -s "$build/zandor" "$dir/inst/zandor"
  ln -s "$build/Zandor.lmo" "$dir/inst/Zandor.lmo"
  printf '%b' "$2" > "$dir/inst/Config.txt"
  printf '%b' "$3" > "$dir/script.txt"
  local rc=0
  (cd "$dir/inst" && env HOME="$dir/home" XDG_DATA_HOME= XDG_CONFIG_HOME= \
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/out.raw" SDL_DISKAUDIODELAY=20 \
      ZANDOR_SCRIPT="$dir/script.txt" ZANDOR_FIXED_STEP_MS=10 \
      timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$dir/stdout" 2>&1) || rc=$?
  if [ "$rc" -ne 0 ]; then echo "zandor ($1) did not end cleanly (exit $rc):"; cat "$dir/stdout"; exit 1; fi
  cp "$dir/home/.local/share/Taglum Games/Zandor/Log.txt" "$dir/Log.txt"
}

title='wait 400\nquit\n'
play title '#WINDOWED\n' "$title"
play mute '#WINDOWED\n#MUTE\n' "$title"
play nosound '#WINDOWED\n#NOSOUND\n' "$title"
play arcade '#WINDOWED\n#PLAYARCADE(1)\n' \
  'wait 120\nmove 0.641 0.717\nwait 3\npress left\nwait 3\nmove 0.62 0.717\nwait 3\nmove 0.60 0.717\nwait 3\nmove 0.57 0.717\nwait 3\nrelease left\nwait 100\nkey Escape\nwait 50\nkey Escape\nwait 100\nquit\n'

fail=0
for r in title mute arcade; do
  grep -qF "SND : Initalising Sound Manager" "$run/$r/Log.txt" || { echo "$r: no sound manager"; fail=1; }
  grep -qF "SND : Destroy : Manager" "$run/$r/Log.txt" || { echo "$r: sound not shut down"; fail=1; }
  grep -qF "SND01" "$run/$r/Log.txt" && { echo "$r: the device did not open"; fail=1; }
done
grep -qF "SND : Creating Sound Manager" "$run/nosound/Log.txt" && { echo "nosound: a sound manager was made"; fail=1; }
[ -s "$run/nosound/out.raw" ] && { echo "nosound: audio was written"; fail=1; }
[ $fail -eq 0 ] || { cat "$run/title/Log.txt"; exit 1; }

python3 - "$run" <<'PY'
import array, math, sys
run = sys.argv[1]
def load(name):
    a = array.array('h')
    with open(f"{run}/{name}/out.raw", "rb") as f:
        a.frombytes(f.read())
    return a
def stats(a):
    rms = math.sqrt(sum(x * x for x in a) / max(1, len(a)))
    peak = max((abs(x) for x in a), default=0)
    clipped = sum(1 for x in a if x >= 32767 or x <= -32768)
    return rms, peak, clipped
bad = []
for name, want_sound in (("title", True), ("mute", False), ("arcade", True)):
    a = load(name)
    rms, peak, clipped = stats(a)
    print(f"{name}: {len(a) / 2 / 44100:.1f} s, RMS {rms:.0f}, peak {peak}, clipped {clipped}")
    if len(a) < 2 * 44100: bad.append(f"{name}: less than a second recorded")
    if clipped: bad.append(f"{name}: {clipped} clipped samples")
    if want_sound and rms < 300: bad.append(f"{name}: silent (RMS {rms:.0f})")
    if not want_sound and peak != 0: bad.append(f"{name}: sounds although muted (peak {peak})")
for b in bad: print(b)
sys.exit(1 if bad else 0)
PY
echo "sound e2e: ok"
