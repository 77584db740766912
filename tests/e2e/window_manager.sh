#!/usr/bin/env bash
# ctest-timeout: 300
# The window on Linux desktops. Under a real window manager (openbox, driven by wmctrl) the
# window can be maximised and made full screen, and both enter the game's full-screen mode:
# Settings.txt remembers it and the window covers the desktop. On a bare X server full screen
# covers the desktop too (nobody else would resize the window). Every run ends on SIGTERM with
# the normal shutdown.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in openbox wmctrl xdotool; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/setup-deps installs it)"; exit 1; }
done
run=$(mktemp -d /tmp/zandor-e2e-wm.XXXX)
trap 'rm -rf "$run"' EXIT
ln -s "$build/zandor" "$run/zandor"
ln -s "$build/Zandor.lmo" "$run/Zandor.lmo"

# One game in its own X server: $1 names the case, $2 is the Config.txt, $3 "wm" or "bare", $4
# the wmctrl state to ask for ("" for none). Prints the window's geometry once the game has
# settled, then ends the game with SIGTERM.
play() {
  local name=$1 config=$2 wm=$3 state=$4
  mkdir -p "$run/$name/home"
  printf '%b' "$config" > "$run/Config.txt"
  # An X server of its own: -displayfd picks a free display without the race xvfb-run -a has
  # when several tests start servers at once.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/$name/display" 2>"$run/$name/xvfb.log" &
  local xvfb=$!
  for _ in $(seq 1 300); do [ -s "$run/$name/display" ] && break; sleep 0.1; done
  local display=":$(head -n1 "$run/$name/display")"
  (cd "$run" && env DISPLAY="$display" HOME="$run/$name/home" XDG_DATA_HOME= XDG_CONFIG_HOME= \
    SDL_AUDIODRIVER=dummy timeout 200 bash -c '
    set -u
    wm=$1 state=$2 log=$3 settings=$4
    if [ "$wm" = wm ]; then
      # On a crowded machine the window manager now and then fails its first connection: a few tries.
      for _ in 1 2 3; do
        openbox --sm-disable >> "$HOME/openbox.log" 2>&1 &
        for _ in $(seq 1 200); do wmctrl -m >/dev/null 2>&1 && break 2; sleep 0.1; done
      done
      wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start:"; cat "$HOME/openbox.log"; exit 1; }
    fi
    ./zandor & game=$!
    for _ in $(seq 1 900); do grep -q "GameMode = 3" "$log" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    if [ -n "$state" ]; then
      # The window manager must have taken the window on before it is asked to change it.
      for _ in $(seq 1 300); do wmctrl -l 2>/dev/null | grep -q "Zan Dor" && break; sleep 0.1; done
      wmctrl -r "Zan Dor" -b "add,$state"
      for _ in $(seq 1 600); do grep -q "#WINDOWED(0)" "$settings" 2>/dev/null && break; sleep 0.1; done
      sleep 2
    fi
    xdotool search --name "Zan Dor" getwindowgeometry --shell | grep -E "^(X|Y|WIDTH|HEIGHT)=" | tr "\n" " "
    echo
    kill -TERM "$game"
    wait "$game"' _ "$wm" "$state" "$run/$name/home/.local/share/Taglum Games/Zandor/Log.txt" \
      "$run/$name/home/.local/share/Taglum Games/Zandor/Settings.txt") > "$run/$name/out" 2>&1
  local rc=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  return $rc
}

fail=0
check() {   # name, wanted geometry, whether Settings.txt must say full screen
  local name=$1 want=$2 full=$3 rc=0
  local log="$run/$name/home/.local/share/Taglum Games/Zandor/Log.txt"
  local settings="$run/$name/home/.local/share/Taglum Games/Zandor/Settings.txt"
  local geometry
  geometry=$(grep -E "^X=" "$run/$name/out" | tail -n1 | sed 's/ *$//') || true
  [ "$geometry" = "$want" ] || { echo "$name: window at \"$geometry\", wanted \"$want\""; rc=1; }
  grep -qF "// Closing Log" "$log" 2>/dev/null || { echo "$name: no normal shutdown"; rc=1; }
  if [ "$full" = yes ]; then
    grep -qF "#WINDOWED(0)" "$settings" 2>/dev/null || { echo "$name: Settings.txt does not remember full screen"; rc=1; }
  fi
  if [ $rc -ne 0 ]; then
    echo "$name: X server on display :$(head -n1 "$run/$name/display" 2>/dev/null)"; cat "$run/$name/xvfb.log" "$run/$name/out"
    [ -f "$log" ] && grep -v "MTL_\|  - " "$log" | tail -n 20
    fail=1
  fi
}

play maximise '#WINDOWED\n#PLAYARCADE(1)\n' wm maximized_vert,maximized_horz || true
check maximise "X=0 Y=0 WIDTH=1280 HEIGHT=1024" yes
play fullscreen '#WINDOWED\n#PLAYARCADE(1)\n' wm fullscreen || true
check fullscreen "X=0 Y=0 WIDTH=1280 HEIGHT=1024" yes
play bare '#PLAYARCADE(1)\n' bare '' || true
check bare "X=0 Y=0 WIDTH=1280 HEIGHT=1024" no
[ $fail -eq 0 ] || exit 1
echo "window manager e2e: ok"
