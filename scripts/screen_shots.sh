#!/usr/bin/env bash
# Writes pictures drawn by the host's renderer under a virtual X display
# into a folder. The pictures are for looking at, not for the repository.
#   screens  every screen with the game's art (loading, menu, course screen,
#            courses 1, 8, 14 and 30 in play, pause, results); the default
#   courses  four courses in play, their world layers alone (water; a cart;
#            a gate held open by its plate; three goals with a bark)
#   all      both, one after the other
#
#   scripts/screen_shots.sh [build-dir] [out-dir] [screens|courses|all]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/x_server.sh"
build=${1:-build}
out=${2:-$(mktemp -d)}
which=${3:-screens}
case "$which" in
screens) filters=('ScreenShots.*') ;;
courses) filters=('DrawScreenshot.*') ;;
all) filters=('ScreenShots.*' 'DrawScreenshot.*') ;;
*)
    echo "screen_shots.sh: no set of pictures called '$which' (screens, courses or all)" >&2
    exit 2
    ;;
esac
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# Each set in a process of its own: each starts the runtime afresh.
for filter in "${filters[@]}"; do
    XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out" WOLDRUN_DRAW_SHOTS="$out" SDL_VIDEODRIVER=x11 \
        x_server_run 1600x900x24 "$build/woldrun_tests" --gtest_filter="$filter"
done
ls -l "$out"
