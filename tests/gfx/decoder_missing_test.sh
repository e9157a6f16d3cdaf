#!/usr/bin/env bash
# Black-box test of the game without a working sprite decoder: with none at
# the path it names (KAVRIN_GFX_SPRITE_DECODER), and with one that ends at
# once without answering, the game says so in one line (the missing one)
# or refuses each sprite with its word (the broken one), draws every
# sprite's fallback, exactly the menu it draws when every sprite file is
# missing, and goes on to exit as usual.
# game runs: 3
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"

mv "$assets/generated" "$work/generated"
mkdir "$assets/generated"
checked_run no-sprites "$work/no-sprites.bmp" || exit 1
rmdir "$assets/generated"
mv "$work/generated" "$assets/generated"

KAVRIN_GFX_SPRITE_DECODER="$work/no-such-decoder" checked_run missing "$work/missing.bmp"
if [[ $status == 0 ]]; then
    lines="$(grep -c "^Kavrin sprite decoder unavailable: path=$work/no-such-decoder error=" "$err")"
    if [[ $lines == 1 ]]; then
        passes=$((passes + 1))
    else
        fail "missing: $lines lines saying the decoder is unavailable (want 1)"
    fi
    if cmp -s "$work/no-sprites.bmp" "$work/missing.bmp"; then
        passes=$((passes + 1))
    else
        fail "missing: the menu differs from the one without sprites"
    fi
fi

printf '#!/bin/sh\nexit 3\n' >"$work/broken-decoder"
chmod +x "$work/broken-decoder"
KAVRIN_GFX_SPRITE_DECODER="$work/broken-decoder" checked_run broken "$work/broken.bmp"
if [[ $status == 0 ]]; then
    sprites="$(ls "$assets/generated" | wc -l)"
    refused="$(grep -c "^Kavrin resource preparation: kind=sprite event=refused status=decoder-refused path=$assets/generated/.* reason=decoder-crashed exit=3 " "$err")"
    if ((refused >= sprites)); then
        passes=$((passes + 1))
    else
        fail "broken: $refused sprites refused as decoder-crashed (want every one of $sprites)"
    fi
    if cmp -s "$work/no-sprites.bmp" "$work/broken.bmp"; then
        passes=$((passes + 1))
    else
        fail "broken: the menu differs from the one without sprites"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
