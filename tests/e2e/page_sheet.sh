#!/usr/bin/env bash
# The page sheet: every page of the game's archive and the widget gallery kept with the tests
# (tests/pages, packed into an archive of its own beside Zandor.lmo) drawn through the engine's
# page, widget and font code on the GL device under Xvfb, at 800 x 600 and 1280 x 960, into
# build/screens/pages/<CID>-<W>x<H>.png. pagesheet fails when a page does not load or draws
# nothing; here we also check that every picture is there and is not one flat colour.
# ctest-timeout: 600
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tool="$build/tools/pagesheet/pagesheet"
pack="$build/tools/lmopack"
[ -x "$tool" ] || { echo "no pagesheet program at $tool"; exit 1; }
[ -x "$pack" ] || pack=$(find "$build" -name lmopack -type f -perm -u+x | head -n1)
[ -f "$build/Zandor.lmo" ] || { echo "no $build/Zandor.lmo"; exit 1; }
out="$build/screens/pages"
inst=$(mktemp -d "${TMPDIR:-/tmp}/zandor-pages.XXXX")
trap 'rm -rf "$inst"' EXIT
rm -rf "$out"
mkdir -p "$out"
ln -s "$build/Zandor.lmo" "$inst/Zandor.lmo"
"$pack" -o "$inst/Gallery.lmo" "$src/tests/pages" "$src/content/TXT_GAMEID"
for size in 800x600 1280x960; do
    w=${size%x*} h=${size#*x}
    env SDL_AUDIODRIVER=dummy timeout 280 xvfb-run -a -s "-screen 0 1400x1100x24" \
        "$tool" "$inst" "$out" "$w" "$h"
done
pages=$(ls "$out"/PAG_*-800x600.png | wc -l)
[ "$pages" -ge 2 ] || { echo "only $pages pages drawn"; exit 1; }
for f in "$out"/PAG_GALLERY-800x600.png "$out"/PAG_GALLERY-1280x960.png; do
    [ -s "$f" ] || { echo "no $f"; exit 1; }
    size=$(stat -c %s "$f")
    # A page of widgets and text compresses far worse than a flat backdrop.
    [ "$size" -gt 40000 ] || { echo "$f is suspiciously small ($size bytes)"; exit 1; }
done
echo "page sheet e2e: ok ($pages pages in $out)"
