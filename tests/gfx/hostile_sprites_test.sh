#!/usr/bin/env bash
# Black-box test of sprite files that are not what a sprite may be. A few
# bytes of JPEG, GIF, QOI or BMP declaring a picture of gigabytes, and a PNG
# whose first chunk is not its header, each put in place of one packaged
# PNG, are refused before anything decodes them, each with a line naming
# what it is: the game reaches its menu as quickly as ever, within its usual
# memory, and draws exactly what it draws when those files are missing. So
# is a PNG whose image data inflates far past the rows its header declares
# (256 MiB and 2 GiB for a 1 x 1 picture): it is inflated no further than
# those rows, never buffered whole. So is a 1 x 1 PNG with Apple's chunk
# after its header, which has the decoder read the image data in a framing
# of its own, where it is 256 MiB of rows. So is a 128 x 72 PNG whose image
# data starts with 1 or 8 MiB of empty deflate blocks, four of those at
# once, which would cost the decoder minutes of rebuilding code tables for
# no bytes at all, and a 4096 x 4096 interlaced picture of 16 bits a
# channel, whose decode would hold 336 MB at once, and a 2 x 1 PNG whose
# first IDAT chunk is empty, which the decoder would copy to a null
# pointer. SVG text under a PNG's name whose inner picture declares
# 20000 x 20000 is drawn at its raster size, and a PNG whose rows zlib
# wrote in small blocks, after nearly as many empty blocks as the rows are
# worth, is drawn.
# game runs: 2
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"
# make KIND OUT: each kind is written once and copied after that, as
# several cases use the same one.
make() {
    [[ -f "$work/fixture-$1" ]] || python3 "$src/tests/support/make_hostile_sprite.py" "$1" "$work/fixture-$1"
    cp "$work/fixture-$1" "$2"
}

# KIND SPRITE CONTENT: the fixture, the sprite it replaces, and the end of
# its refusal line from the content word on ("drawn" when it loads).
cases=(
    "jpeg title-sheep-ornament jpeg"
    "gif dog gif"
    "qoi sheep qoi"
    "bmp fence-timber-post bmp"
    "cgbi obstacle-fieldstone-v1 png-without-leading-ihdr"
    "nested-svg wear-hoof-track drawn"
    "rows-256m obstacle-hay-bales-v1 png-rows-past-header declared_bytes=5"
    "rows-2g fence-timber-rail png-rows-past-header declared_bytes=5"
    "cgbi-after-ihdr obstacle-water-trough-v1 png-data-framing declared_bytes=5"
    "empty-blocks-1m dog-run-1 png-block-work declared_bytes=36936"
    "empty-blocks-8m dog-run-2 png-block-work declared_bytes=36936"
    "empty-blocks-8m dog-run-3 png-block-work declared_bytes=36936"
    "empty-blocks-8m sheep-walk-1 png-block-work declared_bytes=36936"
    "empty-blocks-8m sheep-walk-2 png-block-work declared_bytes=36936"
    "rgba16-interlaced fence-timber-gate png-decode-memory predicted_bytes=335813603 limit=300000000"
    "many-blocks obstacle-timber-stack-v1 drawn"
    "empty-idat wear-grazing-patch-v2 png-empty-idat declared_bytes=7"
)

# The picture without the refused files; the SVG text is in place in both.
for entry in "${cases[@]}"; do
    read -r kind sprite content <<<"$entry"
    if [[ $content == drawn ]]; then
        make "$kind" "$assets/generated/$sprite.png"
    else
        rm "$assets/generated/$sprite.png"
    fi
done
checked_run missing "$work/missing.bmp" || exit 1

for entry in "${cases[@]}"; do
    read -r kind sprite content <<<"$entry"
    make "$kind" "$assets/generated/$sprite.png"
done
if checked_run hostile "$work/hostile.bmp"; then
    for entry in "${cases[@]}"; do
        read -r kind sprite content <<<"$entry"
        file="$assets/generated/$sprite.png"
        if [[ $content == drawn ]]; then
            if grep -qF "gfx_load_sprite: failed path=/assets/generated/$sprite.png" "$err"; then
                fail "$kind: not drawn"
            else
                passes=$((passes + 1))
            fi
        elif grep -qxF "Kavrin resource preparation: kind=sprite event=refused status=unsupported-content path=$file content=$content" "$err"; then
            passes=$((passes + 1))
        else
            fail "$kind: no refusal naming $content"
        fi
    done
    if cmp -s "$work/missing.bmp" "$work/hostile.bmp"; then
        passes=$((passes + 1))
    else
        fail "the menu differs from the one without the refused files"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
