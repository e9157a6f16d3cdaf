#!/usr/bin/env bash
# Black-box test of sprite drawing under a real X server (Xvfb): the game
# runs from a copy whose asset folder holds test pictures under every
# sprite name it loads (tests/gfx/sprite_pictures.py), loads all 21, and
# its menu screenshot shows them: the magenta title art with its yellow
# band over the whole picture and the cyan ornament.
# game runs: 1
set -u
exe="$1"
src="$2"

x11_tools=""
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_GFX_WATCH_ASSETS KAVRIN_DEV
failures=0
passes=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"
pictures="$src/tests/gfx/sprite_pictures.py"

mkdir -p "$work/game/app/assets"
cp "$exe" "$work/game/woldrun"
cp "$(dirname "$exe")/woldrun_sprite_decoder" "$work/game/"
cp "$(dirname "$exe")"/app/assets/*.ttf "$work/game/app/assets/" 2>/dev/null
python3 "$pictures" make "$work/game/app/assets/generated"

KAVRIN_GFX_LOG_SPRITES=1 KAVRIN_SCREENSHOT_ONCE="$work/shot.png" KAVRIN_SCREENSHOT_FRAME=120 \
    KAVRIN_EXIT_AFTER_SCREENSHOT=1 timeout 300 "$work/game/woldrun" 2>"$err" >/dev/null
status=$?
[[ $status == 0 ]] && passes=$((passes + 1)) || fail "exit status $status (want 0)"
loaded="$(grep -c "^gfx_load_sprite: $work/game/app/assets/generated/.* -> handle=" "$err")"
[[ $loaded == 21 ]] && passes=$((passes + 1)) || fail "$loaded sprites loaded, want 21"
grep -qF "gfx_load_sprite: $work/game/app/assets/generated/hud-digits.svg (220x72) -> handle=21 raster=220x72" "$err" &&
    passes=$((passes + 1)) || fail "the digit sheet is not the 21st sprite at 220x72"

# at_least NAME X0 Y0 X1 Y1 R G B SHARE: that share of the window pixels in
# the rectangle shows the colour (within 40 in every channel).
at_least() {
    local got
    got="$(python3 "$pictures" share "$work/shot.png" "$2" "$3" "$4" "$5" "$6" "$7" "$8" 40)"
    if python3 -c "import sys; sys.exit(0 if $got >= $9 else 1)"; then
        passes=$((passes + 1))
    else
        fail "$1: share $got of ($2,$3)-($4,$5) is ($6,$7,$8), want at least $9"
    fi
}
if [[ -f "$work/shot.png" ]]; then
    cp "$work/shot.png" "${WOLDRUN_KEEP_SCREENSHOT:-/dev/null}" 2>/dev/null
    size="$(python3 "$src/tests/gfx/check_image.py" "$work/shot.png" png)"
    w="$(echo "$size" | sed -n 's/^png \([0-9]*\)x\([0-9]*\) .*/\1/p')"
    h="$(echo "$size" | sed -n 's/^png \([0-9]*\)x\([0-9]*\) .*/\2/p')"
    # The title art fills the letterboxed picture: magenta above and below
    # its yellow band (rows 32 to 39 of 72).
    at_least title-top $((w / 20)) $((h / 8)) $((w / 6)) $((h / 4)) 255 0 255 0.9
    at_least title-band $((w * 3 / 5)) $((h * 33 / 72)) $((w * 9 / 10)) $((h * 38 / 72)) 255 255 0 0.9
    at_least title-bottom $((w * 3 / 5)) $((h * 7 / 8)) $((w * 9 / 10)) $((h * 19 / 20)) 255 0 255 0.9
    # The ornament, 64 logical units square at (466, 168) of 1600 x 720.
    at_least ornament $((w * 476 / 1600)) $((h * 178 / 720)) $((w * 520 / 1600)) $((h * 222 / 720)) 0 255 255 0.9
else
    fail "no screenshot"
fi
echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
