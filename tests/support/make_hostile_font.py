#!/usr/bin/env python3
"""Writes a TrueType font that is sound in structure but costly to bake.

Tall curves (--points N): every printable ASCII character (32 to 126) maps
to glyph 1: one contour of N off-curve points on x = 0 whose y swings
between +16000 and -16000 units, so every pair of points is a tall
quadratic through y = 0, while the glyph's header declares a small box. The
baker sizes the glyph's bitmap from that box but flattens every curve at
its pixel scale, so the cost grows with the curves' height in pixels, not
with the bitmap.

By default that font is one unit high (hhea ascent 1, descent 0), so the
pixel scale is the raster size per font unit; --normal-height gives it an
ordinary em (ascent 800, descent -200, 1000 units per em). --composite maps
the characters to glyph 2, a compound glyph that places glyph 1 once.

Composite graphs, all at an ordinary em. stb_truetype expands a compound
glyph by expanding each component in turn, and every component it appends
copies the whole vertex array built so far, so a few bytes of components
can ask for unbounded calls, copies or recursion:

  --fan-out LEVELS   every character draws a tree of compound glyphs, each
                     ten of the one below, LEVELS deep, over an empty glyph
  --wide N           every character draws one compound glyph of N
                     components, all the same glyph of --leaf-points points
                     (default 1)
  --doubling         character 32 + i draws glyph i + 1, two of glyph i
                     (glyph 0 is empty), so character 126 is 2^95 calls
  --late-depth A B   character 32 draws a chain of A compound glyphs down to
                     an empty glyph; character 33 draws a chain of B compound
                     glyphs down to character 32's glyph, so that glyph is
                     reached first at the top and then A + B deep
  --accented         a sound font of compound glyphs as real fonts build
                     them: letters and accents placed, moved and scaled,
                     nested two deep

Wide boxes (--box W H): ten units high (hhea ascent 10, descent 0), every
character one glyph, a triangle ten units wide, whose header declares a box
of W by H units from (--box-left, 0); the baker sizes the glyph's bitmap by
that box, not by the outline. With --box-on-space only the space character
draws it and the others draw the empty glyph 0. "--box 11111 278
--box-on-space" is the 488-byte font that wrote past stb_truetype's bake
bitmap: 40,000 by 1,001 pixels at the body font's 36-pixel raster, wider
than any atlas.

    make_hostile_font.py OUT --points N [--normal-height] [--composite]
    make_hostile_font.py OUT (--fan-out L | --wide N [--leaf-points P] |
                              --doubling | --late-depth A B | --accented)
    make_hostile_font.py OUT --box W H [--box-left X] [--box-on-space]

The gtest fixtures run this script, so the tests and any black-box test
that plants the font under a packaged font's name use the same bytes.
"""

import argparse
import struct
import sys

SWING = 16000
FIRST_CHAR = 32
CHAR_COUNT = 95


def glyph_outline(points, box):
    """A simple glyph: one contour, all points off the curve, x always 0."""
    x_min, y_min, x_max, y_max = box
    head = struct.pack(">hhhhh", 1, x_min, y_min, x_max, y_max)
    head += struct.pack(">H", points - 1)  # end point of the only contour
    head += struct.pack(">H", 0)  # no instructions
    # Flag 0x10 with bit 1 clear: x is the same as the last point's; y is a
    # signed 16-bit delta. Bit 3 repeats a flag up to 255 more times.
    flags = bytearray()
    left = points
    while left > 0:
        run = min(left, 256)
        if run == 1:
            flags.append(0x10)
        else:
            flags += bytes((0x10 | 0x08, run - 1))
        left -= run
    ys = bytearray()
    y = 0
    for i in range(points):
        target = SWING if i % 2 == 0 else -SWING
        ys += struct.pack(">h", target - y)
        y = target
    data = head + bytes(flags) + bytes(ys)
    return data + b"\0" * (-len(data) % 4)


def glyph_compound(component, box):
    """A compound glyph placing one component at offset (0, 0)."""
    x_min, y_min, x_max, y_max = box
    # Flags: ARGS_ARE_XY_VALUES (2), byte arguments, no further component.
    data = struct.pack(">hhhhh", -1, x_min, y_min, x_max, y_max)
    data += struct.pack(">HHbb", 0x0002, component, 0, 0)
    return data + b"\0" * (-len(data) % 4)


def glyph_simple(points):
    """A simple glyph of one contour through (x, y, on_curve) points, each
    coordinate a 16-bit delta; its box is the points' own."""
    xs = [x for x, _, _ in points]
    ys = [y for _, y, _ in points]
    data = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    data += struct.pack(">HH", len(points) - 1, 0)  # the contour's end point, no instructions
    data += bytes(1 if on else 0 for _, _, on in points)
    last = 0
    for x in xs:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        data += struct.pack(">h", y - last)
        last = y
    return data + b"\0" * (-len(data) % 4)


