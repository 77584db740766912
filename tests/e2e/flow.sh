#!/usr/bin/env bash
# ctest-timeout: 900
# The whole game as a new player meets it: the loading bar, the title, arcade at difficulty 1
# chosen with the mouse, a block dragged, Escape and the pause page, resume, Escape again and
# quit to the title, then a game at difficulty 3 left alone until it is lost and the title comes
# back. 50 ms of game time a frame. Screens land in build/screens/flow_*.png.
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-flow.XXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$run"' EXIT
mkdir -p "$run/home" "$run/inst" "$run/shots" "$build/screens"
rm -f "$build"/screens/flow_*.png
ln -s "$build/zandor" "$run/inst/zandor"
[ -f "$build/Zandor.lmo" ] && ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
printf '#WINDOWED\n' > "$run/inst/Config.txt"
# A returning player: with a profile on disk the game starts at the title, not the welcome page.
players="$run/home/.local/share/Taglum Games/Zandor/Players"
mkdir -p "$players" && printf 'VER 1 PUB 1 NAM ""80 108 97 121 101 114 " END\n' > "$players/Player.Plr"
cat > "$run/script.txt" <<'SCRIPT'
wait 30
screenshot flow_1_title
move 0.35 0.515
wait 3
click left
wait 40
screenshot flow_2_play
move 0.43 0.66
wait 2
press left
wait 2
move 0.47 0.66
wait 2
move 0.52 0.66
wait 4
release left
wait 10
key Escape
wait 15
screenshot flow_3_pause
move 0.5 0.365
wait 2
click left
wait 15
screenshot flow_4_resumed
key Escape
wait 15
move 0.5 0.745
wait 2
click left
wait 30
screenshot flow_5_title_again
move 0.65 0.515
wait 2
click left
wait 40
screenshot flow_6_hard
wait 1800
screenshot flow_7_after_loss
quit
SCRIPT

rc=0
(cd "$run/inst" && env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
    ZANDOR_SCRIPT="$run/script.txt" ZANDOR_FIXED_STEP_MS=50 ZANDOR_SHOT_DIR="$run/shots" \
    timeout 880 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$run/stdout" 2>&1) || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "zandor did not end cleanly (exit $rc):"; cat "$run/stdout"; exit 1
fi
log="$run/home/.local/share/Taglum Games/Zandor/Log.txt"
[ -f "$log" ] || { echo "no Log.txt"; cat "$run/stdout"; exit 1; }
cp "$run"/shots/flow_*.png "$build/screens/" 2>/dev/null || true

PYTHONPATH="$here" python3 - "$run/shots" "$log" <<'PY' || { echo "--- stdout:"; cat "$run/stdout"; exit 1; }
import os, re, sys
from pngread import read_png

shots, log = sys.argv[1], open(sys.argv[2], encoding='utf-8', errors='replace').read()

def stats(name):
    """Mean brightness, block-coloured samples (little blue) and samples of the title's gold name
    in the top quarter."""
    w, h, pixel = read_png(os.path.join(shots, name + '.png'))
    total = n = blocks = gold = 0
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            r, g, b = pixel(x, y)
            total += r + g + b
            n += 1
            hi, lo = max(r, g, b), min(r, g, b)
            if hi > 110 and hi - lo > 80 and b < hi * 0.6:
                blocks += 1
            if r > 180 and g > 150 and r - b > 90 and y < h * 0.25:
                gold += 1
    return total / (3.0 * n), blocks, gold

s = {name: stats(name) for name in ['flow_1_title', 'flow_2_play', 'flow_3_pause', 'flow_4_resumed',
                                    'flow_5_title_again', 'flow_6_hard', 'flow_7_after_loss']}
for name, (mean, blocks, gold) in sorted(s.items()):
    print('%-20s mean %5.1f  block samples %5d  gold title samples %4d' % (name, mean, blocks, gold))

def need(cond, why):
    if not cond:
        sys.exit(why)

# The mode changes in order: title, play, title again, play, and the title after the loss.
modes = re.findall(r'GameMode = (\d+)', log)
print('modes:', ' '.join(modes))
need(modes[:2] == ['2', '3'], 'the game did not start at the title and go to play: %s' % modes)
need(modes.count('3') >= 2 and modes[-1] == '2', 'expected two games and the title at the end: %s' % modes)
need('Board lost' in log, 'the game at difficulty 3 was never lost')
need(s['flow_1_title'][2] > 20, 'the title shows no game name')
need(s['flow_2_play'][1] > 300, 'no blocks in play')
need(s['flow_3_pause'][0] < s['flow_4_resumed'][0] * 0.9, 'the pause did not darken the board')
need(s['flow_5_title_again'][2] > 20, 'quit did not lead to the title')
need(s['flow_6_hard'][2] == 0 and s['flow_6_hard'][1] > 300, 'the second game did not start')
need(s['flow_7_after_loss'][2] > 20, 'the lost game did not end at the title')
PY
echo "flow e2e: ok"
