#!/usr/bin/env bash
# ctest-timeout: 900
# The options page on the real binary, under a real window manager (openbox): a window the window
# manager made full screen goes back to a window from the page; full screen and 1024 x 768 are
# switched live (the window's size checked from outside, the picture from the game's own
# screenshots); Done leads back to the title and Settings.txt keeps the last choice.
# Screens land in build/screens/options_*.png. $1: the build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
for tool in openbox wmctrl xdotool; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/setup-deps installs it)"; exit 1; }
done
run=$(mktemp -d /tmp/zandor-e2e-options.XXXX)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$run"; }
trap cleanup EXIT
mkdir -p "$run/home" "$run/inst" "$run/shots" "$build/screens"
rm -f "$build"/screens/options_*.png
ln -s "$build/zandor" "$run/inst/zandor"
ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
printf '#WINDOWED\n' > "$run/inst/Config.txt"
data="$run/home/.local/share/Taglum Games/Zandor"
# A returning player, so the game opens at the title.
mkdir -p "$data/Players" && printf 'VER 1 PUB 1 NAM ""80 108 97 121 101 114 " END\n' > "$data/Players/Player.Plr"

# Every screenshot is followed by a long wait, in which the watcher below measures the window.
# Places: Options on the title (0.615, 0.605); on the page the full-screen box (0.439, 0.375),
# 1024 x 768 (0.5, 0.45) and Done (0.5, 0.81).
cat > "$run/script.txt" <<'SCRIPT'
wait 60
screenshot options_1_title
wait 300
screenshot options_2_wm_full
wait 100
move 0.615 0.605
wait 3
click left
wait 20
screenshot options_3_page_full
wait 100
move 0.439 0.375
wait 3
click left
wait 60
screenshot options_4_window
wait 100
move 0.439 0.375
wait 3
click left
wait 60
screenshot options_5_full
wait 100
move 0.5 0.45
wait 3
click left
wait 60
screenshot options_6_full_1024
wait 100
move 0.439 0.375
wait 3
click left
wait 60
screenshot options_7_window_1024
wait 100
move 0.5 0.81
wait 3
click left
wait 30
screenshot options_8_title
wait 100
quit
SCRIPT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
xvfb=$!
for _ in $(seq 1 300); do [ -s "$run/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$run/display")"
for _ in 1 2 3; do
  openbox --sm-disable >> "$run/openbox.log" 2>&1 &
  for _ in $(seq 1 200); do wmctrl -m >/dev/null 2>&1 && break 2; sleep 0.1; done
done
wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start:"; cat "$run/openbox.log"; exit 1; }

(cd "$run/inst" && exec env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
    ZANDOR_SCRIPT="$run/script.txt" ZANDOR_FIXED_STEP_MS=20 ZANDOR_SHOT_DIR="$run/shots" \
    timeout 600 ./zandor) > "$run/stdout" 2>&1 &
game=$!

# The watcher: as each screenshot appears, the window's size is noted; after the title the window
# manager is asked to make the window full screen, as a player would from its menu or keys.
size() { xdotool search --name "Zan Dor" getwindowgeometry --shell 2>/dev/null |
         sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | tr '\n' 'x' | sed 's/x$//'; }
seen=""
while kill -0 "$game" 2>/dev/null; do
  for shot in "$run"/shots/*.png; do
    [ -e "$shot" ] || continue
    name=$(basename "$shot" .png)
    case " $seen " in *" $name "*) continue;; esac
    sleep 0.3
    echo "$name $(size)" >> "$run/sizes"
    seen="$seen $name"
    [ "$name" = options_1_title ] && wmctrl -r "Zan Dor" -b add,fullscreen
  done
  sleep 0.1
done
rc=0
wait "$game" || rc=$?
cp "$run"/shots/options_*.png "$build/screens/" 2>/dev/null || true
log="$data/Log.txt"
if [ "$rc" -ne 0 ]; then echo "zandor did not end cleanly (exit $rc):"; cat "$run/stdout"; tail -n 30 "$log" 2>/dev/null; exit 1; fi
echo "window sizes:"; cat "$run/sizes"

PYTHONPATH="$here" python3 - "$run/shots" "$run/sizes" "$data/Settings.txt" "$log" <<'PY' || { echo "--- log:"; grep -v "MTL_\|  - " "$log" | tail -n 40; exit 1; }
import os, sys
from pngread import read_png

shots, sizes_file, settings_file, log_file = sys.argv[1:5]
sizes = dict(line.split() for line in open(sizes_file) if len(line.split()) == 2)
settings = open(settings_file).read() if os.path.exists(settings_file) else ''
log = open(log_file, encoding='utf-8', errors='replace').read()
failed = []

def need(cond, why):
    if not cond:
        failed.append(why)

def picture(name):
    """The back buffer's size and its mean brightness, and the share of bright panel-border pixels."""
    w, h, pixel = read_png(os.path.join(shots, name + '.png'))
    total = n = 0
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            r, g, b = pixel(x, y)
            total += r + g + b
            n += 1
    return w, h, total / (3.0 * n)

want = [  # screenshot, window size, back-buffer size
    ('options_1_title', '800x600', (800, 600)),
    ('options_2_wm_full', '1280x1024', (800, 600)),
    ('options_3_page_full', '1280x1024', (800, 600)),
    ('options_4_window', '800x600', (800, 600)),
    ('options_5_full', '1280x1024', (800, 600)),
    ('options_6_full_1024', '1280x1024', (1024, 768)),
    ('options_7_window_1024', '1024x768', (1024, 768)),
    ('options_8_title', '1024x768', (1024, 768)),
]
for name, window, buffer in want:
    need(sizes.get(name) == window, '%s: the window is %s, wanted %s' % (name, sizes.get(name), window))
    if not os.path.exists(os.path.join(shots, name + '.png')):
        need(False, '%s: no screenshot' % name)
        continue
    w, h, mean = picture(name)
    print('%-24s window %-10s picture %dx%d mean %.1f' % (name, sizes.get(name), w, h, mean))
    need((w, h) == buffer, '%s: the picture is %dx%d, wanted %dx%d' % (name, w, h, buffer[0], buffer[1]))
    need(mean > 8, '%s: the picture is black' % name)
need('Loading Page : PAG_VIDEOSETUP' in log, 'the options page never loaded')
need(settings == '#WINDOWED(1)\n#WIDTH(1024)\n#HEIGHT(768)\n', 'Settings.txt is %r' % settings)
need('FATAL' not in log and 'Could not reset' not in log, 'a display reset failed')
if failed:
    sys.exit('\n'.join(failed))
PY
echo "options e2e: ok"
