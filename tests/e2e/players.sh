#!/usr/bin/env bash
# ctest-timeout: 300
# Player profiles on the real binary: a first run opens the welcome page, a typed name (with an
# accent and a space) becomes the first player, saved in the Players folder and named in the
# registry; the next start picks the same player without asking again.
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-players.XXXX)
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/home" "$run/inst"
ln -s "$build/zandor" "$run/inst/zandor"
[ -f "$build/Zandor.lmo" ] && ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
printf '#WINDOWED\n' > "$run/inst/Config.txt"
data="$run/home/.local/share/Taglum Games/Zandor"
game() {
  ( cd "$run/inst" && env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_SCRIPT="$run/script.txt" ZANDOR_FIXED_STEP_MS=10 \
      timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$run/stdout" 2>&1 ) || {
    echo "zandor failed:"; cat "$run/stdout"; cat "$data/Log.txt" 2>/dev/null; exit 1; }
}
# First run: clear the suggested login name, type a new one, press Enter.
# The field reads one key and one character a frame, so every step gets a frame of its own; a
# typed character comes with the key that made it, as on a keyboard (a key held with it).
{ echo "wait 150"; for i in $(seq 1 32); do echo "key Backspace"; echo "wait 1"; done
  for c in "  " "  " Z o ë "  " "  " T e s t; do echo "keydown Space"; echo "type $c"; echo "keyup Space"; echo "wait 1"; done
  echo "wait 5"; echo "screenshot welcome"; echo "key Enter"; echo "wait 20"; echo "quit"; } > "$run/script.txt"
game
log="$data/Log.txt"
grep -qF 'PLAYER_LoadAll : 0 players, current ""' "$log" || { echo "first run found players"; cat "$log"; exit 1; }
[ -f "$data/Players/Zoë Test.Plr" ] || { echo "no player file"; ls -la "$data" "$data/Players" || true; cat "$log"; exit 1; }
if grep -q "NAM" "$data/Players/Zoë Test.Plr"; then echo "player file not scrambled"; exit 1; fi
ls "$data/Players" | grep -q '\.tmp$' && { echo "a temporary file was left"; exit 1; }
# Second run: the same player is current, no welcome page.
printf 'wait 60\nquit\n' > "$run/script.txt"
game
grep -qF 'PLAYER_LoadAll : 1 players, current "Zoë Test"' "$log" || { echo "second run lost the player"; cat "$log"; exit 1; }
echo "players e2e: ok"
