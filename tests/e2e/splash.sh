#!/usr/bin/env bash
# ctest-timeout: 300
# The start-up splash on the real game (#SPLASH(1): scripted runs skip it otherwise): the engine
# card, a click that ends it, the maker's logo assembling from its pieces, the title card, a
# click that ends that, then the title. A second run ends the maker page with a click and is
# closed during the title card: it must shut down cleanly without entering any mode. 10 ms a
# frame; screens land in build/screens/splash_*.png.
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-splash.XXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$run"' EXIT
mkdir -p "$run/inst" "$run/shots" "$build/screens"
rm -f "$build"/screens/splash_*.png
ln -s "$build/zandor" "$run/inst/zandor"
ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
printf '#WINDOWED\n#SPLASH(1)\n' > "$run/inst/Config.txt"

play() {   # $1: home, $2: script text, $3: the exit status wanted
  local home=$1 rc=0
  mkdir -p "$home"
  # A returning player: with a profile on disk the game starts at the title.
  local players="$home/.local/share/Taglum Games/Zandor/Players"
  mkdir -p "$players" && printf 'VER 1 PUB 1 NAM ""80 108 97 121 101 114 " END\n' > "$players/Player.Plr"
  printf '%b' "$2" > "$home/script.txt"
  (cd "$run/inst" && env HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_SCRIPT="$home/script.txt" ZANDOR_FIXED_STEP_MS=10 ZANDOR_SHOT_DIR="$run/shots" \
      timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$home/stdout" 2>&1) || rc=$?
  if [ "$rc" -ne "$3" ]; then
    echo "zandor exited with $rc, not $3:"; cat "$home/stdout"; exit 1
  fi
}

# Black for half a second, the engine card from frame ~52: clicked away at 300. The maker page
# starts on the next frame; its moments 0.15 s, 1.15 s and 3.3 s; it ends by itself at 5 s and
# the title card follows, clicked away half-way; then the loading bar and the title.
play "$run/home1" 'wait 300\nscreenshot splash_1_pre\nclick left\nwait 16\nscreenshot splash_2_maker_015\nwait 100\nscreenshot splash_3_maker_115\nwait 215\nscreenshot splash_4_logo\nwait 450\nscreenshot splash_5_post\nclick left\nwait 60\nscreenshot splash_6_title\nquit\n' 0
# A click one second into the maker page ends it at once: the title card follows. The window is
# closed during that card: start-up is abandoned (exit status 1, as when it is closed during the
# loading bar) through the normal shutdown.
play "$run/home2" 'wait 300\nclick left\nwait 100\nclick left\nwait 60\nscreenshot splash_7_after_click\nwait 20\nquit\n' 1
cp "$run"/shots/splash_*.png "$build/screens/" 2>/dev/null || true

log1="$run/home1/.local/share/Taglum Games/Zandor/Log.txt"
log2="$run/home2/.local/share/Taglum Games/Zandor/Log.txt"
PYTHONPATH="$here" python3 - "$run/shots" "$log1" "$log2" <<'PY' || { echo "--- stdout:"; cat "$run/home1/stdout"; exit 1; }
import os, sys
from pngread import read_png

shots = sys.argv[1]
log1 = open(sys.argv[2], encoding='utf-8', errors='replace').read()
log2 = open(sys.argv[3], encoding='utf-8', errors='replace').read()

def stats(name):
    """Mean brightness, gold samples (the logo's and titles' letters), light samples (the engine
    card's name), block-coloured samples and warm samples (the logo's pieces, however faint)."""
    w, h, pixel = read_png(os.path.join(shots, name + '.png'))
    total = n = gold = light = blocks = warm = 0
    for y in range(0, h, 3):
        for x in range(0, w, 3):
            r, g, b = pixel(x, y)
            total += r + g + b
            n += 1
            if r > 170 and g > 100 and r - b > 90:
                gold += 1
            if min(r, g, b) > 180:
                light += 1
            hi, lo = max(r, g, b), min(r, g, b)
            if hi > 110 and hi - lo > 80 and (g > r or b > r):
                blocks += 1
            if r > 50 and r - b > 25:
                warm += 1
    return total / (3.0 * n), gold, light, blocks, warm

names = ['splash_1_pre', 'splash_2_maker_015', 'splash_3_maker_115', 'splash_4_logo', 'splash_5_post',
         'splash_6_title', 'splash_7_after_click']
s = {name: stats(name) for name in names}
for name in names:
    print('%-20s mean %5.1f  gold %5d  light %5d  blocks %5d  warm %5d' % ((name,) + s[name]))

def need(cond, why):
    if not cond:
        sys.exit(why)

need(s['splash_1_pre'][2] > 100 and s['splash_1_pre'][1] == 0, 'the engine card does not show')
need(s['splash_2_maker_015'][1] == 0 and 3 < s['splash_2_maker_015'][0] < 40,
     'the maker backdrop is not fading in alone')
need(s['splash_2_maker_015'][4] == 0 and 20 < s['splash_3_maker_115'][4] < s['splash_4_logo'][4],
     'the pieces do not come in through the backdrop')
need(s['splash_4_logo'][1] > 600, 'the maker logo is not there at 3.3 s')
need(s['splash_5_post'][1] > 600 and s['splash_5_post'][3] > 300, 'the title card does not show')
need('Loading Page : PAG_TAGLUMSPLASH' in log1, 'the maker page was never loaded')
need('Splash : TEX_PRESPLASH skipped' in log1 and 'Splash : TEX_POSTSPLASH skipped' in log1
     and 'PAG_TAGLUMSPLASH skipped' not in log1, 'the clicks did not end the pictures they fell on')
need('GameMode = 2' in log1, 'the title did not follow the splash')
need(s['splash_6_title'][1] > 20, 'the title does not show after the splash')
need('PAG_TAGLUMSPLASH skipped' in log2 and s['splash_7_after_click'][1] > 600 and s['splash_7_after_click'][3] > 300,
     'a click during the maker page did not lead to the title card')
need('GameMode' not in log2, 'closing the window during the splash did not stop start-up')
need('// Closing Log' in log2, 'closing the window during the splash did not shut down cleanly')
PY
echo "splash e2e: ok"
