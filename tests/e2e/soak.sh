#!/usr/bin/env bash
# ctest-timeout: 420
# The short soak: scripts/soak plays the real game for 110 s of wall clock (90 to 220 s of game
# time at 50 ms a frame) with seeded random input: title buttons, drags, pauses and their
# buttons, restarts, a lost game. It fails on a crash, an unclean exit or a FATAL in Log.txt, and
# prints the resident memory from 60 s in to the end without judging it: the game's memory still
# climbs for its first minutes (new screens, effects and driver state seen for the first time),
# so only the long run fails on growth:
#     scripts/soak --seconds 1800 --seed N
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../../scripts/soak" --build "$1" --seconds 110 --baseline 60 --seed 3 --report-memory-only
