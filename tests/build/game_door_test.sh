#!/usr/bin/env bash
# The door at configure time, on the game's side and the host's: the game's
# runtime includes nothing of game/, the command writer is the runtime's (a
# game file reaches it there and nowhere under gfx/), and the host includes
# neither the runtime nor its writer.
# game runs: 0
set -euo pipefail
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src/game/world" "$work/src/guest_runtime/writer" "$work/src/host" "$work/src/gfx"
cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(door NONE)
include("$source_dir/cmake/door.cmake")
file(GLOB_RECURSE game_files \${CMAKE_SOURCE_DIR}/game/*.h \${CMAKE_SOURCE_DIR}/guest_runtime/*.h)
file(GLOB_RECURSE host_files \${CMAKE_SOURCE_DIR}/host/*.h \${CMAKE_SOURCE_DIR}/gfx/*.h)
woldrun_check_door(game \${game_files})
woldrun_check_door(host \${host_files})
CMAKE

# case: the include line, the file it sits in, whether the configuration
# must pass, and the words the refusal must hold
cases=(
    '#include "guest_runtime/maths.h"|game/world/case.h|pass|'
    '#include "guest_runtime/writer/command_writer.h"|game/world/case.h|pass|'
    '#include "guest_runtime/text.h"|guest_runtime/writer/case.h|pass|'
    '#include "host/guest_api/registry_api.h"|guest_runtime/case.h|pass|'
    '#include "game/world/world_model.h"|guest_runtime/case.h|fail|guest_runtime/case.h: the game side may not include "game/world/world_model.h"'
    '#include "game/app/app.h"|guest_runtime/writer/case.h|fail|may not include "game/app/app.h"'
    '#include "gfx/writer/command_writer.h"|game/world/case.h|fail|may not include "gfx/writer/command_writer.h"'
    '#include "guest_runtime/writer/command_writer.h"|host/case.h|fail|host/case.h: the host side may not include "guest_runtime/writer/command_writer.h"'
    '#include "guest_runtime/state_globals.h"|gfx/case.h|fail|may not include "guest_runtime/state_globals.h"'
)
failures=0
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r line file want words <<<"$entry"
    n=$((n + 1))
    find "$work/src" -name '*.h' -delete
    printf '%s\n' "$line" > "$work/src/$file"
    rm -rf "$work/build"
    if cmake -S "$work/src" -B "$work/build" > "$work/out.txt" 2>&1; then got=pass; else got=fail; fi
    if [[ $got != "$want" ]]; then
        echo "case $n ($line in $file): configuration ${got}ed, expected $want"
        cat "$work/out.txt"
        failures=$((failures + 1))
    elif [[ -n $words ]] && ! tr -s ' \n' ' ' < "$work/out.txt" | grep -qF "$words"; then
        echo "case $n: the refusal does not say: $words"
        cat "$work/out.txt"
        failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]]
