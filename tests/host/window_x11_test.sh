#!/usr/bin/env bash
# Black-box tests of the window under a real X server (Xvfb): start-up
# lines, the loading screen's window, real mouse and key events reaching
# the host frame lanes (seen through the input trace switch), and the two
# ways to stop: Escape and closing the window.
# game runs: 2
set -u
exe="$1"
src="$2"

x11_tools="xdotool xwininfo cc"
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_SCREENSHOT_ONCE
failures=0
passes=0
err="$work/stderr"

. "$src/tests/support/log_checks.sh"
check() {  # NAME FIXED-TEXT: the text is in the log
    if grep -qF -- "$2" "$err"; then passes=$((passes + 1)); else fail "$1: missing '$2'"; fi
}
start() {
    : >"$err"
    WOLDRUN_TRACE_INPUT=1 "$exe" 2>"$err" >/dev/null &
    pid=$!
    wait_for "Kavrin input trace: tick=0 first frame" || { fail "no first frame"; return 1; }
    wid="$(xdotool search --name '^Woldrun$' | head -1)"
    [[ -n "$wid" ]] || { fail "no window named Woldrun"; return 1; }
}
stop() {  # waits for the program to end; its exit status in $status
    wait_gone "$pid" || kill -9 "$pid"
    wait "$pid"
    status=$?
    pid=""
}

cc -o "$work/close_window" "$src/tests/host/x11_close_window.c" -lX11 || { echo "0 passed, 1 failed"; exit 1; }

# ---- Start-up, input and Escape ------------------------------------------
if start; then
    # The start-up lines in their order.
    want=("Kavrin graphics initialized (SDL renderer): 1280x720 name="
          "Kavrin renderer loading screen presented: backend=sdl reason=none surface_generation=1 renderer_generation=1"
          "Kavrin display metrics: logical=1280x720 native=1280x720 drawable=1280x720 scale=1.000 display_scale=1.000 display_generation=1 density_generation=1")
    last=0
    ordered=1
    for line in "${want[@]}"; do
        n="$(grep -nF -- "$line" "$err" | head -1 | cut -d: -f1)"
        if [[ -z "$n" || "$n" -le "$last" ]]; then ordered=0; fi
        last="${n:-0}"
    done
    if [[ $ordered == 1 ]]; then passes=$((passes + 1)); else fail "start-up lines out of order or missing"; fi
    # The game's main entry asks for a window, then for its logical size
    # and a maximised window: only the second request is carried out.
    check presentation "Kavrin window presentation: mode=maximized logical=1600x720 native="
    if grep -qF "mode=windowed" "$err"; then fail "the overwritten window request was acted on"; else passes=$((passes + 1)); fi
    if xwininfo -id "$wid" | grep -q "Map State: IsViewable"; then
        passes=$((passes + 1))
    else
        fail "the window is not shown"
    fi

    # A press and a release in separate frames at the centre of the
    # 1280 x 720 window, which the game's 1600 x 720 logical presentation
    # letterboxes: the centre is logical (800, 360).
    xdotool mousemove --window "$wid" 640 360
    xdotool mousedown 1
    wait_for "pointer0 is_down=1 went_down=1 went_up=0 x=800.000 y=360.000 nx=0.500 ny=0.500" &&
        passes=$((passes + 1)) || fail "press lanes"
    xdotool mouseup 1
    wait_for "pointer0 is_down=0 went_down=0 went_up=1 x=800.000 y=360.000 nx=0.500 ny=0.500" &&
        passes=$((passes + 1)) || fail "release lanes"
    # Space by scancode (44): down, then up.
    xdotool keydown space
    wait_for "key scancode=44 lane=1" && passes=$((passes + 1)) || fail "space down lane"
    xdotool keyup space
    wait_for "key scancode=44 lane=0" && passes=$((passes + 1)) || fail "space up lane"

    xdotool key Escape
    stop
    [[ "$status" == 0 ]] && passes=$((passes + 1)) || fail "Escape: exit status $status (want 0)"
    check escape-line "Kavrin quit requested: Escape key"
    check escape-stop "Kavrin mobile loop stopped with status 1"
    check escape-shutdown "Kavrin graphics shutdown"
    # No frame was written after the Escape: no trace of its scancode (41).
    if grep -qF "key scancode=41" "$err"; then fail "a frame carried the Escape key"; else passes=$((passes + 1)); fi
fi

# ---- Closing the window --------------------------------------------------
if start; then
    "$work/close_window" "$wid"
    stop
    [[ "$status" == 0 ]] && passes=$((passes + 1)) || fail "close: exit status $status (want 0)"
    check close-line "Kavrin quit requested: SDL_EVENT_QUIT"
    check close-shutdown "Kavrin graphics shutdown"
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
