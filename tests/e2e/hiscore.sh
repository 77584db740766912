#!/usr/bin/env bash
# ctest-timeout: 300
# High scores on the real binary against a local score server: a returning player with two
# best scores opens High Scores from the title, submits, confirms; the address the game opens
# (captured through ZANDOR_URL_CAPTURE instead of a browser) reaches the server, which then
# lists the player's scores under the name with a hyphen. Escape goes back to the title, whose
# High Scores button then opens the tables alone (View). A full-screen run shows the restore
# question after the browser, and its "Full Screen" brings the game back through a device reset.
# Screens land in build/screens/hiscore_*.png.
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-hiscore.XXXX)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$run"; }
trap cleanup EXIT
mkdir -p "$run/home" "$run/inst" "$run/shots" "$build/screens"
data="$run/home/.local/share/Taglum Games/Zandor"
fail() { echo "hiscore e2e: $*"; echo "--- game output:"; cat "$run/stdout" 2>/dev/null
         echo "--- log:"; cat "$data/Log.txt" 2>/dev/null; echo "--- server:"; cat "$run/server.log"; exit 1; }

"$build/zandor-scores" --port 0 --db "$run/scores.db" --rate-address 0 --rate-installation 0 \
    > "$run/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$run/server.log" && break; sleep 0.1; done
page=$(sed -n 's/.*listening on \(http:[^ ]*\) .*/\1/p' "$run/server.log")
[ -n "$page" ] || fail "the server did not start"
site=${page%%/HighScores*}

ln -s "$build/zandor" "$run/inst/zandor"
[ -f "$build/Zandor.lmo" ] && ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
# A returning player, "Ann Lee", with bests on easy and hard.
mkdir -p "$data/Players"
printf 'VER 1 PUB 1 NAM ""65 110 110 32 76 101 101 " HIGH 1200 0 56000 END\n' > "$data/Players/Ann Lee.Plr"
game() {   # $1: Config.txt text
  printf '%b\n#HISCOREURL("%s")\n' "$1" "$site" > "$run/inst/Config.txt"
  ( cd "$run/inst" && env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_SCRIPT="$run/script.txt" ZANDOR_FIXED_STEP_MS=20 ZANDOR_SHOT_DIR="$run/shots" \
      ZANDOR_URL_CAPTURE="$run/urls.txt" \
      timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$run/stdout" 2>&1 ) || fail "zandor failed"
}
click() { printf 'move %s %s\nwait 3\nclick left\nwait %s\n' "$1" "$2" "${3:-10}"; }

# Windowed: High Scores, Submit, Open; Escape to the title; High Scores, View, Open; Escape.
{ echo "wait 40"; click 0.385 0.755 15; echo "screenshot hiscore_1_options"
  click 0.35 0.70; echo "screenshot hiscore_2_confirm"; click 0.4 0.59 20
  echo "screenshot hiscore_3_sent"; echo "key Escape"; echo "wait 15"; echo "screenshot hiscore_4_title"
  click 0.385 0.755 15; click 0.5 0.70; click 0.4 0.59 20; echo "key Escape"; echo "wait 10"; echo "quit"
} > "$run/script.txt"
game '#WINDOWED'
[ -f "$run/urls.txt" ] || fail "the game opened no address"
mapfile -t urls < "$run/urls.txt"
[ "${#urls[@]}" = 2 ] || fail "expected two addresses, got: ${urls[*]}"
case "${urls[0]}" in "$site/HighScores/Zandor.htm?submit="*00) ;; *) fail "not a submission: ${urls[0]}";; esac
[ "${urls[1]}" = "$site/HighScores/Zandor.htm" ] || fail "View did not open the tables alone: ${urls[1]}"
grep -q 'Opening URL = "http://127.0.0.1' "$data/Log.txt" || fail "the opened address was not logged"

# The browser's part: open the submission, then the tables list the player's scores.
[ "$(curl -s -o "$run/answer.html" -w '%{http_code}' "${urls[0]}")" = 200 ] || fail "the server refused the submission: $(cat "$run/answer.html")"
curl -s -o "$run/tables.html" "$page"
grep -q 'Ann-Lee' "$run/tables.html" || fail "the tables do not list Ann-Lee"
grep -q '56,000' "$run/tables.html" && grep -q '1,200' "$run/tables.html" || fail "the tables lack the scores"
decoded=$("$build/zandor-scorecode" decode "${urls[0]#*submit=}")
grep -q 'Match4 1200 Ann-Lee' <<< "$decoded" && grep -q 'Match6 56000 Ann-Lee' <<< "$decoded" || fail "decoded: $decoded"
grep -q '^Match5' <<< "$decoded" && fail "a zero best was sent"
inst=$(sed -n 2p <<< "$decoded")
[ "$inst" -gt 0 ] || fail "no installation number: $decoded"

# Full screen: after the browser the restore question; "Full Screen" resets the device.
rm -f "$run/urls.txt"
{ echo "wait 40"; click 0.385 0.755 15; click 0.35 0.70; click 0.4 0.59 20
  echo "screenshot hiscore_5_restore"; click 0.38 0.6 20; echo "screenshot hiscore_6_fullscreen"
  echo "key Escape"; echo "wait 10"; echo "quit"; } > "$run/script.txt"
game ''
[ "$(wc -l < "$run/urls.txt")" = 1 ] || fail "the full-screen run opened no address"
grep -q 'HISCORE : back to full screen' "$data/Log.txt" || fail "no return to full screen"
grep -q 'DEV_Reset (from HighScores) : Could not' "$data/Log.txt" && fail "the device reset failed"
# The same installation sends the same number on its second start.
decoded=$("$build/zandor-scorecode" decode "$(sed 's/.*submit=//' "$run/urls.txt")")
[ "$(sed -n 2p <<< "$decoded")" = "$inst" ] || fail "the installation number changed: $decoded"
cp "$run"/shots/hiscore_*.png "$build/screens/" 2>/dev/null || true
echo "hiscore e2e: ok"