def glyph_components(components, box):
    """A compound glyph of (glyph, dx, dy, scale) components, scale None for
    none; offsets as bytes where they fit, as words where not."""
    x_min, y_min, x_max, y_max = box
    parts = [struct.pack(">hhhhh", -1, x_min, y_min, x_max, y_max)]
    for i, (glyph, dx, dy, scale) in enumerate(components):
        words = not (-128 <= dx <= 127 and -128 <= dy <= 127)
        # ARGS_ARE_XY_VALUES (2), ARG_1_AND_2_ARE_WORDS (1), WE_HAVE_A_SCALE
        # (8), MORE_COMPONENTS (0x20).
        flags = 0x0002 | (0x0001 if words else 0) | (0x0008 if scale is not None else 0)
        flags |= 0x0020 if i + 1 < len(components) else 0
        parts.append(struct.pack(">HH", flags, glyph))
        parts.append(struct.pack(">hh" if words else ">bb", dx, dy))
        if scale is not None:
            parts.append(struct.pack(">h", round(scale * 16384)))
    data = b"".join(parts)
    return data + b"\0" * (-len(data) % 4)


NORMAL_BOX = (0, 0, 500, 700)


def fan_out(levels):
    """Glyph 1 empty; glyph L + 1 ten of glyph L; every character the top."""
    glyphs = [b"", b""]
    for level in range(1, levels + 1):
        glyphs.append(glyph_components([(level, 0, 0, None)] * 10, NORMAL_BOX))
    return glyphs, [len(glyphs) - 1] * CHAR_COUNT


def wide(components, leaf_points):
    """Glyph 1 the leaf, glyph 2 that many of it; every character glyph 2."""
    if leaf_points == 1:
        leaf = glyph_simple([(0, 0, True)])
    else:
        leaf = glyph_outline(leaf_points, NORMAL_BOX)
    return [b"", leaf, glyph_components([(1, 0, 0, None)] * components, NORMAL_BOX)], [2] * CHAR_COUNT


def doubling():
    """Glyph i + 1 two of glyph i, glyph 0 empty; character 32 + i glyph i + 1."""
    glyphs = [b""]
    for i in range(CHAR_COUNT):
        glyphs.append(glyph_components([(i, 0, 0, None)] * 2, NORMAL_BOX))
    return glyphs, list(range(1, CHAR_COUNT + 1))


def late_depth(first, second):
    """Glyph 1 empty; glyphs 2 .. first + 1 a chain down to it, the last of
    them character 32's; then a chain of second glyphs down to that one,
    whose top is character 33's and every other character's."""
    glyphs = [b"", b""]
    for _ in range(first + second):
        glyphs.append(glyph_components([(len(glyphs) - 1, 0, 0, None)], NORMAL_BOX))
    shallow = first + 1
    deep = len(glyphs) - 1
    return glyphs, [shallow] + [deep] * (CHAR_COUNT - 1)


def accented():
    """Two letters and an accent, and compound glyphs of them as fonts build
    accented and spaced letters: moved, scaled and nested two deep."""
    letter_o = glyph_simple([(50, 0, True), (450, 0, True), (450, 500, False), (250, 520, True), (50, 500, False)])
    letter_i = glyph_simple([(200, 0, True), (300, 0, True), (300, 500, True), (200, 500, True)])
    accent = glyph_simple([(150, 560, True), (350, 560, True), (250, 680, True)])
    glyphs = [
        b"",
        letter_o,
        letter_i,
        accent,
        glyph_components([(1, 0, 0, None), (3, 0, 0, None)], NORMAL_BOX),  # o with its accent
        glyph_components([(2, 0, 0, None), (3, -40, 20, None)], NORMAL_BOX),  # i with a moved accent
        glyph_components([(4, 0, 0, 0.5), (2, 260, 0, None), (3, 260, -300, 0.75)], NORMAL_BOX),  # two deep
    ]
    return glyphs, [1 + i % (len(glyphs) - 1) for i in range(CHAR_COUNT)]


def boxed(width, height, left, on_space):
    """Glyph 1 a ten-unit triangle declaring a box of width by height units
    from (left, 0); the space character, or every character, draws it."""
    triangle = glyph_simple([(0, 0, True), (10, 0, True), (5, 10, True)])
    # The same outline under the box the header declares instead of its own.
    triangle = struct.pack(">hhhhh", 1, left, 0, left + width, height) + triangle[10:]
    chars = [1] + [0] * (CHAR_COUNT - 1) if on_space else [1] * CHAR_COUNT
    box = (min(left, 0), 0, max(left + width, 10), max(height, 10))
    return [b"", triangle], chars, 10, 0, box


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_bytes(points, normal_height, composite):
    if normal_height:
        ascent, descent, box = 800, -200, NORMAL_BOX
    else:
        ascent, descent, box = 1, 0, (0, 0, 1, 1)
    glyphs = [b"", glyph_outline(points, box)]
    if composite:
        glyphs.append(glyph_compound(1, box))
    return font_of(glyphs, [len(glyphs) - 1] * CHAR_COUNT, ascent, descent, box)


