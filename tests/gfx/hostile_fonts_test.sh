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
# missing. A heading font admitted at every size, but whose largest size
# cannot be baked again for a 5120 by 2880 window, fails that one bake
# once, not at every text the game measures and draws. A body font whose
# one glyph's box is wider than any atlas is refused before stb_truetype
# writes it past the bitmap. And in the plain build, whose memory is the
# game's own: the real heading font padded to the most bytes a font file
# may have, and rewritten each time it is opened, loaded at its five sizes,
# is held once; two such fonts whose glyph boxes ask for the largest atlas
# at four sizes stay within the fonts' memory budget.
# game runs: 11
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
# The space 11,111 units wide in a font ten units high: 40,000 pixels at
# the body font's raster, which wrote some 16 KB past the bake bitmap.
hostile wide-box 'glyph too wide' --box 11111 278 --box-on-space --

# Tall curves at an ordinary em, within budget at every size at 2/1; at the
# 16/5 of a 5120-pixel-wide window the wordmark's 110 pixels become a
# raster of 352 that passes the budget. The body font is the real one.
rm -f "$body" "$heading"
cp "$work/body.ttf" "$body"
make "$heading" --points 22 --normal-height
run_width=5120
run_height=2880
run_frame=90
# A window this large takes some 500 MB with the game's own fonts.
peak_limit_kb=$((1000 * 1000 * 1000 / 1024))
if checked_run late-costly "$work/late-costly.bmp"; then
    if [[ "$(grep -c '^kavrin_load_font: loaded .*/cinzel\.ttf ' "$err")" != 5 ]]; then
        fail "late-costly: the heading font was not admitted at every size"
    elif [[ "$(grep -c '^kavrin_load_font: bake too costly ' "$err")" != 1 ]] ||
        ! grep -q '^kavrin_load_font: bake too costly size=352 ' "$err"; then
        fail "late-costly: the wordmark's bake did not fail exactly once"
    else
        passes=$((passes + 1))
    fi
fi

# The real fonts, then the heading font padded to 64 MiB and rewritten each
# time it is opened (a preloaded open that changes its last bytes first):
# the five sizes keep the copy the first one read, so the padding costs the
# game about one file more than the real fonts (five copies would be
# 320 MB). Then two 64 MiB fonts whose boxes need 4096 atlases at the body
# size and at three heading sizes (some 400 MB unbounded): the fonts'
# memory budget refuses what has no room, within 300 MB of the real fonts.
if [[ $sanitized == 0 ]]; then
    cat >"$work/rewrite.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
typedef int (*open_fn)(const char *, int, ...);
static unsigned opened;
static int open_rewritten(const char *name, const char *path, int flags, va_list ap) {
    const open_fn real = (open_fn)dlsym(RTLD_NEXT, name);
    const size_t n = strlen(path);
    if (n >= 11 && strcmp(path + n - 11, "/cinzel.ttf") == 0) {
        const int fd = real(path, O_WRONLY);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 4) {
            ++opened;
            // A write that fails leaves the file as it was, and the case
            // then tests less but still holds.
            if (pwrite(fd, &opened, 4, st.st_size - 4) != 4) {
            }
        }
        if (fd >= 0) close(fd);
    }
    return real(path, flags, va_arg(ap, int));
}
int open(const char *path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = open_rewritten("open", path, flags, ap);
    va_end(ap);
    return fd;
}
int open64(const char *path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = open_rewritten("open64", path, flags, ap);
    va_end(ap);
    return fd;
}
C
    if ! cc -shared -fPIC -o "$work/rewrite.so" "$work/rewrite.c" -ldl; then
        fail "the rewriting open did not build"
    fi
    rm -f "$body" "$heading"
    cp "$work/body.ttf" "$body"
    cp "$work/heading.ttf" "$heading"
    run_width=1280
    run_height=720
    run_frame=120
    if checked_run real "$work/real.bmp"; then
        real_kb=$peak_kb
        truncate -s 67108864 "$heading"
        peak_limit_kb=$((1000 * 1000 * 1000 / 1024))
        if LD_PRELOAD="$work/rewrite.so" checked_run padded "$work/padded.bmp"; then
            if ! cmp -s "$work/real.bmp" "$work/padded.bmp"; then
                fail "padded: the menu differs from the one with the real fonts"
            elif ((peak_kb - real_kb >= 2 * 67108864 / 1024)); then
                fail "padded: $((peak_kb - real_kb)) KiB more than with the real fonts"
            else
                passes=$((passes + 1))
            fi
        fi
        make "$body" --box 60 60
        make "$heading" --box 18 18
        truncate -s 67108864 "$body" "$heading"
        if LD_PRELOAD="$work/rewrite.so" checked_run budget "$work/budget.bmp"; then
            if ! grep -q '^kavrin_load_font: font memory over budget ' "$err"; then
                fail "budget: no size was refused for the fonts' memory"
            elif ((peak_kb - real_kb >= 300 * 1000 * 1000 / 1024)); then
                fail "budget: $((peak_kb - real_kb)) KiB more than with the real fonts"
            else
                passes=$((passes + 1))
            fi
        fi
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
