#!/usr/bin/env bash
# Writes pictures of four courses in play (water; a cart; a gate held open
# by its plate; three goals with a bark) into a folder, drawn by the host's
# renderer under a virtual X display. The pictures are for looking at, not
# for the repository.
#
#   scripts/draw_screenshots.sh [build-dir] [out-dir]
set -euo pipefail
build=${1:-build}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
WOLDRUN_DRAW_SHOTS="$out" xvfb-run -a -s "-screen 0 1600x900x24" \
    "$build/woldrun_tests" --gtest_filter='DrawScreenshot.*'
ls -l "$out"
