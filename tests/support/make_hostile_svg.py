#!/usr/bin/env python3
"""Writes a small SVG file that librsvg would spend gigabytes or minutes on,
for the tests that put one in place of a sprite: make_hostile_svg.py KIND OUT.

Kinds:
  image-jpeg     <image> of a data: JPEG declaring 20000 x 20000
  image-png      <image> of a data: PNG, 30000 x 30000 of zeros
  image-bmp      <image> of a data: BMP declaring 20000 x 20000
  image-pnm      <image> of a data: PNM declaring 30000 x 30000
  image-svg      <image> of a data: SVG of 20000 x 20000
  feimage        a filter's <feImage> of the data: JPEG
  convolve       <feConvolveMatrix order="21">, which librsvg cannot parse
  turbulence     <feTurbulence numOctaves="1000000000">
  blurs          3,000 chained blurs
  use-fanout     <use> ten per level for ten levels: 10^10 rectangles
  masks          39 masks, each using the one before twice
  text           100,000 characters of <text>
  stops          a gradient of 200,000 stops
  gzip           gzip of 1 GiB of spaces inside <svg>, about 1 MB
  dashes         a 140,000 unit line dashed every 0.01
  layers         200 nested groups of opacity 0.9 over 1600 x 920
  round-cap      one dot of a round cap 1e12 wide
  round-joins    a zigzag of 1,500 round joins, 1e10 wide through a scale
  selectors      80 rules of eight :nth-last-child(n+1) over 4,000 rectangles
  clip-layers    58 nested groups, each clipped in object units, drawn 22 times
  blend-layers   16 nested groups of mix-blend-mode over 3,840 rectangles of
                 the whole 1600 x 720
  opacity-layers 16 nested groups of opacity 0.5 over 3,840 rectangles of the
                 whole 1254 x 1254
  viewport-clips 59 nested bare <svg> turned by half a degree, crisp edges,
                 over 3,840 rectangles of the whole 1600 x 720
  cascade        one rule of 1,000 * selectors and 1,000 declarations over
                 1,000 rectangles
  sheet-geometry a style sheet sizing an <svg> of width 1 to 6,000,000 pixels
                 around a star of 2,000 points in that one unit
  budgets-together 15 opacity layers around a clip of 47 lines over 506
                 rectangles of 1600 x 720, 56 of them painted by a group's
                 gradient, and a star of 1,900 points
  selector-walks one rule of 4,095 "x *" over 3,838 rectangles 62 groups deep
  selector-list  the same over 4,000 rectangles
  class-walks    3,276 ".b *" over 136 rectangles in 62 groups, each group
                 with a class list of 100 bytes
  attribute-walks 1,820 "[a~=b] *" the same way, of an attribute a
  attribute-values 200 rules of "[a~=b]" over 698 rectangles, each with an
                 attribute of 90,000 bytes (63 MB)
  translucent-strokes 3,511 rectangles of the whole 1600 x 720, filled and
                 stroked as wide as its diagonal, both at half opacity
  translucent-strokes-large 276 of them over the whole 6100 x 2745
  translucent-strokes-hud 1,000 of them over the whole 1600 x 92 (the HUD
                 chrome's slot): admitted as a document, parsed, and too
                 costly on the slot's raster
  rebake-layers  10 nested groups of opacity 0.5 over 64 rectangles of the
                 whole 1600 x 720: admitted on a raster of that size, too
                 many layers on one four times as large
  substring-needle one rule of a case-insensitive substring test of 16,300
                 bytes over a rectangle whose attribute holds 480,000
  namespace-uri  a prefix bound to a URI of 600,000 bytes, and 480 groups of
                 125 short attributes under it
  inherited-font a font-family of 150,000 bytes on the root over 3,000
                 rectangles
  inherited-style the same given in the root's style attribute
  missing-reference a fill of url() naming an id of 300,000 bytes that no
                 element has, with a fallback colour, over 2,000 rectangles
  sheet-declaration a style sheet's font-family of 15,000 bytes given to
                 4,000 rectangles
  huge-size      a root 1e37 inches wide, 9.6e38 pixels: past the largest
                 float the picture is fitted in
  atom-table     3,990 groups of 127 attributes, each a distinct value of 8
                 bytes (506,730, 8 MB): within every cap, and each interned
                 by librsvg in a global table of 4,096 lists walked on every
                 insert and every removal
  budgets-at-once 3,900 groups, each with a style attribute at its cap of
                 unknown declarations and 126 distinct values of 16 bytes
                 (19 MB): near every budget's edge at once
Each is SVG text starting with <svg (gzip aside), so that under a PNG's
name it is read as SVG by its content."""
import base64
import math
import struct
import sys
import zlib

