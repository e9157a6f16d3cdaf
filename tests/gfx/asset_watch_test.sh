#!/usr/bin/env bash
# Black-box test of the asset watch switch: the watch thread runs exactly
# when the switches ask for it (seen in the process's thread names), and a
# run with it stops and exits cleanly (the thread joined at shutdown).
# With the switch on, the HUD chrome is replaced after its bake by a file
# parsed and then refused on its raster while another file under the asset
# root changes every 20 ms: the refused file is read once, not again at
# each change elsewhere, and the game goes on to its frame.
# game runs: 5
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"
unset KAVRIN_RECORDING_PRESENTATION
toucher=""
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; [[ -n "$toucher" ]] && kill "$toucher" 2>/dev/null; rm -rf "$work"' EXIT
hud="$assets/generated/hud-chrome.svg"
python3 "$src/tests/support/make_hostile_svg.py" translucent-strokes-hud "$work/hud-refused.svg"
refused="Kavrin resource preparation: kind=sprite event=refused status=unsupported-svg path=$hud reason=too-costly"

# watch_case NAME WANT [VAR=VALUE...]: WANT is 1 when the thread should run.
# With swap=1, the HUD chrome is replaced once baked, and another file is
# touched every 20 ms until the run ends.
swap=0
watch_case() {
    local name="$1" want="$2" seen=0 task status n
    shift 2
    : >"$err"
    env SDL_VIDEODRIVER=dummy WOLDRUN_TRACE_INPUT=1 KAVRIN_SCREENSHOT_ONCE="$work/shot.bmp" \
        KAVRIN_SCREENSHOT_FRAME=120 KAVRIN_EXIT_AFTER_SCREENSHOT=1 "$@" "$game" 2>"$err" >/dev/null &
    pid=$!
    if [[ $swap == 1 ]]; then
        if ! wait_for "gfx_load_sprite: $hud ("; then
            fail "$name: no bake of the HUD chrome"
        else
            # Newer than the bake by more than the watch's one-second clock.
            cp "$work/hud-refused.svg" "$hud.new"
            touch -d "@$(($(date +%s) + 100))" "$hud.new"
            mv "$hud.new" "$hud"
            (while :; do touch "$assets/touched"; sleep 0.02; done) &
            toucher=$!
        fi
    fi
    if ! wait_for "Kavrin input trace: tick=0 first frame"; then
        fail "$name: no first frame"
    else
        for task in /proc/"$pid"/task/*/comm; do
            [[ "$(cat "$task" 2>/dev/null)" == kavrin-watch ]] && seen=1
        done
        if [[ $seen == "$want" ]]; then passes=$((passes + 1)); else fail "$name: watch thread seen=$seen, want $want"; fi
    fi
    timeout 300 tail --pid="$pid" -f /dev/null
    wait "$pid"
    status=$?
    pid=""
    if [[ -n "$toucher" ]]; then
        kill "$toucher" 2>/dev/null
        wait "$toucher" 2>/dev/null
        toucher=""
    fi
    if [[ $status == 0 ]]; then passes=$((passes + 1)); else fail "$name: exit status $status"; fi
    if [[ $swap == 1 ]]; then
        # Most frames after the swap took back a change elsewhere under the
        # root; the refused file was read at one of them.
        n="$(grep -cF "$refused" "$err")"
        [[ $n == 1 ]] && passes=$((passes + 1)) || fail "$name: the replaced HUD chrome was refused $n times, not once"
        [[ -f "$work/shot.bmp" ]] && passes=$((passes + 1)) || fail "$name: no screenshot at frame 300"
    fi
    rm -f "$work/shot.bmp"
}

watch_case dev 1 KAVRIN_DEV=1
swap=1 watch_case switch-on 1 KAVRIN_GFX_WATCH_ASSETS=1 KAVRIN_GFX_LOG_SPRITES=1 KAVRIN_SCREENSHOT_FRAME=300
watch_case switch-off-wins 0 KAVRIN_GFX_WATCH_ASSETS=0 KAVRIN_DEV=1
watch_case unset 0
watch_case dev-not-one 0 KAVRIN_DEV=yes

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
