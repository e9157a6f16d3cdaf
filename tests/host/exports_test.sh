#!/usr/bin/env bash
# Every game global is in the executable's dynamic symbol table under its
# state name, with the size of its whole storage.
set -u
exe="$1"
src="$2"
expected="$(mktemp)"
actual="$(mktemp)"
trap 'rm -f "$expected" "$actual"' EXIT

# From the inventory: symbol name and storage size in bytes.
sed -nE 's/^KV_SCALAR\(([a-z0-9]+), [^,]+, "[^"]*", "([^"]+)".*/kavrin_state_scalar__\2 4/p' \
    "$src/guest_runtime/state_inventory.def" >"$expected"
sed -nE 's/^KV_ARRAY\(([a-z0-9]+), [^,]+, "[^"]*", "[^"]*", "([^"]+)", ([0-9]+),.*/\1 \2 \3/p' \
    "$src/guest_runtime/state_inventory.def" |
    awk '{ w = ($1 == "u8") ? 1 : 4; print "kavrin_state_array__" $2, $3 * w }' >>"$expected"
sort -o "$expected" "$expected"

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
