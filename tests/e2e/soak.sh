#!/usr/bin/env bash
# ctest-timeout: 420
# The short soak: scripts/soak plays the real game for 110 s of wall clock with seeded random
# input, starting with its warm-up (every screen once: title pages, the three difficulties, the
# pause buttons, a lost game). It fails on a crash, an unclean exit or a FATAL in Log.txt, and
# prints the resident memory from 60 s in to the end without judging it: 110 s does not get
# through the warm-up, and the first sight of a screen costs memory once. Only the long run
# judges growth, from the end of the warm-up:
#     scripts/soak --seconds 1800 --seed N
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../../scripts/soak" --build "$1" --seconds 110 --baseline 60 --seed 3 --report-memory-only
