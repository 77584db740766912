#!/usr/bin/env bash
# ctest-timeout: 900
# Play, lose, best kept: a returning player ("Bo Tester", best 7 at medium) plays an arcade game
# at medium by script, left alone until the board is lost and the title comes back. The game is
# started again: the same player is current, and the High Scores screen submits the new best
# (the score the lost game logged) for medium and the old bests for the others. The submission
# address is captured through ZANDOR_URL_CAPTURE and decoded with zandor-scorecode.
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-best.XXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$run"' EXIT
mkdir -p "$run/home" "$run/inst"
data="$run/home/.local/share/Taglum Games/Zandor"
log="$data/Log.txt"
fail() { echo "best-kept e2e: $*"; echo "--- game output:"; cat "$run/stdout" 2>/dev/null
         echo "--- log:"; cat "$log" 2>/dev/null; exit 1; }
ln -s "$build/zandor" "$run/inst/zandor"
[ -f "$build/Zandor.lmo" ] && ln -s "$build/Zandor.lmo" "$run/inst/Zandor.lmo"
mkdir -p "$data/Players"
printf 'VER 1 PUB 1 NAM ""66 111 32 84 101 115 116 101 114 " HIGH 40 7 0 END\n' > "$data/Players/Bo Tester.Plr"
game() {   # $1: Config.txt text
  printf '%b\n' "$1" > "$run/inst/Config.txt"
  ( cd "$run/inst" && env HOME="$run/home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_SCRIPT="$run/script.txt" ZANDOR_FIXED_STEP_MS=50 ZANDOR_URL_CAPTURE="$run/urls.txt" \
      timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" ./zandor > "$run/stdout" 2>&1 ) || fail "zandor failed"
}

# The title's Medium button, then nobody plays: the stack grows until the board is lost.
printf 'wait 40\nmove 0.5 0.515\nwait 3\nclick left\nwait 2400\nquit\n' > "$run/script.txt"
game '#WINDOWED'
lost=$(sed -n 's/.* : Board lost : score \([0-9]*\),.*/\1/p' "$log" | tail -1)
[ -n "$lost" ] || fail "the board was never lost"
modes=$(grep -o 'GameMode = [0-9]*' "$log" | awk '{print $3}' | tr '\n' ' ')
case "$modes" in "2 3 "*"2 ") ;; *) fail "expected title, play and the title again: $modes";; esac
best=$(( lost > 7 ? lost : 7 ))

# Started again: the same player, and the screen sends the kept bests.
printf 'wait 40\nmove 0.385 0.755\nwait 3\nclick left\nwait 15\nmove 0.35 0.70\nwait 3\nclick left\nwait 10\nmove 0.4 0.59\nwait 3\nclick left\nwait 10\nquit\n' > "$run/script.txt"
game '#WINDOWED'
grep -qF 'PLAYER_LoadAll : 1 players, current "Bo Tester"' "$log" || fail "the player is not current after the restart"
[ -f "$run/urls.txt" ] || fail "the High Scores screen opened no address"
decoded=$("$build/zandor-scorecode" decode "$(sed 's/.*submit=//' "$run/urls.txt")") || fail "undecodable: $(cat "$run/urls.txt")"
grep -qx "Match5 $best Bo-Tester" <<< "$decoded" || fail "medium's best should be $best (lost at $lost): $decoded"
grep -qx "Match4 40 Bo-Tester" <<< "$decoded" || fail "easy's best was not kept: $decoded"
grep -q '^Match6' <<< "$decoded" && fail "hard has no best but was sent: $decoded"
echo "best-kept e2e: ok (lost at $lost, medium best $best)"
