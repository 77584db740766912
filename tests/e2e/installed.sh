#!/usr/bin/env bash
# ctest-timeout: 180
# An installed copy of the game: `cmake --install` into a temporary prefix gives the layout a
# desktop expects, the desktop entry and the AppStream file validate, and the installed program,
# started from an unrelated working directory, finds its content in ../share/zandor, reaches play
# (the #PLAYARCADE developer switch) and closes through the normal shutdown on SIGTERM.
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-installed.XXXX)
trap 'rm -rf "$run"' EXIT
prefix="$run/prefix"
cmake --install "$build" --prefix "$prefix" > "$run/install.log" 2>&1 || { cat "$run/install.log"; exit 1; }

fail=0
app_id=com.taglumgames.Zandor
for f in bin/zandor share/zandor/Zandor.lmo share/applications/zandor.desktop \
         share/metainfo/$app_id.metainfo.xml share/doc/zandor/LICENSE share/doc/zandor/README.md; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
[ -x "$prefix/bin/zandor" ] || { echo "bin/zandor is not executable"; fail=1; }
# Each icon is a PNG of the size its folder names (the width and height of the IHDR chunk).
for n in 48 128 256; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/zandor.png"
  [ -f "$icon" ] || { echo "not installed: $icon"; fail=1; continue; }
  size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$size" = "${n}x${n}" ] || { echo "$icon is $size, not ${n}x${n}"; fail=1; }
done
desktop-file-validate "$prefix/share/applications/zandor.desktop" || { echo "desktop entry invalid"; fail=1; }
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" > "$run/appstream.log" 2>&1 ||
  { cat "$run/appstream.log"; echo "AppStream file invalid"; fail=1; }
[ $fail -eq 0 ] || exit 1

# The installed game, from elsewhere. Its Config.txt lives in its install folder.
printf '#WINDOWED\n#PLAYARCADE(1)\n' > "$prefix/share/zandor/Config.txt"
mkdir -p "$run/home" "$run/elsewhere"
log="$run/home/.local/share/Taglum Games/Zandor/Log.txt"
cd "$run/elsewhere"
rc=0
env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" & game=$!
  for _ in $(seq 1 600); do grep -q "GameMode = 3" "$2" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  kill -TERM "$game"
  wait "$game"' _ "$prefix/bin/zandor" "$log" > "$run/stdout" 2>&1 || rc=$?
[ -f "$log" ] || { echo "no Log.txt"; cat "$run/stdout"; exit 1; }
[ $rc -eq 0 ] || { echo "the installed game exited with $rc"; fail=1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for want in " : Zan Dor v$version (Taglum Games)" " : Install Dir = \"$prefix/share/zandor\"" \
            "GameMode = 3" "// Closing Log"; do
  grep -qF -- "$want" "$log" || { echo "Log.txt lacks: $want"; fail=1; }
done
if [ $fail -ne 0 ]; then cat "$log" "$run/stdout"; exit 1; fi
echo "installed e2e: ok"
