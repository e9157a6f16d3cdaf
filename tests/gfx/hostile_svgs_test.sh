#!/usr/bin/env bash
# Black-box test of SVG sprites that librsvg would spend gigabytes or
# minutes on (tests/support/make_hostile_svg.py): embedded pictures
# declaring tens of thousands of pixels a side, filters, text, masks, use
# fan-out, a gradient of 200,000 stops, tiny dashes, nested layers, gzip
# of 1 GiB of spaces, round caps and joins billions of pixels wide,
# selectors that walk siblings and nested clips in object units. Put at
# once in place of the two SVG sprites and of PNG sprites (as SVG text
# under the PNG's name), each is refused by the sprite check before
# librsvg reads it (a stroke, before it is drawn), with a line naming why: the game
# reaches its menu as quickly as ever, within its usual memory, and draws
# exactly what it draws when those files are missing. So are, in a run of
# their own, documents dear for the whole of their drawing rather than for
# one part: layers over rectangles that cover the raster, viewports
# clipping shapes drawn without antialiasing, a cascade of 1,000
# selectors, a style sheet's geometry, several budgets at their edges at
# once, selector lists walking every ancestor, reading its class list or
# a long attribute value (each refused before librsvg parses what it would
# have matched for up to a minute) and translucent rectangles filled and
# stroked over the raster; a document the check admits whose declared
# size is past the largest float (refused when it is fitted into its
# raster, before it is drawn); and, refused by their lengths before librsvg
# copies or compares them for every element, a case-insensitive substring
# test of 16,300 bytes, a namespace URI of 600,000 named by 60,000
# attributes, inherited values of 150,000 and 300,000 bytes (a font family
# given as an attribute and in a style, a reference to no element) and a
# style sheet's declaration of 15,000. SVG text under a PNG's name whose inner
# picture declares 20000 x 20000 is still drawn. Documents within every cap
# and budget that librsvg still spends many seconds on (506,730 distinct
# attribute values, each interned in its global table; every budget near
# its edge at once in 19 MB) are refused by the sprite decoder's CPU limit,
# within it, in a run of their own.
# game runs: 4
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"
make() { python3 "$src/tests/support/make_hostile_svg.py" "$@"; }

# KIND FILE REASON: the fixture, the sprite file it replaces (under
# generated/) and the reason of its refusal. The blurs and layers go in
# place of the two largest rasters, where they would cost the most.
cases=(
    "gzip hud-chrome.svg compressed"
    "use-fanout hud-digits.svg too-many-elements"
    "blurs title-aerial-20x9.png element"
    "layers pasture-seamless-tile-v4.png too-deep"
    "dashes fence-timber-rail.png property"
    "image-jpeg dog.png element"
    "image-png dog-run-1.png element"
    "image-bmp dog-run-2.png element"
    "image-pnm dog-run-3.png element"
    "image-svg sheep.png element"
    "feimage sheep-walk-1.png element"
    "convolve sheep-walk-2.png element"
    "turbulence wear-grazing-patch-v2.png element"
    "masks fence-timber-post.png element"
    "text fence-timber-gate.png element"
    "stops obstacle-hay-bales-v1.png too-many-stops"
    "round-cap obstacle-fieldstone-v1.png wide-stroke"
    "round-joins obstacle-timber-stack-v1.png wide-stroke"
    "selectors obstacle-water-trough-v1.png selector"
    "clip-layers title-sheep-ornament.png too-many-layers"
)
# Every sprite the menu loads has a case above, so these take the place of
# some of those files in a run of their own, the others still missing: its
# menu is the one without them all. Layers over covering rectangles go
# where the raster is large: the pasture tile's is a third larger than the
# 1600 x 720 the budgets of what covers the raster are measured on, so 16
# layers are too many there; on the title's, budgets each near its edge
# are too many together.
costly=(
    "budgets-together title-aerial-20x9.png too-costly"
    "opacity-layers pasture-seamless-tile-v4.png too-many-layers"
    "blend-layers hud-chrome.svg too-costly"
    "viewport-clips wear-grazing-patch-v2.png too-many-layers"
    "cascade obstacle-water-trough-v1.png too-much-css"
    "sheet-geometry obstacle-fieldstone-v1.png css"
    "selector-walks hud-digits.svg too-much-css"
    "selector-list dog-run-1.png too-much-css"
    "class-walks sheep.png too-much-css"
    "attribute-walks dog.png too-much-css"
    "attribute-values fence-timber-rail.png long-value"
    "translucent-strokes obstacle-hay-bales-v1.png too-many-elements"
    "substring-needle dog-run-3.png long-selector"
    "namespace-uri sheep-walk-2.png long-namespace"
    "inherited-font fence-timber-post.png long-value"
    "inherited-style fence-timber-gate.png long-style"
    "missing-reference obstacle-timber-stack-v1.png long-value"
    "sheet-declaration dog-run-2.png long-value"
    "huge-size sheep-walk-1.png huge-size"
)
# Refused by the decoder's limits rather than by the check: the HUD chrome's
# slot, where the game would have spent 29 s on the table, and the title's
# raster, the largest.
limited=(
    "atom-table hud-chrome.svg decoder-time"
    "budgets-at-once title-aerial-20x9.png decoder-time"
)
# Drawn in every run, so that the pictures differ only by the refused files.
nested="$assets/generated/wear-hoof-track.png"
python3 "$src/tests/support/make_hostile_sprite.py" nested-svg "$nested"

