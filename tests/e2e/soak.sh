#!/usr/bin/env bash
# ctest-timeout: 420
# The short soak: scripts/soak plays the real game for 110 s of wall clock (about 90 s of game
# time at 50 ms a frame) with seeded random input: title buttons, drags, pauses and their
# buttons, restarts, a lost game. It fails on a crash, an unclean exit, a FATAL in Log.txt or
# resident memory grown by 1 MiB from 60 s in to the end. The long run is the same script:
#     scripts/soak --seconds 1800 --seed N
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../../scripts/soak" --build "$1" --seconds 110 --baseline 60 --seed 3
