#!/usr/bin/env bash
# Every game global is in the executable's dynamic symbol table under its
# state name, with the size of its whole storage.
# game runs: 0
set -u
exe="$1"
expected="$(mktemp)"
actual="$(mktemp)"
trap 'rm -f "$expected" "$actual"' EXIT

# From the inventory, as the build expanded it: symbol name and storage size
# in bytes.
sort "$(dirname "$exe")/generated/state_exports.txt" >"$expected"

nm -D -S --defined-only "$exe" | while read -r _ size _ name; do
    [[ "$name" == kavrin_state_* ]] && echo "$name $((16#$size))"
done |
    sort >"$actual"

# The state snapshot's three functions are exported by name as well.
snapshot_exports="$(nm -D --defined-only "$exe" | awk '$2 == "T" && $3 ~ /^kavrin_replay_state_snapshot_/ { print $3 }' |
    sort | tr '\n' ' ')"
want_snapshot="kavrin_replay_state_snapshot_restore kavrin_replay_state_snapshot_size kavrin_replay_state_snapshot_write "

count="$(wc -l <"$actual")"
if [[ "$count" == 525 ]] && diff -u "$expected" "$actual" && [[ "$snapshot_exports" == "$want_snapshot" ]]; then
    echo "1 passed, 0 failed"
else
    echo "exported state symbols: $count (want 525 matching the inventory)"
    echo "exported snapshot functions: $snapshot_exports"
    echo "0 passed, 1 failed"
    exit 1
fi
