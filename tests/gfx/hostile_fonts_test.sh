#!/usr/bin/env bash
# Black-box test of font files whose loading would explode: sound in
# structure, but every character one glyph of thousands of curves swinging
# far outside its small box, or a few kilobytes of compound glyphs that
# stb_truetype would expand into billions of calls and copies, or nest
# deeper than it may (tests/support/make_hostile_font.py). Put in place of
# the body and heading fonts, each is refused with its line at every size
# the game loads (the curves by the bake, the compound glyphs by the file's
# check before it): the game reaches its menu as quickly as ever, within its
# usual memory, and draws exactly what it draws when those fonts are
# missing.
# game runs: 6
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"
make() { python3 "$src/tests/support/make_hostile_font.py" "$@"; }
body="$assets/woldrun_font.ttf"
heading="$assets/cinzel.ttf"
mv "$body" "$work/body.ttf"
mv "$heading" "$work/heading.ttf"

checked_run missing "$work/missing.bmp" || exit 1

# hostile NAME REFUSAL BODY-ARGS -- HEADING-ARGS: the fonts made with those
# arguments (none: the font stays missing), the menu drawn as without them,
# and every load of each refused with the line REFUSAL starts.
hostile() {
    local name="$1" refusal="$2" body_args=() heading_args=() loads
    shift 2
    while [[ $# -gt 0 && $1 != -- ]]; do body_args+=("$1"); shift; done
    [[ $# -gt 0 ]] && shift
    heading_args=("$@")
    rm -f "$body" "$heading"
    [[ ${#body_args[@]} -gt 0 ]] && make "$body" "${body_args[@]}"
    [[ ${#heading_args[@]} -gt 0 ]] && make "$heading" "${heading_args[@]}"
    checked_run "$name" "$work/$name.bmp" || return
    if grep -q "^kavrin_load_font: loaded" "$err"; then
        fail "$name: a font loaded"
        return
    fi
    # The body font is loaded at one size and the heading font at five.
    loads=0
    [[ ${#body_args[@]} -gt 0 ]] && loads=$((loads + 1))
    [[ ${#heading_args[@]} -gt 0 ]] && loads=$((loads + 5))
    if [[ "$(grep -c "^kavrin_load_font: $refusal " "$err")" != "$loads" ]]; then
        fail "$name: not every load refused with '$refusal'"
    elif ! cmp -s "$work/missing.bmp" "$work/$name.bmp"; then
        fail "$name: the menu differs from the one without the fonts"
    else
        passes=$((passes + 1))
    fi
}

# One unit high, so each curve is thousands of pixels tall at every size.
hostile tall-curves 'bake too costly' --points 2000 -- --points 20000
# An ordinary em with as many points as a glyph may have.
hostile many-points 'bake too costly' --points 65535 --normal-height --
# Lookups without end: a tree of empty glyphs ten wide a level, eight
# levels deep; and each character's glyph two of the one before.
hostile composite-calls 'stbtt_InitFont failed' --fan-out 8 -- --doubling
# One compound glyph of 60,000 and of 20,000 one-point components, each
# append copying all that came before.
hostile composite-copies 'stbtt_InitFont failed' --wide 60000 -- --wide 20000
# A glyph first met at the top and then 9 deep; 64 components of a
# 4,000-point glyph.
hostile composite-depth 'stbtt_InitFont failed' --late-depth 5 4 -- --wide 64 --leaf-points 4000

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