# The JPEG declaring 20000 x 20000 is the sprite tests' own.
from make_hostile_sprite import chunk, jpeg as jpeg_bytes

SVG = b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def svg(body, size=b'width="64" height="64"'):
    return SVG + b" " + size + b">" + body + b"</svg>"


def png_bytes():
    # One bit grey, 30000 rows of 3,751 zero bytes: 112 MB of rows in a
    # hundred kilobytes.
    size = 30000
    row = b"\x00" * (1 + (size + 7) // 8)
    z = zlib.compressobj(9)
    rows = b"".join(z.compress(row * 100) for _ in range(size // 100)) + z.flush()
    ihdr = struct.pack(">IIBBBBB", size, size, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", rows) + chunk(b"IEND", b"")


def bmp_bytes():
    # 24 bits: at 32 the loader refuses a picture past 2^31 bytes itself.
    info = struct.pack("<IiiHHIIiiII", 40, 20000, 20000, 1, 24, 0, 0, 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + 16, 0, 0, 14 + len(info))
    return head + info + b"\x00" * 16


def data_url(mime, data):
    return b"data:" + mime + b";base64," + base64.b64encode(data)


def image(mime, data):
    return svg(b'<image width="64" height="64" xlink:href="' + data_url(mime, data) + b'"/>')


def filtered(primitives):
    return svg(b'<filter id="f">' + primitives + b'</filter><rect width="64" height="64" filter="url(#f)"/>')


def star(points, cx, cy, rx, ry, spelled=b"%d %d"):
    # Each step nearly half way round: every edge crosses nearly every other.
    out = []
    for i in range(points):
        a = i * math.pi * (1 - 1 / points)
        out.append(spelled % (cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return b" ".join(out)


def whole(width, height):
    return b'width="%d" height="%d" viewBox="0 0 %d %d"' % (width, height, width, height)


def covering(width, height, count):
    # Rectangles as large as the picture, 64 at a time through a use, so that
    # thousands of them fit in a few kilobytes: the group of 64 to define and
    # what draws the count.
    rect = b'<rect width="%d" height="%d"/>' % (width, height)
    uses, rest = divmod(count, 64)
    return b'<g id="r">' + rect * 64 + b"</g>", b'<use href="#r"/>' * uses + rect * rest


def nested_layers(layer, width, height, rects=3840):
    group, drawn = covering(width, height, rects)
    return svg(b"<defs>" + group + b"</defs>" + (b"<g " + layer + b">") * 16 + drawn + b"</g>" * 16,
               whole(width, height))


def rebake_layers(layers=10, rects=64):
    # Within the layers a raster of 1600 x 720 admits, not within those of
    # one four times its area.
    group, drawn = covering(1600, 720, rects)
    return svg(b"<defs>" + group + b"</defs>" + b'<g opacity="0.5">' * layers + drawn + b"</g>" * layers,
               whole(1600, 720))


def viewport_clips(rects=3840):
    # Each bare <svg> clips to its viewport, which the turn takes off the
    # pixel grid.
    group, drawn = covering(1600, 720, rects)
    return svg(b"<defs>" + group + b'</defs><g transform="rotate(0.5)">' + b"<svg>" * 59 + drawn +
               b"</svg>" * 59 + b"</g>", whole(1600, 720) + b' shape-rendering="crispEdges"')


def cascade(n=1000):
    # Every selector of the list matches every element, and each match
    # applies the whole block again.
    rule = b",".join([b"*"] * n) + b"{" + b"fill:red;" * n + b"}"
    return svg(b"<style>" + rule + b"</style>" + b"<rect/>" * n, whole(1600, 720))


def sheet_geometry(points=2000):
    # The sheet's size wins over the attributes' one unit.
    unit_star = star(points, 0.5, 0.5, 0.5, 0.5, b"%.3f %.3f").replace(b"0.", b".")
    return svg(b"<style>svg svg{width:6000000px;height:6000000px}</style>"
               b'<svg width="1" height="1" viewBox="0 0 1 1"><polygon points="' + unit_star + b'"/></svg>',
               whole(1600, 720))


def budgets_together(rects=450, points=1900):
    # Each budget near its edge on a 1600 x 720 raster, all in one layer
    # stack: every shape is drawn through the clip and the 15 layers.
    gradient = (b'<linearGradient id="p" gradientUnits="userSpaceOnUse" x2="0.01" y2="0.013">'
                b'<stop stop-color="#804020"/><stop offset="1" stop-color="#204080"/></linearGradient>')
    clip = b'<clipPath id="c"><polygon points="' + star(47, 800, 360, 790, 350) + b'"/></clipPath>'
    group, drawn = covering(1600, 720, rects)
    inner = (b'<g clip-path="url(#c)"><g fill="url(#p)">' + b'<rect width="1600" height="720"/>' * 56 + b"</g>" +
             drawn + b'<polygon points="' + star(points, 800, 360, 790, 350) + b'"/></g>')
    return svg(b"<defs>" + gradient + clip + group + b"</defs>" + b'<g opacity="0.9">' * 15 + inner + b"</g>" * 15,
               whole(1600, 720))


def sheet_walks(selector, count, groups=62, rects=3838, group_attr=b""):
    # Every selector of the list is tried on every element, and each walks
    # up the element's ancestors trying its left part on every one.
    return svg(b"<style>" + b",".join([selector] * count) + b"{}</style>" + (b"<g" + group_attr + b">") * groups +
               b'<rect width="1" height="1"/>' * rects + b"</g>" * groups, whole(1600, 720))


def class_walks(selector, count, attribute):
    # The left part reads a class list or attribute value of 100 bytes on
    # every ancestor it is tried on.
    return sheet_walks(selector, count, rects=136, group_attr=b" " + attribute + b'="' + b"a " * 50 + b'"')


def attribute_values(rules=200, rects=698, length=90000):
    # Each test splits the whole of a long value to look for one word.
    return svg(b"<style>" + b"[a~=b]{}" * rules + b"</style>" +
               (b'<rect width="1" height="1" a="' + b"a " * (length // 2) + b'"/>') * rects, whole(1600, 720))


def translucent_strokes(width, height, rects):
    # Each shape is filled and stroked across the whole raster, each of the
    # two blended over what is drawn.
    return svg(b'<g fill="#804020" fill-opacity="0.5" stroke="#204080" stroke-opacity="0.5" stroke-width="%d">' %
               math.floor(math.hypot(width, height)) + b'<rect width="%d" height="%d"/>' % (width, height) * rects +
               b"</g>", whole(width, height))


def substring_needle(needle=16300, value=480000):
    # A case-insensitive substring test compares its needle at every
    # position of the value.
    return svg(b"<style>rect[k*=" + b"a" * (needle - 1) + b"b i]{fill:#00f}</style>" +
               b'<rect width="10" height="10" k="' + b"a" * value + b'"/>', whole(1600, 720))


def namespace_uri(uri=600000, groups=480, attributes=125):
    # Every prefixed attribute names its namespace by the whole URI again.
    group = b"<g " + b" ".join(b'p:a%d="1"' % i for i in range(attributes)) + b"/>"
    return svg(group * groups, b'xmlns:p="' + b"u" * uri + b'" ' + whole(1600, 720))


def inherited(root_attribute, rects=3000):
    # What the root gives is inherited, and copied into every element.
    return svg(b'<rect width="10" height="10"/>' * rects, whole(1600, 720) + b" " + root_attribute)


def sheet_declaration(length=15000, rects=4000):
    # A declaration's value is copied into every element it is given to.
    return svg(b"<style>rect{font-family:" + b"a" * length + b"}</style>" + b'<rect width="10" height="10"/>' * rects,
               whole(1600, 720))


def distinct_value(i, width):
    """The i-th of many distinct values of `width` lowercase letters, spread
    over their range as random values would be: i times a constant prime to
    26, modulo 26 ** width, is a different number for every i."""
    h = (i * 0x9E3779B97F4A7C15) % (26 ** width)
    out = bytearray()
    for _ in range(width):
        out.append(ord("a") + h % 26)
        h //= 26
    return bytes(out)


def atom_table(groups=3990, values=127):
    n = 0
    body = []
    for _ in range(groups):
        attrs = []
        for a in range(values):
            attrs.append(b'a%d="%s"' % (a, distinct_value(n, 8)))
            n += 1
        body.append(b"<g " + b" ".join(attrs) + b"/>")
    return svg(b"".join(body))


def budgets_at_once(groups=3900, values=126):
    style = (b"x:y;" * 512)[:2047]
    n = 0
    body = []
    for _ in range(groups):
        attrs = [b'style="' + style + b'"']
        for a in range(values):
            attrs.append(b'a%d="%s"' % (a, distinct_value(n, 16)))
            n += 1
        body.append(b"<g " + b" ".join(attrs) + b"/>")
    return svg(b"".join(body))


def use_fanout():
    body = b'<defs><rect id="l0" width="1" height="1"/>'
    for level in range(1, 11):
        body += b'<g id="l%d">' % level + b'<use href="#l%d"/>' % (level - 1) * 10 + b"</g>"
    return svg(body + b'</defs><use href="#l10"/>')


def masks():
    body = b'<defs><mask id="m0"><rect width="64" height="64" fill="#fff"/></mask>'
    for level in range(1, 39):
        prev = b"m%d" % (level - 1)
        body += (b'<mask id="m%d"><g mask="url(#%s)"><rect width="64" height="64" fill="#fff"/></g>'
                 b'<g mask="url(#%s)"><rect width="32" height="64" fill="#fff"/></g></mask>') % (level, prev, prev)
    return svg(body + b'</defs><rect width="64" height="64" mask="url(#m38)"/>')


def stops():
    body = b'<linearGradient id="g">' + b'<stop offset="0.5" stop-color="#804020"/>' * 200000
    return svg(body + b'</linearGradient><rect width="64" height="64" fill="url(#g)"/>')


def gzip_spaces():
    # 1 GiB of spaces as 1,024 deflate blocks of 1 MiB, each ended by a full
    # flush: the compressor starts afresh after each, so one block's bytes
    # stand for all the others, and the file is written in a second.
    block = b" " * (1 << 20)
    head, tail = SVG + b' width="64" height="64">', b"</svg>"
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    first = z.compress(head) + z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    repeated = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    last = z.compress(tail) + z.flush()
    crc = zlib.crc32(head)
    for _ in range(1024):
        crc = zlib.crc32(block, crc)
    crc = zlib.crc32(tail, crc)
    total = len(head) + 1024 * len(block) + len(tail)
    # The compressor's own trailer counts only what it was given.
    return first + repeated * 1023 + last[:-8] + struct.pack("<II", crc & 0xFFFFFFFF, total & 0xFFFFFFFF)


def round_joins():
    # A width of 1e5 under a scale of 1e5: 1e10 on the raster.
    points = b" ".join(b"%d %d" % (i, (i % 2) * 40) for i in range(1500))
    return svg(b'<g transform="scale(100000)" style="stroke-width:1e5"><path d="M' + points +
               b'" fill="none" stroke="#000" stroke-linejoin="round" transform="scale(0.00004)"/></g>')


def selectors():
    rule = b"rect" + b":nth-last-child(n+1)" * 8 + b"{fill:#804020}\n"
    return svg(b"<style>" + rule * 80 + b"</style>" + b"<rect/>" * 4000)


def clip_layers():
    body = b'<defs><clipPath id="c" clipPathUnits="objectBoundingBox"><rect width="0.9" height="0.9"/></clipPath>'
    body += b'<g id="n">' + b'<g clip-path="url(#c)">' * 58 + b'<rect width="64" height="64"/>' + b"</g>" * 58
    return svg(body + b"</g></defs>" + b'<use href="#n"/>' * 22)


KINDS = {
    "image-jpeg": lambda: image(b"image/jpeg", jpeg_bytes()),
    "image-png": lambda: image(b"image/png", png_bytes()),
    "image-bmp": lambda: image(b"image/bmp", bmp_bytes()),
    "image-pnm": lambda: image(b"image/x-portable-pixmap", b"P6\n30000 30000\n255\n" + b"\x00" * 16),
    "image-svg": lambda: image(b"image/svg+xml", svg(b'<rect width="20000" height="20000" fill="#804020"/>',
                                                     b'width="20000" height="20000"')),
    "feimage": lambda: filtered(b'<feImage xlink:href="' + data_url(b"image/jpeg", jpeg_bytes()) + b'"/>'),
    "convolve": lambda: filtered(b'<feConvolveMatrix order="21" kernelMatrix="' +
                                 b" ".join([b"1"] * 441) + b'"/>'),
    "turbulence": lambda: filtered(b'<feTurbulence baseFrequency="0.05" numOctaves="1000000000"/>'),
    "blurs": lambda: filtered(b'<feGaussianBlur in="SourceGraphic" stdDeviation="2" result="b0"/>' + b"".join(
        b'<feGaussianBlur in="b%d" stdDeviation="2" result="b%d"/>' % (i - 1, i) for i in range(1, 3000))),
    "use-fanout": use_fanout,
    "masks": masks,
    "text": lambda: svg(b'<text x="0" y="32" font-size="8">' + b"woldrun " * 12500 + b"</text>"),
    "stops": stops,
    "gzip": gzip_spaces,
    "dashes": lambda: svg(b'<path d="M0 0 L100000 100000" stroke="#000" stroke-width="10" '
                          b'stroke-dasharray="0.01"/>', b'width="100" height="100"'),
    "layers": lambda: svg(b'<g opacity="0.9">' * 200 + b'<rect width="10" height="10"/>' + b"</g>" * 200,
                          b'width="1600" height="920"'),
    "round-cap": lambda: svg(b'<path d="M32 32h0" stroke="#000" stroke-width="1e12" stroke-linecap="round"/>'),
    "round-joins": round_joins,
    "selectors": selectors,
    "clip-layers": clip_layers,
    "blend-layers": lambda: nested_layers(b'style="mix-blend-mode:hue"', 1600, 720),
    "opacity-layers": lambda: nested_layers(b'opacity="0.5"', 1254, 1254),
    "viewport-clips": viewport_clips,
    "cascade": cascade,
    "sheet-geometry": sheet_geometry,
    "budgets-together": budgets_together,
    "selector-walks": lambda: sheet_walks(b"x *", 4095),
    "selector-list": lambda: sheet_walks(b"x *", 4095, rects=4000),
    "class-walks": lambda: class_walks(b".b *", 3276, b"class"),
    "attribute-walks": lambda: class_walks(b"[a~=b] *", 1820, b"a"),
    "attribute-values": attribute_values,
    "translucent-strokes": lambda: translucent_strokes(1600, 720, 3511),
    "translucent-strokes-large": lambda: translucent_strokes(6100, 2745, 276),
    "translucent-strokes-hud": lambda: translucent_strokes(1600, 92, 1000),
    "rebake-layers": rebake_layers,
    "substring-needle": substring_needle,
    "namespace-uri": namespace_uri,
    "inherited-font": lambda: inherited(b'font-family="' + b"a" * 150000 + b'"'),
    "inherited-style": lambda: inherited(b'style="font-family:' + b"a" * 150000 + b'"'),
    "missing-reference": lambda: inherited(b'fill="url(#' + b"a" * 300000 + b') #555"', 2000),
    "sheet-declaration": sheet_declaration,
    "atom-table": atom_table,
    "budgets-at-once": budgets_at_once,
    "huge-size": lambda: (b'<svg xmlns="http://www.w3.org/2000/svg" width="1e37in" height="10">'
                          b'<rect width="10" height="10" fill="green"/></svg>'),
}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit("usage: make_hostile_svg.py {%s} OUT" % ",".join(KINDS))
    with open(sys.argv[2], "wb") as f:
        f.write(KINDS[sys.argv[1]]())
