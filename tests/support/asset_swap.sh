# Shared start of the black-box tests that put a file of their own in place
# of a packaged asset. Source it after setting exe and src: it copies the
# executable and its asset root into a private work folder (removed at
# exit), so that a replaced file never touches the build's own, and gives
# run_menu, which runs that copy to the menu and its screenshot.
work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
unset KAVRIN_GFX_WATCH_ASSETS KAVRIN_DEV KAVRIN_REPLAY_PATH KAVRIN_SCREENSHOT_ONCE KAVRIN_SCREENSHOT_FRAME \
    KAVRIN_EXIT_AFTER_SCREENSHOT KAVRIN_GFX_LOG_SPRITES
game="$work/game/woldrun"
assets="$work/game/app/assets"
mkdir -p "$work/game"
cp "$exe" "$game"
# The game decodes its sprites in the decoder beside it.
cp "$(dirname "$exe")/woldrun_sprite_decoder" "$work/game/"
cp -R "$(dirname "$exe")/app" "$work/game/app"
passes=0
failures=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

# Peak memory is a figure of the plain build only: the sanitizers' shadow
# memory and quarantine make their own.
sanitized=0
if ldd "$exe" 2>/dev/null | grep -qE 'lib(asan|ubsan)'; then sanitized=1; fi

# The longest one run may take before it counts as hung: a run to the menu
# takes a few seconds, tens under the sanitizers on a loaded machine.
run_limit_s=300

# The recording window and the frame run_menu stops at, and the peak
# resident size checked_run allows in the plain build: a case that needs a
# larger window sets them for its run (its frames need memory of their own).
run_width=1280
run_height=720
run_frame=120
peak_limit_kb=$((300 * 1000 * 1000 / 1024))

# run_menu SHOT: runs the copy to frame 120 (the menu, its assets loaded;
# run_frame) in a 1280 by 720 window (run_width, run_height) with a
# presented-frame clock, so that the same assets give the same picture,
# saves the screenshot to SHOT and exits. Leaves the exit status in
# status (124 when it ran past the limit) and the largest resident size
# seen, in KiB, in peak_kb.
run_menu() {
    local shot="$1" hwm ended=0 deadline=$((SECONDS + run_limit_s))
    : >"$err"
    env SDL_VIDEODRIVER=dummy KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH="$run_width" \
        KAVRIN_RECORDING_HEIGHT="$run_height" KAVRIN_RECORDING_FPS=60 KAVRIN_SCREENSHOT_ONCE="$shot" \
        KAVRIN_SCREENSHOT_FRAME="$run_frame" KAVRIN_EXIT_AFTER_SCREENSHOT=1 "$game" 2>"$err" >/dev/null &
    pid=$!
    peak_kb=0
    while ((SECONDS < deadline)); do
        # A process that has ended (a zombie until it is waited for) has no
        # memory left; the high-water mark only grows, so the last one read
        # is the peak but for what exiting adds.
        hwm="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
        if [[ -z "$hwm" ]]; then
            ended=1
            break
        fi
        peak_kb="$hwm"
        sleep 0.05
    done
    if [[ $ended == 0 ]]; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=124
    else
        wait "$pid"
        status=$?
    fi
    pid=""
}

# checked_run NAME SHOT: run_menu, failing the case unless the run exits 0,
# without a sanitizer's report, and (in the plain build) under 300 MB
# (peak_limit_kb).
checked_run() {
    local began
    began="$(date +%s.%N)"
    run_menu "$2"
    echo "run $1: status $status, $(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s," \
        "peak ${peak_kb} KiB"
    if [[ $status != 0 ]]; then
        fail "$1: exit status $status"
        return 1
    fi
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$err"; then
        fail "$1: a sanitizer's report"
        return 1
    fi
    if [[ $sanitized == 0 && $peak_kb -ge $peak_limit_kb ]]; then
        fail "$1: peak resident size ${peak_kb} KiB"
        return 1
    fi
    return 0
}
