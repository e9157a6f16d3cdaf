#!/usr/bin/env bash
# The configure-time door and the graphics layer order in cmake/door.cmake,
# run on small trees of files: an include within a folder or down the
# order passes; one up the order, one of the top headers from below the
# top, a folder without a place in the order and the host rules in a
# graphics folder each stop the check with the file and the include.
# game runs: 0
set -u
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/check.cmake" <<'CMAKE'
include("${DOOR}")
woldrun_check_door(${SIDE} ${FILES})
CMAKE

# expect SIDE FILE INCLUDE WANT [MESSAGE]: one file holding the one include,
# checked on SIDE; WANT is pass or fail, and a failure must say MESSAGE.
expect() {
    local side="$1" file="$2" inc="$3" want="$4" message="${5:-}" tree out status
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/$(dirname "$file")"
    printf '#pragma once\n#include "%s"\n' "$inc" >"$tree/$file"
    out=$(cd "$tree" && cmake -DDOOR="$src/cmake/door.cmake" -DSIDE="$side" -DFILES="$tree/$file" \
        -P "$work/check.cmake" 2>&1)
    status=$?
    if [[ "$want" == pass && $status -ne 0 ]]; then
        echo "FAIL: $side $file including $inc was refused: $out"
        failures=$((failures + 1))
    elif [[ "$want" == fail && $status -eq 0 ]]; then
        echo "FAIL: $side $file including $inc was let through"
        failures=$((failures + 1))
    elif [[ "$want" == fail && "$out" != *"$message"* ]]; then
        echo "FAIL: $side $file including $inc: no \"$message\" in: $out"
        failures=$((failures + 1))
    fi
}

# Within a folder, down the order, the decoder's protocol, the host's leaves.
expect host gfx/drawing/a.cpp gfx/drawing/b.h pass
expect host gfx/drawing/a.cpp gfx/text/fonts.h pass
expect host gfx/drawing/a.cpp gfx/contract/render_contract.h pass
expect host gfx/sprites/a.cpp gfx/decoder/decoder_protocol.h pass
expect host gfx/device/a.cpp host/log.h pass
expect host gfx/frame/a.cpp gfx/gfx_init.h pass
expect host gfx/gfx_init.h gfx/frame/window.h pass
expect host host/a.cpp gfx/device/gfx_state.h pass
# Up the order, and the top headers from below the top.
expect host gfx/device/a.cpp gfx/sprites/sprites.h fail \
    'gfx/device/a.cpp: gfx/device/ may not include "gfx/sprites/sprites.h"'
expect host gfx/contract/a.h gfx/frame/window.h fail \
    'gfx/contract/a.h: gfx/contract/ may not include "gfx/frame/window.h"'
expect host gfx/text/a.cpp gfx/gfx_init.h fail 'gfx/text/a.cpp: gfx/text/ may not include "gfx/gfx_init.h"'
# A folder the order does not name, as the file's or as the include's.
expect host gfx/misc/a.cpp host/log.h fail 'gfx/misc/a.cpp: its folder has no place in WOLDRUN_GFX_LAYERS'
expect host gfx/frame/a.cpp gfx/misc/b.h fail 'gfx/frame/a.cpp: "gfx/misc/b.h" lies in a folder with no place'
# The door's own rules hold in the folders too.
expect host gfx/frame/a.cpp host/frame_loop.h fail 'gfx/frame/a.cpp: the host side may not include "host/frame_loop.h"'
expect host gfx/frame/a.cpp game/screens/app.h fail 'the host side may not include "game/screens/app.h"'
expect game game/a.cpp gfx/contract/render_contract.h pass
expect game game/a.cpp gfx/text/fonts.h fail 'game/a.cpp: the game side may not include "gfx/text/fonts.h"'
expect decoder gfx/decoder/a.cpp gfx/svg/svg_check.h pass
expect decoder gfx/decoder/a.cpp gfx/device/gfx_state.h fail 'the decoder side may not include'

if [[ $failures -ne 0 ]]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "every case held"
