#!/usr/bin/env bash
# The door between the host and the game and the layer orders of gfx/,
# game/ and host/ in cmake/door.cmake, run on small trees of files: within a
# folder, down the order and to the decoder's protocol an include passes; up
# the order, to a subsystem's top headers from any layer, or in or into a
# folder without a place in the order it stops the check with the file and
# the include; the game's runtime includes nothing of game/, and the door's
# host rules hold inside the graphics folders as they do at gfx/ itself.
# game runs: 0
set -u
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/check.cmake" <<'CMAKE'
include("${DOOR}")
if(SIDE STREQUAL "gfx-layers")
    woldrun_check_layers(ROOT gfx ORDER ${WOLDRUN_GFX_LAYERS} FILES ${FILES})
elseif(SIDE STREQUAL "game-layers")
    woldrun_check_layers(ROOT game ORDER ${WOLDRUN_GAME_LAYERS} FILES ${FILES})
elseif(SIDE STREQUAL "host-layers")
    woldrun_check_layers(ROOT host ORDER ${WOLDRUN_HOST_LAYERS} FILES ${FILES})
else()
    woldrun_check_door(${SIDE} ${FILES})
endif()
CMAKE

# expect SIDE FILE INCLUDE WANT [MESSAGE]: one file holding the one include,
# checked on SIDE (host, game, decoder, or gfx-, game- or host-layers for
# that subsystem's order);
# WANT is pass or fail, and a failure must say MESSAGE.
expect() {
    local side="$1" file="$2" inc="$3" want="$4" message="${5:-}" tree out status
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/$(dirname "$file")"
    printf '#pragma once\n#include "%s"\n' "$inc" >"$tree/$file"
    out=$(cd "$tree" && cmake -DDOOR="$src/cmake/door.cmake" -DSIDE="$side" -DFILES="$tree/$file" \
        -P "$work/check.cmake" 2>&1)
    status=$?
    out=$(printf '%s' "$out" | tr -s ' \n' ' ')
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

# Within a folder, down the order, the decoder's protocol, outside gfx/.
expect gfx-layers gfx/drawing/a.cpp gfx/drawing/b.h pass
expect gfx-layers gfx/drawing/a.cpp gfx/text/fonts.h pass
expect gfx-layers gfx/drawing/a.cpp gfx/contract/render_contract.h pass
expect gfx-layers gfx/sprites/a.cpp gfx/decoder/decoder_protocol.h pass
expect gfx-layers gfx/frame/a.cpp gfx/capture/screenshot.h pass
expect gfx-layers gfx/device/a.cpp host/base/log.h pass
expect gfx-layers gfx/gfx_init.h gfx/frame/window.h pass
# Up the order, beside it the wrong way, and the top headers from a layer.
expect gfx-layers gfx/device/a.cpp gfx/sprites/sprites.h fail \
    'gfx/device/a.cpp: gfx/device/ may not include "gfx/sprites/sprites.h"'
expect gfx-layers gfx/sprites/a.cpp gfx/text/fonts.h fail 'gfx/sprites/ may not include "gfx/text/fonts.h"'
expect gfx-layers gfx/contract/a.h gfx/frame/window.h fail 'gfx/contract/ may not include "gfx/frame/window.h"'
expect gfx-layers gfx/capture/a.cpp gfx/frame/present.h fail 'gfx/capture/ may not include "gfx/frame/present.h"'
expect gfx-layers gfx/frame/a.cpp gfx/gfx_init.h fail 'gfx/frame/ may not include "gfx/gfx_init.h"'
# A folder the order does not name, as the file's or as the include's.
expect gfx-layers gfx/misc/a.cpp host/base/log.h fail 'the folder gfx/misc/ has no place in the layer order of gfx/'
expect gfx-layers gfx/frame/a.cpp gfx/misc/b.h fail 'gfx/frame/ may not include "gfx/misc/b.h"'
# The door's own rules hold in the folders too.
expect host gfx/frame/a.cpp host/frame_loop.h fail 'gfx/frame/a.cpp: the host side may not include "host/frame_loop.h"'
expect host gfx/frame/a.cpp host/base/log.h pass
expect host gfx/frame/a.cpp host/log.h fail 'the host side may not include "host/log.h"'
expect host gfx/frame/a.cpp game/screens/app.h fail 'the host side may not include "game/screens/app.h"'
expect game game/a.cpp gfx/contract/render_contract.h pass
expect game game/a.cpp gfx/text/fonts.h fail 'game/a.cpp: the game side may not include "gfx/text/fonts.h"'
expect decoder gfx/decoder/a.cpp gfx/svg/svg_check.h pass
expect decoder gfx/decoder/a.cpp gfx/device/gfx_state.h fail 'the decoder side may not include'

# The game's order, and its runtime below all of game/.
expect game-layers game/screens/a.cpp game/drawing/hud.h pass
expect game-layers game/world/a.cpp game/saving/progress.h fail 'game/world/ may not include "game/saving/progress.h"'
expect game guest_runtime/a.cpp host/guest_api/registry_api.h pass
expect game game/world/a.cpp guest_runtime/writer/command_writer.h pass
expect game guest_runtime/a.cpp game/world/world_model.h fail \
    'guest_runtime/a.cpp: the game side may not include "game/world/world_model.h"'
expect game guest_runtime/writer/a.cpp game/app/app.h fail 'may not include "game/app/app.h"'
expect game game/world/a.cpp gfx/writer/command_writer.h fail 'may not include "gfx/writer/command_writer.h"'
expect host host/a.cpp guest_runtime/writer/command_writer.h fail \
    'host/a.cpp: the host side may not include "guest_runtime/writer/command_writer.h"'
expect host gfx/text/a.cpp guest_runtime/state_globals.h fail 'may not include "guest_runtime/state_globals.h"'
# The host's leaves include nothing of the host above them.
expect host-layers host/base/a.cpp host/guest_api/name_key.h pass
expect host-layers host/base/a.cpp host/frame_loop.h fail 'host/base/ may not include "host/frame_loop.h"'
expect host-layers host/guest_api/a.h host/base/log.h fail 'host/guest_api/ may not include "host/base/log.h"'

if [[ $failures -ne 0 ]]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "every case held"
