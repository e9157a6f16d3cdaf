#!/usr/bin/env bash
# The game played under a real X server (Xvfb) with real pointer events:
# the menu (the one screenshot of the run), the course screen, PLAY, and the
# dog following a held pointer while the world ticks. The game's state is
# read from its exported globals (tests/screens/read_state.py).
#
# Set SCREENS_SHOT_DIR to keep the screenshots (menu.png from the game,
# courses.png and playing.png grabbed from the X server).
# game runs: 2
set -u
exe="$1"
src="$2"

x11_tools="xdotool xwininfo python3 nm"
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_SCREENSHOT_FRAME \
    KAVRIN_EXIT_AFTER_SCREENSHOT
failures=0
passes=0
err="$work/stderr"
shots="${SCREENS_SHOT_DIR:-$work/shots}"
mkdir -p "$shots"
# The system interpreter when there is one: version-manager shims take
# seconds to start, and the state is read many times.
py=python3
[[ -x /usr/bin/python3 ]] && py=/usr/bin/python3

fail() {
    echo "FAIL $1"
    tail -n 20 "$err" | sed 's/^/    /'
    failures=$((failures + 1))
}
pass() { passes=$((passes + 1)); }

state() {  # state EXPORT[:f32] ...: the current values, one per line
    "$py" "$src/tests/screens/read_state.py" "$pid" "$exe" "$@"
}
# Waits for a state scalar to reach a value (up to 120 s, for a slow
# machine); 1 when it never did.
wait_state() {
    local i
    for ((i = 0; i < 2400; ++i)); do
        [[ "$(state "$1")" == "$2" ]] && return 0
        sleep 0.05
    done
    return 1
}
# Logical view coordinates to window coordinates: the 1600 x 720 view is
# letterboxed into the window.
to_window() {
    local geometry w h
    geometry="$(xwininfo -id "$wid")"
    w="$(awk '/Width:/ { print $2 }' <<<"$geometry")"
    h="$(awk '/Height:/ { print $2 }' <<<"$geometry")"
    "$py" -c "
w, h, x, y = $w, $h, $1, $2
s = min(w / 1600, h / 720)
print(round((w - 1600 * s) / 2 + x * s), round((h - 720 * s) / 2 + y * s))"
}
move_to() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$wid" $(to_window "$1" "$2")
}
click_at() {
    move_to "$1" "$2"
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}
grab() {  # the window as the X server shows it
    command -v import >/dev/null && import -window "$wid" "$shots/$1" 2>/dev/null
}

: >"$err"
KAVRIN_SCREENSHOT_ONCE="$shots/menu.png" KAVRIN_SCREENSHOT_FRAME=40 "$exe" 2>"$err" >/dev/null &
pid=$!

# Loading ends on its 21st tick: the menu.
if wait_state app__ui__screen 1; then pass; else fail "the menu never came"; fi
wid="$(xdotool search --sync --name '^Woldrun$' | head -1)"
for ((i = 0; i < 2400; ++i)); do
    [[ -s "$shots/menu.png" ]] && break
    sleep 0.05
done
if [[ -s "$shots/menu.png" ]]; then pass; else fail "no menu screenshot"; fi

# COURSES, then BACK and PLAY: course 1 starts.
click_at 338 524
if wait_state app__ui__screen 2; then pass; else fail "COURSES did not open the course screen"; fi
sleep 0.3
grab courses.png
click_at 800 602
if wait_state app__ui__screen 1; then pass; else fail "BACK did not return to the menu"; fi
click_at 498 432
if wait_state app__ui__screen 4; then pass; else fail "PLAY did not start a course"; fi
[[ "$(state app__world__level_index)" == 0 ]] && pass || fail "PLAY started another course"

# Held on the field, the pointer pulls the dog; the world ticks meanwhile.
read -r tick0 x0 y0 < <(state app__world__tick app__world__dog__x:f32 app__world__dog__y:f32 | paste -sd' ')
move_to 1200 560
xdotool mousedown 1
# Held for 180 ticks of the world (about 3 s at 60 Hz; longer on a slow or
# busy machine, which counts fewer ticks per second).
for ((i = 0; i < 1200; ++i)); do
    (($(state app__world__tick) >= tick0 + 180)) && break
    sleep 0.05
done
read -r tick1 x1 y1 active tx ty < <(state app__world__tick app__world__dog__x:f32 app__world__dog__y:f32 \
    app__world__dog__target_active app__world__dog__target_x:f32 app__world__dog__target_y:f32 | paste -sd' ')
grab playing.png
xdotool mouseup 1
echo "dog ($x0, $y0) at tick $tick0 -> ($x1, $y1) at tick $tick1, target ($tx, $ty) active $active"
[[ "$active" == 1 ]] && pass || fail "the held pointer set no target"
if "$py" -c "import sys; sys.exit(0 if abs($tx - 1200) <= 2 and abs($ty - 560) <= 2 else 1)"; then
    pass
else
    fail "target ($tx, $ty) is not under the pointer (1200, 560)"
fi
if "$py" -c "
import math, sys
d0 = math.hypot(1200 - $x0, 560 - $y0)
d1 = math.hypot(1200 - $x1, 560 - $y1)
sys.exit(0 if d1 < d0 - 300 else 1)"; then
    pass
else
    fail "the dog did not close on the pointer"
fi
if ((tick1 >= tick0 + 180)); then pass; else fail "the world did not tick ($tick0 -> $tick1)"; fi

xdotool key Escape
for ((i = 0; i < 2400; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
wait "$pid"
status=$?
pid=""
[[ "$status" == 0 ]] && pass || fail "exit status $status after Escape"

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
