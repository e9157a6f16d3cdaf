#!/usr/bin/env python3
"""Test pictures for the sprite tests, written and read with Python's zlib
and struct only.

usage: sprite_pictures.py make FOLDER
         writes a picture under every name the game loads from
         /assets/generated/: each PNG a solid colour of its own with a
         1-pixel white border, the title art magenta with a yellow band
         across its middle, and the two SVG files
       sprite_pictures.py share PNG X0 Y0 X1 Y1 R G B TOLERANCE
         prints the share (0..1) of the rectangle's pixels within TOLERANCE
         of the colour in every channel
"""
import os
import struct
import sys
import zlib


def write_png(path, w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * w
    # The screenshots are written unfiltered (filter byte 0 on every row).
    return w, h, lambda x, y: raw[y * stride + 1 + 4 * x:y * stride + 1 + 4 * x + 4]


# name, width, height (the logical size the game asks for), colour
PICTURES = [
    ("dog.png", 40, 60, (40, 40, 40)), ("dog-run-1.png", 40, 60, (40, 40, 40)),
    ("dog-run-2.png", 40, 60, (40, 40, 40)), ("dog-run-3.png", 40, 60, (40, 40, 40)),
    ("sheep.png", 24, 36, (250, 250, 250)), ("sheep-walk-1.png", 24, 36, (250, 250, 250)),
    ("sheep-walk-2.png", 24, 36, (250, 250, 250)),
    ("pasture-seamless-tile-v4.png", 64, 64, (60, 140, 60)),
    ("wear-grazing-patch-v2.png", 26, 14, (120, 110, 60)), ("wear-hoof-track.png", 18, 6, (100, 80, 50)),
    ("fence-timber-rail.png", 32, 8, (150, 90, 30)), ("fence-timber-post.png", 8, 8, (110, 60, 20)),
    ("fence-timber-gate.png", 16, 8, (200, 160, 40)),
    ("obstacle-hay-bales-v1.png", 32, 24, (230, 200, 80)),
    ("obstacle-fieldstone-v1.png", 32, 24, (130, 130, 140)),
    ("obstacle-water-trough-v1.png", 32, 18, (60, 120, 220)),
    ("obstacle-timber-stack-v1.png", 32, 18, (120, 70, 30)),
    ("title-sheep-ornament.png", 64, 64, (0, 255, 255)),
]


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for name, w, h, colour in PICTURES:
        def pixel(x, y, w=w, h=h, colour=colour):
            edge = x == 0 or y == 0 or x == w - 1 or y == h - 1
            return (255, 255, 255, 255) if edge else colour + (255,)
        write_png(os.path.join(folder, name), w, h, pixel)
    write_png(os.path.join(folder, "title-aerial-20x9.png"), 160, 72,
              lambda x, y: (255, 255, 0, 255) if 32 <= y < 40 else (255, 0, 255, 255))
    svg = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>'
    with open(os.path.join(folder, "hud-chrome.svg"), "w") as f:
        f.write(svg % (1600, 92, '<rect width="1600" height="92" fill="#203040"/>'
                       '<rect y="86" width="1600" height="6" fill="#ff8000"/>'))
    cells = "".join('<rect x="%d" y="%d" width="18" height="34" fill="#ffffff"/>' % (1 + 20 * c, 1 + 36 * r)
                    for c in range(11) for r in range(2))
    with open(os.path.join(folder, "hud-digits.svg"), "w") as f:
        f.write(svg % (220, 72, cells))


def share(path, x0, y0, x1, y1, r, g, b, tol):
    w, h, at = read_png(path)
    hits = total = 0
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            p = at(x, y)
            total += 1
            hits += abs(p[0] - r) <= tol and abs(p[1] - g) <= tol and abs(p[2] - b) <= tol
    print("%.3f" % (hits / total if total else 0.0))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        share(sys.argv[2], *[int(v) for v in sys.argv[3:11]])
