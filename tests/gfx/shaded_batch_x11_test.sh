#!/usr/bin/env bash
# The batch walk's OpenGL pixel test (tests/gfx/shaded_batch_test.cpp) under
# an X server of its own, where an OpenGL renderer exists: there the test
# must run and pass, not skip.
# game runs: 1
set -u
exe="$1"
src="$2"
tests="$(dirname "$exe")/woldrun_tests"
. "$src/tests/support/x_server.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Mesa's OpenGL driver keeps allocations until the process ends and is
# unloaded before the leak check looks, so that check cannot tell them from
# a leak of ours here; every other test keeps it.
XDG_DATA_HOME="$work/data" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl \
    x_server_run 640x480x24 "$tests" --gtest_filter='ShadedBatchTest.*' >"$work/out" 2>&1
status=$?
if [[ $status != 0 ]] || grep -q '^\[  SKIPPED \]' "$work/out" || ! grep -q '^\[  PASSED  \] 1 test' "$work/out"; then
    echo "FAIL the OpenGL batch test did not pass (status $status):"
    sed 's/^/    /' "$work/out" | tail -40
    exit 1
fi
echo "PASS the OpenGL batch test"
