#!/usr/bin/env bash
# The configure-time layer check: a folder may include its own headers and
# those of folders below it, and nothing above it, beside it in the wrong
# direction, outside the order, or the subsystem's own top-level headers.
# game runs: 0
set -euo pipefail
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src/sub/low" "$work/src/sub/high" "$work/src/sub/stray"
cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(layers NONE)
include("$source_dir/cmake/door.cmake")
file(GLOB_RECURSE files \${CMAKE_SOURCE_DIR}/sub/*.h)
woldrun_check_layers(ROOT sub ORDER low high FILES \${files})
CMAKE

# case: the header's include line, the folder it sits in, whether the
# configuration must pass, and the words the refusal must hold
cases=(
    '#include "sub/low/a.h"|high|pass|'
    '#include "sub/high/b.h"|high|pass|'
    '#include "other/x.h"|low|pass|'
    '#include <sub/high/b.h>|low|pass|'
    '#include "sub/high/b.h"|low|fail|sub/low/ may not include "sub/high/b.h"'
    '  #  include "sub/top.h"|high|fail|sub/high/ may not include "sub/top.h"'
    '#include "sub/stray/s.h"|high|fail|may not include "sub/stray/s.h"'
    '|stray|fail|the folder sub/stray/ has no place in the layer order'
)
failures=0
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r line folder want words <<<"$entry"
    n=$((n + 1))
    find "$work/src/sub" -name '*.h' -delete
    : > "$work/src/sub/low/a.h"
    : > "$work/src/sub/high/b.h"
    printf '%s\n' "$line" >> "$work/src/sub/$folder/case.h"
    rm -rf "$work/build"
    if cmake -S "$work/src" -B "$work/build" > "$work/out.txt" 2>&1; then got=pass; else got=fail; fi
    if [[ $got != "$want" ]]; then
        echo "case $n ($line in $folder): configuration ${got}ed, expected $want"
        cat "$work/out.txt"
        failures=$((failures + 1))
    elif [[ -n $words ]] && ! tr -s ' \n' ' ' < "$work/out.txt" | grep -qF "$words"; then
        echo "case $n: the refusal does not say: $words"
        cat "$work/out.txt"
        failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]]