def font_of(glyphs, char_glyphs, ascent=800, descent=-200, box=NORMAL_BOX):
    """The font of these glyphs, character 32 + i drawing char_glyphs[i]."""
    units_per_em = 1000
    glyph_count = len(glyphs)

    glyf = b"".join(glyphs)
    loca = bytearray()
    at = 0
    for g in glyphs:
        loca += struct.pack(">I", at)
        at += len(g)
    loca += struct.pack(">I", at)

    # Format 6: one trimmed table of the 95 characters.
    subtable = struct.pack(">HHHHH", 6, 10 + 2 * CHAR_COUNT, 0, FIRST_CHAR, CHAR_COUNT)
    subtable += struct.pack(">%dH" % CHAR_COUNT, *char_glyphs)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable

    head = struct.pack(
        ">IIIIHHQQhhhhHHhhh",
        0x00010000,  # version
        0x00010000,  # font revision
        0,  # checksum adjustment, set below
        0x5F0F3CF5,  # magic
        0,  # flags
        units_per_em,
        0,
        0,  # created, modified
        box[0],
        box[1],
        box[2],
        box[3],
        0,  # mac style
        8,  # lowest readable size
        2,  # font direction hint
        1,  # long loca offsets
        0,  # glyph data format
    )
    hhea = struct.pack(
        ">IhhhHhhhhhhhhhhhH",
        0x00010000,
        ascent,
        descent,
        0,  # line gap
        500,  # advance width max
        0,
        0,
        box[2],  # min left, min right bearing, max extent
        1,
        0,
        0,  # caret slope rise, run, offset
        0,
        0,
        0,
        0,  # reserved
        0,  # metric data format
        glyph_count,
    )
    hmtx = b"".join(struct.pack(">Hh", 500, 0) for _ in glyphs)
    maxp = struct.pack(">IH", 0x00005000, glyph_count)

    tables = {
        b"cmap": cmap,
        b"glyf": glyf,
        b"head": head,
        b"hhea": hhea,
        b"hmtx": hmtx,
        b"loca": bytes(loca),
        b"maxp": maxp,
    }
    count = len(tables)
    search = 1
    selector = 0
    while search * 2 <= count:
        search *= 2
        selector += 1
    out = bytearray(struct.pack(">IHHHH", 0x00010000, count, search * 16, selector, count * 16 - search * 16))
    offset = 12 + 16 * count
    body = bytearray()
    head_at = 0
    for tag in sorted(tables):
        data = tables[tag]
        if tag == b"head":
            head_at = offset
        out += tag + struct.pack(">III", checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    out += body
    adjustment = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
    out[head_at + 8 : head_at + 12] = struct.pack(">I", adjustment)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description="Write a font that is sound in structure but costly to bake.")
    parser.add_argument("out", help="the font file to write")
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--points", type=int, help="tall curves: off-curve points in the glyph (2 to 65535)")
    kind.add_argument("--fan-out", type=int, metavar="LEVELS", help="compound glyphs ten of the one below")
    kind.add_argument("--wide", type=int, metavar="N", help="one compound glyph of N components")
    kind.add_argument("--doubling", action="store_true", help="each character two of the one before")
    kind.add_argument("--late-depth", type=int, nargs=2, metavar=("A", "B"), help="a glyph reached A + B deep")
    kind.add_argument("--accented", action="store_true", help="a sound font of compound glyphs")
    kind.add_argument("--box", type=int, nargs=2, metavar=("W", "H"), help="a triangle under a W by H unit box")
    parser.add_argument("--normal-height", action="store_true", help="an ordinary em instead of one unit")
    parser.add_argument("--composite", action="store_true", help="the characters draw the outline as a component")
    parser.add_argument("--leaf-points", type=int, default=1, help="points of --wide's component (1 to 65535)")
    parser.add_argument("--box-left", type=int, default=0, help="the left edge of --box's box, in units")
    parser.add_argument("--box-on-space", action="store_true", help="only the space character draws --box's glyph")
    args = parser.parse_args()
    if args.points is not None:
        if not 2 <= args.points <= 65535:
            parser.error("--points must be between 2 and 65535")
        data = font_bytes(args.points, args.normal_height, args.composite)
    else:
        if args.fan_out is not None:
            if not 1 <= args.fan_out <= 1000:
                parser.error("--fan-out must be between 1 and 1000")
            made = fan_out(args.fan_out)
        elif args.wide is not None:
            if not 1 <= args.wide <= 65535 or not 1 <= args.leaf_points <= 65535:
                parser.error("--wide and --leaf-points must be between 1 and 65535")
            made = wide(args.wide, args.leaf_points)
        elif args.doubling:
            made = doubling()
        elif args.box is not None:
            width, height = args.box
            if not (0 <= width and 0 <= height and -32768 <= args.box_left and args.box_left + width <= 32767
                    and height <= 32767):
                parser.error("--box and --box-left must keep the box within 16-bit units")
            made = boxed(width, height, args.box_left, args.box_on_space)
        elif args.late_depth is not None:
            if min(args.late_depth) < 1 or sum(args.late_depth) > 1000:
                parser.error("--late-depth takes two chains of at least one glyph")
            made = late_depth(*args.late_depth)
        else:
            made = accented()
        data = font_of(*made)
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
