#!/usr/bin/env python3
"""Writes a TrueType font that is sound in structure but costly to bake.

Every printable ASCII character (32 to 126) maps to glyph 1: one contour of
POINTS off-curve points on x = 0 whose y swings between +16000 and -16000
units, so every pair of points is a tall quadratic through y = 0, while the
glyph's header declares a small box. The baker sizes the glyph's bitmap from
that box but flattens every curve at its pixel scale, so the cost grows with
the curves' height in pixels, not with the bitmap.

By default the font is one unit high (hhea ascent 1, descent 0), so the
pixel scale is the raster size per font unit; --normal-height gives it an
ordinary em (ascent 800, descent -200, 1000 units per em). --composite maps
the characters to glyph 2, a compound glyph that places glyph 1 once.

    make_hostile_font.py OUT --points N [--normal-height] [--composite]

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


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_bytes(points, normal_height, composite):
    if normal_height:
        units_per_em, ascent, descent, box = 1000, 800, -200, (0, 0, 500, 700)
    else:
        units_per_em, ascent, descent, box = 1000, 1, 0, (0, 0, 1, 1)
    glyphs = [b"", glyph_outline(points, box)]
    if composite:
        glyphs.append(glyph_compound(1, box))
    target = len(glyphs) - 1
    glyph_count = len(glyphs)

    glyf = b"".join(glyphs)
    loca = bytearray()
    at = 0
    for g in glyphs:
        loca += struct.pack(">I", at)
        at += len(g)
    loca += struct.pack(">I", at)

    # Format 6: one trimmed table of the 95 characters, all to one glyph.
    subtable = struct.pack(">HHHHH", 6, 10 + 2 * CHAR_COUNT, 0, FIRST_CHAR, CHAR_COUNT)
    subtable += struct.pack(">%dH" % CHAR_COUNT, *([target] * CHAR_COUNT))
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
    parser.add_argument("--points", type=int, required=True, help="off-curve points in the glyph (2 to 65535)")
    parser.add_argument("--normal-height", action="store_true", help="an ordinary em instead of one unit")
    parser.add_argument("--composite", action="store_true", help="the characters draw the outline as a component")
    args = parser.parse_args()
    if not 2 <= args.points <= 65535:
        parser.error("--points must be between 2 and 65535")
    data = font_bytes(args.points, args.normal_height, args.composite)
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
