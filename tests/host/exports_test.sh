#!/usr/bin/env bash
# Every game global is in the executable's dynamic symbol table under its
# state name, with the size of its whole storage.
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

count="$(wc -l <"$actual")"
if [[ "$count" == 525 ]] && diff -u "$expected" "$actual"; then
    echo "1 passed, 0 failed"
else
    echo "exported state symbols: $count (want 525 matching the inventory)"
    echo "0 passed, 1 failed"
    exit 1
fi
