#!/usr/bin/env bash
# What the SVG sprites of tests/support/make_hostile_svg.py cost the game:
# each put in place of a sprite in a copy of the asset root, the game run to
# its menu (frame 120) at a window of its own, timed with its peak resident
# size, and the word of its refusal, if any. One line a run:
#   KIND SPRITE WINDOW SECONDS PEAK_MB STATUS WORD
# A run is stopped at 300 s (status 124). The runs are long by design
# (minutes, while the check admits what they draw); run it by hand:
#   scripts/svg_attack_figures.sh build/woldrun [KIND:SPRITE:WxH ...]
# SPRITE "all" replaces every PNG sprite; KIND "none" replaces nothing and
# KIND "missing" removes the sprite, the menu a refusal leaves.
set -u
exe="${1:?usage: svg_attack_figures.sh WOLDRUN [KIND:SPRITE:WxH ...]}"
shift
src="$(cd "$(dirname "$0")/.." && pwd)"
title=title-aerial-20x9.png
pasture=pasture-seamless-tile-v4.png
runs=("$@")
if [[ ${#runs[@]} == 0 ]]; then
    runs=(
        none:-:1280x720 none:-:3840x2160 none:-:6100x2745
        missing:$title:3840x2160 missing:$pasture:3840x2160 missing:all:6100x2745
        blend-layers:$title:1280x720 blend-layers:$title:3840x2160 blend-layers:$title:6100x2745
        blend-layers:all:6100x2745
        opacity-layers:$pasture:1280x720 opacity-layers:$pasture:3840x2160
        viewport-clips:$title:1280x720 cascade:$title:1280x720 sheet-geometry:$title:1280x720
        budgets-together:$title:1280x720 budgets-together:$title:3840x2160
    )
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
unset KAVRIN_GFX_WATCH_ASSETS KAVRIN_DEV KAVRIN_REPLAY_PATH KAVRIN_GFX_LOG_SPRITES

for run in "${runs[@]}"; do
    IFS=: read -r kind sprite window <<<"$run"
    width="${window%x*}"
    height="${window#*x}"
    # A fresh copy a run: what one run replaced never reaches the next.
    rm -rf "$work/game" "$work/data"
    mkdir -p "$work/game"
    cp "$exe" "$work/game/woldrun"
    # A build from before the sprite decoder has none to copy.
    cp "$(dirname "$exe")/woldrun_sprite_decoder" "$work/game/" 2>/dev/null || true
    cp -R "$(dirname "$exe")/app" "$work/game/app"
    generated="$work/game/app/assets/generated"
    targets=("$generated/$sprite")
    [[ $sprite == all ]] && targets=("$generated"/*.png)
    for f in "${targets[@]}"; do
        case "$kind" in
            none) ;;
            missing) rm -f "$f" ;;
            *) python3 "$src/tests/support/make_hostile_svg.py" "$kind" "$f" ;;
        esac
    done
    env SDL_VIDEODRIVER=dummy KAVRIN_RECORDING_PRESENTATION=1 KAVRIN_RECORDING_WIDTH="$width" \
        KAVRIN_RECORDING_HEIGHT="$height" KAVRIN_RECORDING_FPS=60 KAVRIN_SCREENSHOT_ONCE="$work/shot.bmp" \
        KAVRIN_SCREENSHOT_FRAME=120 KAVRIN_EXIT_AFTER_SCREENSHOT=1 \
        /usr/bin/time -v -o "$work/time" timeout 300 "$work/game/woldrun" >/dev/null 2>"$work/stderr"
    status=$?
    seconds="$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
        for (i = 1; i <= n; ++i) s = s * 60 + t[i]; printf "%.1f", s }' "$work/time")"
    peak_mb="$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$work/time")"
    words="$(sed -n -e 's/.*event=refused status=unsupported-svg .*reason=\([a-z-]*\)$/\1/p' \
        -e 's/.*event=refused status=decoder-refused .*reason=\([a-z-]*\) .*/\1/p' "$work/stderr" |
        sort | uniq -c | awk '{ printf "%s%s(%d)", sep, $2, $1; sep = "," }')"
    echo "$kind $sprite $window $seconds $peak_mb $status ${words:--}"
done
