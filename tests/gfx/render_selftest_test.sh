#!/usr/bin/env bash
# Black-box runs of the start-up render test: its pass lines on SDL's
# software renderer (dummy video driver and X) and on the GL renderer of a
# real X server (Xvfb), and a renderer that draws nothing (its filled
# rectangles replaced by a preloaded stub): the read-back is black, start-up
# fails with the report on standard error and the program exits with the
# graphics status (-4).
# game runs: 4
set -u
exe="$1"
src="$2"

x11_tools="cc"
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_SKIP_RENDER_TEST \
    KAVRIN_SCREENSHOT_FRAME SDL_RENDER_DRIVER
failures=0
passes=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

# run NAME env...: one start-up with the test switched on; a run that gets
# through start-up stops itself after its first presented frame.
run() {
    local name="$1"
    shift
    timeout 300 env KAVRIN_RUN_RENDER_TEST=1 KAVRIN_SCREENSHOT_ONCE="$work/shot.bmp" KAVRIN_EXIT_AFTER_SCREENSHOT=1 \
        "$@" "$exe" >/dev/null 2>"$err"
    status=$?
}

passed() {  # NAME RENDERER: exit 0 with the pass lines before the first frame
    if [[ $status != 0 ]]; then
        fail "$1: exit status $status (want 0)"
        return
    fi
    in_order "$1" "Kavrin graphics initialized (SDL renderer): 1280x720 name=$2" \
        "STARTUP TEST PASSED: SDL rendering verified" \
        "  Test pixel readback: [0]=255 [1]=0 [2]=255 [3]=255 (magenta pattern detected)" \
        "Kavrin render contract v8"
}

run software-dummy SDL_VIDEODRIVER=dummy
passed software-dummy software
run software-x11 SDL_RENDER_DRIVER=software
passed software-x11 software
run gl-x11
passed gl-x11 opengl

# A driver that draws nothing. The sanitizer runtime is told not to insist
# on being loaded first, as the stub now is.
if ! cc -shared -fPIC -o "$work/draw_nothing.so" "$src/tests/gfx/draw_nothing_shim.c"; then
    echo "FAIL the stub does not build"
    echo "$passes passed, 1 failed"
    exit 1
fi
run nothing-drawn LD_PRELOAD="$work/draw_nothing.so" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
if [[ $status != 252 ]]; then
    fail "nothing-drawn: exit status $status (want 252)"
else
    error="$(sed -n 's/^STARTUP TEST FAILED: //p' "$err" | head -1)"
    if [[ "$error" == "SDL pixel verification failed: got black [0,0,0,255]. Rendering may not be working." ]]; then
        passes=$((passes + 1))
    else
        fail "nothing-drawn: failure line '$error'"
    fi
    report="$(printf '%s\n' "" "=== KAVRIN GRAPHICS STARTUP TEST FAILED ===" "Error: $error" "" "Diagnostics:" \
        "  Mode: SDL Renderer" "  Renderer: opengl" "  Info: SDL3 renderer" "  Pixels Tested: 1" \
        "  Pixels Correct: 0" "" "Possible causes:" "  - Running in a headless environment without display" \
        "  - GPU driver not properly installed" "  - Remote desktop or virtual machine without GPU passthrough" \
        "  - Incompatible graphics hardware" "" \
        "To disable this test, unset: KAVRIN_RUN_RENDER_TEST (or set to 0)" \
        "================================================" "")"
    if [[ "$(<"$err")" == *"$report"* ]]; then passes=$((passes + 1)); else fail "nothing-drawn: the failure report"; fi
    in_order nothing-drawn "  SDL_Renderer: opengl" "=== KAVRIN GRAPHICS STARTUP TEST FAILED ===" \
        "Kavrin mobile initialization stopped with status -4"
    if grep -qF "Kavrin render contract" "$err"; then fail "nothing-drawn: a frame ran"; else passes=$((passes + 1)); fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