# refusals CASE...: passes for each case whose file the last run refused
# with its reason, before baking it.
refusals() {
    local entry kind file reason path
    for entry in "$@"; do
        read -r kind file reason <<<"$entry"
        path="$assets/generated/$file"
        if grep -qxF "Kavrin resource preparation: kind=sprite event=refused status=unsupported-svg path=$path reason=$reason" "$err" &&
            grep -qF "gfx_load_sprite: failed to bake $path " "$err"; then
            passes=$((passes + 1))
        else
            fail "$kind: no refusal of $file naming $reason"
        fi
    done
}

for entry in "${cases[@]}"; do
    read -r kind file reason <<<"$entry"
    rm "$assets/generated/$file"
done
checked_run missing "$work/missing.bmp" || exit 1

for entry in "${costly[@]}"; do
    read -r kind file reason <<<"$entry"
    make "$kind" "$assets/generated/$file"
done
if checked_run costly "$work/costly.bmp"; then
    refusals "${costly[@]}"
    if cmp -s "$work/missing.bmp" "$work/costly.bmp"; then
        passes=$((passes + 1))
    else
        fail "the menu differs from the one without the costly files"
    fi
fi

# limit_refusals CASE...: passes for each case whose file the decoder's
# limit refused with its word, within the limit (the hard CPU limit is a
# second past the soft one).
limit_refusals() {
    local entry kind file word path line cpu limit
    for entry in "$@"; do
        read -r kind file word <<<"$entry"
        path="$assets/generated/$file"
        line="$(grep -F "Kavrin resource preparation: kind=sprite event=refused status=decoder-refused path=$path reason=$word " "$err")"
        cpu="$(sed -n 's/.* cpu_ms=\([0-9]*\).*/\1/p' <<<"$line")"
        limit="$(sed -n 's/.* limit_ms=\([0-9]*\).*/\1/p' <<<"$line")"
        if [[ -n "$cpu" && -n "$limit" ]] && ((cpu <= limit + 1500)) &&
            grep -qF "gfx_load_sprite: failed to bake $path " "$err"; then
            passes=$((passes + 1))
        else
            fail "$kind: no refusal of $file naming $word within its limit"
        fi
    done
}

for entry in "${cases[@]}"; do
    read -r kind file reason <<<"$entry"
    rm -f "$assets/generated/$file"
done
for entry in "${limited[@]}"; do
    read -r kind file word <<<"$entry"
    make "$kind" "$assets/generated/$file"
done
if checked_run limited "$work/limited.bmp"; then
    limit_refusals "${limited[@]}"
    if cmp -s "$work/missing.bmp" "$work/limited.bmp"; then
        passes=$((passes + 1))
    else
        fail "the menu differs from the one without the files refused by the decoder's limits"
    fi
fi

for entry in "${cases[@]}"; do
    read -r kind file reason <<<"$entry"
    make "$kind" "$assets/generated/$file"
done
if checked_run hostile "$work/hostile.bmp"; then
    refusals "${cases[@]}"
    if grep -qF "gfx_load_sprite: failed path=/assets/generated/wear-hoof-track.png" "$err" ||
        grep -qF "path=$nested reason=" "$err"; then
        fail "nested-svg: not drawn"
    else
        passes=$((passes + 1))
    fi
    if cmp -s "$work/missing.bmp" "$work/hostile.bmp"; then
        passes=$((passes + 1))
    else
        fail "the menu differs from the one without the refused files"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
