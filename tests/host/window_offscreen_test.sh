#!/usr/bin/env bash
# Black-box start-up tests on SDL's offscreen video driver: the start-up
# lines in order, the recording presentation, a graphics start-up that
# fails, and a quit event ending the program with status 0.
# game runs: 3
set -u
exe="$1"
src="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data"
# The system's GL driver leaks a few kilobytes at exit (a bare SDL program
# that opens and closes a GL renderer shows the same), and SDL unloads it
# before LeakSanitizer looks, so it cannot be suppressed by name. The
# program's own allocations are leak-checked by the unit tests instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_VIDEODRIVER=offscreen
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_RECORDING_WIDTH KAVRIN_RECORDING_HEIGHT \
    KAVRIN_RECORDING_FPS KAVRIN_WINDOW_HIDDEN KAVRIN_SCREENSHOT_ONCE KAVRIN_RUN_RENDER_TEST
failures=0
passes=0
err="$work/stderr"

. "$src/tests/support/log_checks.sh"
# run_until_first_frame ENV...: starts the program and waits for its loop.
run_until_first_frame() {
    : >"$err"
    env WOLDRUN_TRACE_INPUT=1 "$@" "$exe" 2>"$err" >/dev/null &
    pid=$!
    wait_for "Kavrin input trace: tick=0 first frame" || fail "no first frame"
}
quit_with_sigterm() {  # SDL turns the signal into a quit event
    kill -TERM "$pid"
    wait_gone "$pid" || kill -9 "$pid"
    wait "$pid"
    status=$?
    pid=""
}

# ---- The normal presentation ---------------------------------------------
run_until_first_frame
quit_with_sigterm
in_order startup \
    "Kavrin provenance: production-monolith" \
    "Kavrin graphics initialized (SDL renderer): 1280x720 name=" \
    "Kavrin renderer loading screen presented: backend=sdl reason=none surface_generation=1 renderer_generation=1" \
    "Kavrin display metrics: logical=1280x720 native=1280x720 drawable=1280x720 scale=1.000 display_scale=1.000 display_generation=1 density_generation=1" \
    "Kavrin input trace: tick=0 first frame" \
    "Kavrin quit requested: SDL_EVENT_QUIT" \
    "Kavrin mobile loop stopped with status 1" \
    "Kavrin graphics shutdown"
[[ "$status" == 0 ]] && passes=$((passes + 1)) || fail "quit: exit status $status (want 0)"
if grep -qF "recording presentation" "$err"; then fail "normal start logged a recording"; else passes=$((passes + 1)); fi

# ---- The recording presentation ------------------------------------------
run_until_first_frame KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH=640 KAVRIN_RECORDING_HEIGHT=360 \
    KAVRIN_RECORDING_FPS=30
quit_with_sigterm
in_order recording \
    "Kavrin recording presentation: hidden=1 logical=640x360 physical=640x360 fps=30" \
    "Kavrin graphics initialized (SDL renderer): 640x360 name=" \
    "Kavrin display metrics: logical=640x360 native=640x360 drawable=640x360 scale=1.000"
[[ "$status" == 0 ]] && passes=$((passes + 1)) || fail "recording: exit status $status (want 0)"

# A width that is not a whole integer keeps the normal presentation.
run_until_first_frame KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH=640px KAVRIN_RECORDING_HEIGHT=360 \
    KAVRIN_RECORDING_FPS=30
quit_with_sigterm
in_order not-recording "Kavrin graphics initialized (SDL renderer): 1280x720 name="

# ---- Graphics start-up that fails ----------------------------------------
: >"$err"
timeout 300 env SDL_VIDEODRIVER=no-such-driver "$exe" 2>"$err" >/dev/null
status=$?
in_order sdl-init-failed "SDL_Init failed: " "Kavrin mobile initialization stopped with status -4"
[[ "$status" == 252 ]] && passes=$((passes + 1)) || fail "failed start-up: exit status $status (want 252)"
if grep -qF "Kavrin graphics initialized" "$err"; then fail "a failed start-up went on"; else passes=$((passes + 1)); fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
