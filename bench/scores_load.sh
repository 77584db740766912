#!/usr/bin/env bash
# Load measurement of the high-score server with wrk: the table page (full tables, served from
# the page cache) and submissions (every request a different, valid one that is stored).
#   bench/scores_load.sh [build-dir] [seconds] [connections]
# Starts build/zandor-scores on a free loopback port with an empty database in a temporary
# folder (rate limits off) and stops it afterwards.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
connections=${3:-16}
command -v wrk > /dev/null || { echo "scores_load: wrk is not installed (scripts/setup-deps)"; exit 1; }
run=$(mktemp -d /tmp/zandor-scores-load.XXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$run"' EXIT

# 20,000 different submissions of one score each, from 2,000 installations.
for i in $(seq 0 19999); do
  printf 'Zandor\n%d\nMatch%d %d player%d\n\0' $((100000 + i / 10)) $((4 + i % 3)) $((1000 + i)) $((i % 997))
done | "$build/zandor-scorecode" encode |
  sed 's|^|/HighScores/Zandor.htm?submit=|' > "$run/queries.txt"
cat > "$run/submit.lua" <<LUA
-- Every request a different submission; the threads take turns through the list.
local threads = 0
function setup(thread) thread:set("id", threads); threads = threads + 1 end
local paths = {}
for line in io.lines("$run/queries.txt") do paths[#paths + 1] = line end
local i = -1
request = function()
  i = i + 1
  return wrk.format("GET", paths[(i * 2 + id) % #paths + 1])
end
LUA

"$build/zandor-scores" --port 0 --db "$run/scores.db" --rate-address 0 --rate-installation 0 > "$run/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$run/server.log" && break; sleep 0.1; done
base=$(sed -n 's|.*listening on \(http://[^/]*\)/.*|\1|p' "$run/server.log")
[ -n "$base" ] || { cat "$run/server.log"; exit 1; }

echo "== load: $(uptime)"
echo "== submissions: wrk -t2 -c$connections -d${seconds}s --latency -s submit.lua $base"
wrk -t2 -c"$connections" -d"${seconds}s" --latency -s "$run/submit.lua" "$base"
echo "== stored: $(grep -c ' new$' "$run/server.log") submissions answered 200"
echo "== table page: wrk -t2 -c$connections -d${seconds}s --latency $base/HighScores/Zandor.htm"
wrk -t2 -c"$connections" -d"${seconds}s" --latency "$base/HighScores/Zandor.htm"
echo "== load: $(uptime)"
