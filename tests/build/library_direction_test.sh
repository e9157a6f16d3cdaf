#!/usr/bin/env bash
# The game and host libraries depend one way: the host library uses nothing
# that the game library defines (it reaches the game only through the entry
# table main hands it), and what the game uses of the host is declared in
# host/guest_api/. The link would not tell: the whole game library goes in
# first, so a host call into the game would still resolve.
# game runs: 0
set -euo pipefail
build=$(dirname "$1")
source_dir=$2
host_lib="$build/libwoldrun_host.a"
game_lib="$build/libwoldrun_game.a"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

defined() { nm -g --defined-only "$1" | awk 'NF == 3 { print $3 }' | sort -u; }
undefined() { nm -u "$1" | awk '$1 == "U" { print $2 }' | sort -u; }
defined "$host_lib" > "$work/host_defined"
defined "$game_lib" > "$work/game_defined"
undefined "$host_lib" > "$work/host_undefined"
undefined "$game_lib" > "$work/game_undefined"

failures=0
comm -12 "$work/host_undefined" "$work/game_defined" > "$work/host_into_game"
if [[ -s $work/host_into_game ]]; then
    echo "the host library uses what the game library defines:"
    c++filt < "$work/host_into_game"
    failures=$((failures + 1))
fi

comm -12 "$work/game_undefined" "$work/host_defined" | c++filt | sed 's/(.*//' > "$work/game_into_host"
if [[ ! -s $work/game_into_host ]]; then
    echo "the game library uses nothing of the host's: the symbols were not read"
    failures=$((failures + 1))
fi
while read -r name; do
    if ! grep -qE "\\b${name}\\(" "$source_dir"/host/guest_api/*.h; then
        echo "the game uses $name, which host/guest_api/ does not declare"
        failures=$((failures + 1))
    fi
done < "$work/game_into_host"
[[ $failures -eq 0 ]]
