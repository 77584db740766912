#!/usr/bin/env bash
# The effect sheet: every particle effect of the game fired on an empty board through the
# engine's texture, material, mesh and particle code on the GL device under Xvfb, four moments
# of its life per picture, into build/screens/effects/<PFX>.png. effectsheet itself fails when
# an effect is refused, draws nothing or washes a picture out to white; here we also check that
# every picture is there and is not one flat colour.
# ctest-timeout: 180
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tool="$build/tools/effectsheet/effectsheet"
[ -x "$tool" ] || { echo "no effectsheet program at $tool"; exit 1; }
[ -d "$build/content" ] || { echo "no generated content in $build/content"; exit 1; }
out="$build/screens/effects"
rm -rf "$out"
mkdir -p "$out"
env SDL_AUDIODRIVER=dummy timeout 150 xvfb-run -a -s "-screen 0 1700x400x24" \
    "$tool" "$build/content" "$src/content" "$out"
count=0
for png in "$out"/PFX_*.png; do
    size=$(stat -c %s "$png")
    # A board with an effect over it compresses far worse than a flat picture.
    [ "$size" -gt 40000 ] || { echo "$png is suspiciously small ($size bytes)"; exit 1; }
    count=$((count + 1))
done
[ "$count" -ge 25 ] || { echo "only $count effect pictures in $out"; exit 1; }
echo "effect sheet e2e: ok ($count pictures in $out)"
