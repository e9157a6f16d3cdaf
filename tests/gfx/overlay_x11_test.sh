#!/usr/bin/env bash
# Black-box test of the performance overlay under a real X server (Xvfb):
# a real F3 key press switches it on, the window's picture (read from the X
# server) shows the panel and its text over the game's top-left corner, and
# the next F3 takes it away again; both switches are logged.
# game runs: 1
set -u
exe="$1"
src="$2"

x11_tools="xdotool import cmp"
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_SCREENSHOT_ONCE
failures=0
passes=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

: >"$err"
WOLDRUN_TRACE_INPUT=1 KAVRIN_GFX_LOG_SPRITES=1 "$exe" 2>"$err" >/dev/null &
pid=$!
if ! wait_for "Kavrin input trace: tick=0 first frame"; then
    fail "no first frame"
    echo "$passes passed, $failures failed"
    exit 1
fi
wid="$(xdotool search --name '^Woldrun$' | head -1)"
# The game's logical size, letterboxed into the window.
logical="$(sed -n 's/^Kavrin window presentation: .* logical=\([0-9]*x[0-9]*\) .*/\1/p' "$err" | tail -1)"

shot() {  # NAME: the window's picture as a binary PPM, a few frames after a change
    sleep 0.5
    import -window "$wid" -depth 8 "ppm:$work/$1.ppm"
}
# The game loads its assets over its first frames: wait for the last one
# (a slow bake can hold the loading screen still for longer than a shot
# takes), then until the picture holds still before taking the one without
# the overlay.
wait_for "generated/hud-digits.svg (220x72) -> handle=" || fail "the loading screen did not end"
shot before
for ((i = 0; i < 30; ++i)); do
    mv "$work/before.ppm" "$work/earlier.ppm"
    shot before
    cmp -s "$work/earlier.ppm" "$work/before.ppm" && break
done
xdotool key F3
wait_for "performance HUD on (F3 toggles)" || fail "no on line"
shot on
xdotool key F3
wait_for "performance HUD off (F3 toggles)" || fail "no off line"
shot off
xdotool key Escape
wait_gone "$pid"
wait "$pid"
status=$?
pid=""
[[ $status == 0 ]] && passes=$((passes + 1)) || fail "exit status $status (want 0)"
in_order log-lines "performance HUD on (F3 toggles)" "performance HUD off (F3 toggles)" \
    "Kavrin quit requested: Escape key"
if [[ "$(grep -c 'performance HUD' "$err")" == 2 ]]; then passes=$((passes + 1)); else fail "one line per F3"; fi

if out="$(python3 "$src/tests/gfx/overlay_pictures.py" "$work" "$logical")"; then
    passes=$((passes + 1))
else
    fail "pictures: $out"
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
