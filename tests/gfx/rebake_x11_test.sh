#!/usr/bin/env bash
# Black-box test of a sprite that can be baked at one window and not at a
# larger one, under a real X server (Xvfb): the title art replaced by SVG
# text of ten translucent layers over rectangles that cover the picture,
# admitted on the title's raster at 1280 by 720 and refused for its layers
# at 2560 by 1440, where each layer costs four times the pixels. The game
# starts at 1280 by 720 and draws it; the window is then made 2560 by
# 1440. The re-bake at the new density is refused once, with its line, and
# not again at the frames drawn after it, which go on as quickly as ever;
# the window goes back to 1280 by 720, where the picture bakes again.
# game runs: 1
set -u
exe="$1"
src="$2"

x11_tools="xdotool"
x11_screen=2600x1500x24
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_GFX_WATCH_ASSETS KAVRIN_DEV \
    KAVRIN_SCREENSHOT_ONCE KAVRIN_GFX_LOG_SPRITES
failures=0
passes=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

mkdir -p "$work/game"
cp "$exe" "$work/game/woldrun"
cp "$(dirname "$exe")/woldrun_sprite_decoder" "$work/game/"
cp -R "$(dirname "$exe")/app" "$work/game/app"
title="$work/game/app/assets/generated/title-aerial-20x9.png"
python3 "$src/tests/support/make_hostile_svg.py" rebake-layers "$title"
refused="Kavrin resource preparation: kind=sprite event=refused status=unsupported-svg path=$title reason="
baked_large="gfx_load_sprite: failed to bake $title at logical=1600x720 raster=2560x1152"

# frames N: N more frames have been drawn, each shown by the input trace
# of a key the game does nothing with, pressed for it.
frames() {
    local k want deadline
    for ((k = 0; k < $1; ++k)); do
        want="$(grep -c 'key scancode=69 ' "$err")"
        xdotool key --window "$wid" F12
        deadline=$((SECONDS + 300))
        while ((SECONDS < deadline)) && [[ "$(grep -c 'key scancode=69 ' "$err")" -le $want ]]; do sleep 0.02; done
    done
}

: >"$err"
WOLDRUN_TRACE_INPUT=1 "$work/game/woldrun" 2>"$err" >/dev/null &
pid=$!
if ! wait_for "Kavrin input trace: tick=0 first frame"; then
    fail "no first frame"
else
    wid="$(xdotool search --name '^Woldrun$' | head -1)"
    frames 5
    if grep -qF "$refused" "$err" || grep -qF "gfx_load_sprite: failed to bake $title" "$err"; then
        fail "the title was refused at 1280 x 720"
    fi
    xdotool windowsize "$wid" 2560 1440
    if ! wait_for "$baked_large"; then
        fail "no refused re-bake at 2560 x 1440"
    else
        began=$SECONDS
        frames 10
        echo "10 frames after the refusal: $((SECONDS - began)) s"
        [[ "$(grep -cF "$refused" "$err")" == 1 ]] && passes=$((passes + 1)) ||
            fail "the re-bake was refused $(grep -cF "$refused" "$err") times, not once"
        [[ "$(grep -cF "$baked_large" "$err")" == 1 ]] && passes=$((passes + 1)) ||
            fail "the re-bake failed $(grep -cF "$baked_large" "$err") times, not once"
    fi
    # Back where it fits, the picture is baked again (logged as a
    # replacement only with sprite logging on, so seen as no new refusal
    # and no failed bake at the old raster).
    xdotool windowsize "$wid" 1280 720
    frames 5
    if grep -qF "gfx_load_sprite: failed to bake $title at logical=1600x720 raster=1280x576" "$err"; then
        fail "the title failed at 1280 x 720 again"
    else
        passes=$((passes + 1))
    fi
    xdotool key --window "$wid" Escape
    wait_gone "$pid" || kill -9 "$pid"
    wait "$pid"
    status=$?
    pid=""
    [[ $status == 0 ]] && passes=$((passes + 1)) || fail "exit status $status (want 0)"
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$err"; then fail "a sanitizer's report"; fi
fi
echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
