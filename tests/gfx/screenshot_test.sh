#!/usr/bin/env bash
# Black-box capture runs of the executable: the one screenshot, its format by
# extension, the exit after it, and the files checked by an independent
# reader (tests/gfx/check_image.py, Python's zlib and struct).
# game runs: 8
set -u
exe="$1"
src="$2"
check="$src/tests/gfx/check_image.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
unset KAVRIN_RECORDING_PRESENTATION KAVRIN_SCREENSHOT_ONCE KAVRIN_SCREENSHOT_FRAME \
    KAVRIN_EXIT_AFTER_SCREENSHOT KAVRIN_PARITY_CAPTURE_STAGE KAVRIN_REPLAY_PATH
# The main case runs on a real X server when there is one to start. Its GL
# client libraries leave allocations behind at exit that are none of ours,
# so leak checking is off for that run only; every other case runs on SDL's
# dummy video driver with the sanitizers as given.
dummy=(env SDL_VIDEODRIVER=dummy)
. "$src/tests/support/x_server.sh"
if command -v Xvfb >/dev/null 2>&1; then
    x11=(x_server_run 1280x1024x24 env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0")
else
    x11=("${dummy[@]}")
fi
run=("${dummy[@]}")
passes=0
failures=0

ok() { passes=$((passes + 1)); }
bad() {
    echo "FAIL $1"
    [[ -f "$work/stderr" ]] && sed 's/^/    /' "$work/stderr"
    failures=$((failures + 1))
}

# capture NAME -- env assignments...: runs the game until it stops itself
# after the capture; fails the case unless it exits 0.
capture() {
    local name="$1"
    shift 2
    "${run[@]}" timeout 300 env KAVRIN_EXIT_AFTER_SCREENSHOT=1 "$@" "$exe" >/dev/null 2>"$work/stderr"
    local status=$?
    if [[ $status != 0 ]]; then
        bad "$name: exit status $status"
        return 1
    fi
    return 0
}

# image NAME FILE FORMAT [EXPECTED-READER-LINE]
image() {
    local out
    if ! out="$(python3 "$check" "$2" "$3")"; then
        bad "$1: $out"
    elif [[ -n "${4:-}" && "$out" != "$4" ]]; then
        bad "$1: got '$out', want '$4'"
    else
        ok
    fi
}

# The frame drawn at frame 30, as a PNG of the window's drawable size.
run=("${x11[@]}")
if capture png-frame-30 -- KAVRIN_SCREENSHOT_ONCE="$work/shot.png" KAVRIN_SCREENSHOT_FRAME=30; then
    image png-frame-30 "$work/shot.png" png
fi
run=("${dummy[@]}")

# A 1 by 1 picture is exactly 73 bytes; the stage label is logged after it.
if capture png-1x1 -- KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH=1 KAVRIN_RECORDING_HEIGHT=1 \
    KAVRIN_RECORDING_FPS=60 KAVRIN_SCREENSHOT_ONCE="$work/one.png" KAVRIN_SCREENSHOT_FRAME=3x \
    KAVRIN_PARITY_CAPTURE_STAGE=boot; then
    image png-1x1 "$work/one.png" png "png 1x1 73"
    if grep -qxF "Kavrin parity capture: stage=boot path=$work/one.png frame=1 backend=sdl surface_generation=1 renderer_generation=1" "$work/stderr"; then
        ok
    else
        bad "png-1x1: parity capture line"
    fi
fi

# The extension decides the format, in any case; anything else is a BMP.
if capture upper-png -- KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH=3 KAVRIN_RECORDING_HEIGHT=2 \
    KAVRIN_RECORDING_FPS=60 KAVRIN_SCREENSHOT_ONCE="$work/UP.PNG"; then
    image upper-png "$work/UP.PNG" png "png 3x2 94"
fi
if capture bmp -- KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH=2 KAVRIN_RECORDING_HEIGHT=2 \
    KAVRIN_RECORDING_FPS=60 KAVRIN_SCREENSHOT_ONCE="$work/two.bmp"; then
    image bmp "$work/two.bmp" bmp "bmp 2x2 70"
fi
if capture no-extension -- KAVRIN_SCREENSHOT_ONCE="$work/plain" KAVRIN_SCREENSHOT_FRAME=2; then
    image no-extension "$work/plain" bmp
fi

# A relative path lands below the asset root beside the executable.
rel="woldrun-screenshot-test-$$.png"
if capture relative -- KAVRIN_SCREENSHOT_ONCE="$rel"; then
    image relative "$(dirname "$exe")/app/$rel" png
fi
rm -f "$(dirname "$exe")/app/$rel"

# An unwritable path is reported, and the run still stops after that frame.
if capture unwritable -- KAVRIN_SCREENSHOT_ONCE="$work/missing/dir/shot.png"; then
    if grep -qxF "failed to capture screenshot: $work/missing/dir/shot.png" "$work/stderr" &&
        [[ ! -e "$work/missing" ]]; then
        ok
    else
        bad "unwritable: no failure line"
    fi
fi

# A path longer than 1,023 bytes is refused whole, never cut to a shorter
# name (here a BMP beside it); the run still stops after the attempt.
deep="$work/long"
for _ in 1 2 3 4; do deep="$deep/$(head -c 240 /dev/zero | tr '\0' d)"; done
mkdir -p "$deep"
long="$deep/$(head -c $((1030 - ${#deep} - 5)) /dev/zero | tr '\0' p).png"
if capture long-path -- KAVRIN_SCREENSHOT_ONCE="$long"; then
    if [[ ${#long} == 1030 && -z "$(ls -A "$deep")" ]] &&
        grep -qF "Kavrin screenshot path refused: 1030 bytes, more than 1023; no screenshot is written" "$work/stderr" &&
        grep -qxF "failed to capture screenshot: (path longer than 1023 bytes)" "$work/stderr"; then
        ok
    else
        bad "long-path: written under a cut path, or no refusal line ($(ls -A "$deep" | head -c 80))"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
