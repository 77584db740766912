#!/usr/bin/env bash
# The high-score server on a loopback port: the table page, a submission and its repeat, refusals,
# 8 clients sending 500 scores each at once over HTTP (all 4,000 stored), a clean stop on SIGTERM.
# With Debian's chromium installed, a headless browser then opens the submission address and the
# table page (DOM dump checked, screenshots in build/screens/scores*.png); without it that part is
# skipped (chromium is not among the packages make test installs).
# ctest-timeout: 120
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-scores.XXXX)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$run"; }
trap cleanup EXIT
fail() { echo "scores e2e: $*"; echo "--- server output:"; cat "$run/server.log"; exit 1; }

"$build/zandor-scores" --port 0 --db "$run/scores.db" --rate-address 0 --rate-installation 0 \
    > "$run/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$run/server.log" && break
  sleep 0.1
done
base=$(sed -n 's/.*listening on \(http:[^ ]*\) .*/\1/p' "$run/server.log")
[ -n "$base" ] || fail "the server did not start"

encode() { printf "$1" | "$build/zandor-scorecode" encode; }
status() { curl -s -o "$run/body" -w '%{http_code}' "$1"; }

[ "$(status "$base")" = 200 ] || fail "the table page did not answer 200"
grep -q 'Match4' "$run/body" && grep -q 'Match6' "$run/body" || fail "the table page lacks its tables"

q=$(encode 'Zandor\n77\nMatch5 31337 Ada&Bob\n')
[ "$(status "$base?submit=$q")" = 200 ] || fail "a valid submission was refused: $(cat "$run/body")"
grep -q '<tr class="mine">.*Ada&amp;Bob.*31,337' "$run/body" || fail "the answer does not mark the new score"
[ "$(status "$base?submit=$q")" = 200 ] || fail "the repeated submission was refused"
grep -q 'already on the table' "$run/body" || fail "the repeat was not recognised"

for bad in "${q:1}" "ZZ${q:2}" "$(encode 'Zandor\n77\nMatch9 10 a\n')" "$(encode 'Zandor\n77\nMatch4 -5 a\n')"; do
  [ "$(status "$base?submit=$bad")" = 400 ] || fail "a bad submission did not get 400: ${bad:0:40}"
done
for size in 5000 9000; do   # past 8 KB httplib refuses the address itself
  [ "$(status "$base?submit=$(head -c $size /dev/zero | tr '\0' 'A')")" = 400 ] || fail "a $size-byte query did not get 400"
done

# 8 clients, each 50 submissions of 10 scores over one connection, all started at once.
for c in $(seq 0 7); do
  for s in $(seq 0 49); do
    plain="Zandor\n$((1000 + c))\n"
    for e in $(seq 0 9); do plain+="Match$((4 + e % 3)) $((1 + s * 10 + e)) client$c\n"; done
    printf 'url = "%s"\noutput = "/dev/null"\n' "$base?submit=$(encode "$plain")"
  done > "$run/urls$c"
done
clients=()
for c in $(seq 0 7); do
  curl -s -w '%{http_code}\n' -K "$run/urls$c" > "$run/client$c" &
  clients+=($!)
done
wait "${clients[@]}"
codes=$(cat "$run"/client* | sort | uniq -c | tr -s ' ')
[ "$codes" = " 400 200" ] || fail "the 8 clients got: $codes"
status "$base" > /dev/null
total=$(grep -o 'Top 100 of [0-9,]* scores' "$run/body" | tr -d , | awk '{s += $4} END {print s}')
[ "$total" = 4001 ] || fail "4,000 scores (and Ada's) should be stored, the page counts $total"

if command -v chromium > /dev/null; then
  mkdir -p "$build/screens"
  chrome() { timeout 60 chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
      --user-data-dir="$run/chrome" "$@" 2>> "$run/chrome.log"; }
  q=$(encode 'Zandor\n78\nMatch4 123456 Zoë-Browser\nMatch6 4242 Zoë-Browser\n')
  chrome --dump-dom "$base?submit=$q" > "$run/dom.html" || fail "chromium failed: $(tail -5 "$run/chrome.log")"
  grep -q 'Zoë-Browser' "$run/dom.html" && grep -q '123,456' "$run/dom.html" || fail "the browser's DOM lacks the submitted score"
  chrome --dump-dom "$base" > "$run/dom.html"
  grep -q 'Zoë-Browser' "$run/dom.html" || fail "the table page in the browser lacks the submitted name"
  # The desktop shot shows a first submission, the phone shot a repeated one.
  q2=$(encode 'Zandor\n79\nMatch4 654321 Zandor-Fan\nMatch5 2500 Zandor-Fan\n')
  chrome --window-size=1280,900 --screenshot="$build/screens/scores.png" "$base?submit=$q2" > /dev/null
  chrome --window-size=390,844 --screenshot="$build/screens/scores_phone.png" "$base?submit=$q" > /dev/null
  [ -s "$build/screens/scores.png" ] && [ -s "$build/screens/scores_phone.png" ] || fail "no screenshots"
else
  echo "scores e2e: chromium not installed, browser part skipped"
fi

kill -TERM "$pid"
rc=0; wait "$pid" || rc=$?
pid=
[ "$rc" = 0 ] || fail "the server ended with $rc on SIGTERM"
grep -q 'stopping (SIGTERM)' "$run/server.log" && grep -q 'stopped$' "$run/server.log" || fail "no clean stop in the log"
grep -q 'GET /HighScores/Zandor.htm (query [0-9]* bytes) 400' "$run/server.log" || fail "no request lines in the log"
echo "scores e2e: ok"
