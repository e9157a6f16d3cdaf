#!/usr/bin/env bash
# Writes pictures of every screen with the game's art (loading, menu, course
# screen, courses 1, 8, 14 and 30 in play, pause, results) into a folder,
# drawn by the host's renderer under a virtual X display. The pictures are
# for looking at, not for the repository.
#
#   scripts/screen_shots.sh [build-dir] [out-dir]
set -euo pipefail
build=${1:-build}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out" SDL_VIDEODRIVER=x11 \
    xvfb-run -a -s "-screen 0 1600x900x24" "$build/woldrun_tests" --gtest_filter='ScreenShots.*'
ls -l "$out"
