#!/usr/bin/env python3
"""Writes a small file that declares an enormous picture, for the tests that
put one in place of a sprite: make_hostile_sprite.py KIND OUT.

Each kind is a few dozen bytes that a general image decoder would take as a
picture of gigabytes: jpeg (baseline, 20000 x 20000, grey), gif
(30000 x 30000), qoi (19000 x 19000, below its decoder's own cap of 400
million pixels), bmp (30000 x 30000, 32 bits), cgbi (a PNG with Apple's
chunk before its header, 20000 x 20000), nested-svg (SVG text whose root is
10 x 10 and whose inner picture is 20000 x 20000), rows-256m and rows-2g (a
1 x 1 PNG whose image data inflates to 256 MiB or 2 GiB of rows, 261 KB and
2.1 MB), cgbi-after-ihdr (a 1 x 1 PNG with Apple's chunk after its header,
whose image data is no rows as other PNGs are read and 256 MiB of rows as
that chunk has the PNG decoder read it, 267 KB), empty-blocks-1m and
empty-blocks-8m (a 128 x 72 RGBA PNG whose image data starts with 1 or 8
MiB of empty fixed-Huffman blocks, four to five bytes, before its rows),
rgba16-interlaced (4096 x 4096, 16 bits a channel, interlaced, its rows
zeros, 140 KB) and rgba16-interlaced-stored (the same with 64 MiB of its
rows in stored blocks, just under 64 MiB), and many-blocks (a 128 x 72 RGBA
PNG whose rows zlib wrote in small blocks, with nearly as many empty fixed
blocks before them as the rows check admits, 2 KB), and empty-idat (a 2 x 1
PNG whose first IDAT chunk has no bytes, 82 bytes)."""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def jpeg():
    out = b"\xff\xd8"
    out += b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    out += b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 20000, 20000, 1) + b"\x01\x11\x00"
    # One code each: DC difference 0, AC end of block; every block is then
    # two zero bits.
    for table in (b"\x00", b"\x10"):
        out += b"\xff\xc4" + struct.pack(">H", 20) + table + b"\x01" + b"\x00" * 15 + b"\x00"
    out += b"\xff\xda" + struct.pack(">H", 8) + b"\x01\x01\x00\x00\x3f\x00"
    return out + b"\x00" * 32 + b"\xff\xd9"


def gif():
    screen = b"GIF89a" + struct.pack("<HHBBB", 30000, 30000, 0, 0, 0)
    image = b"," + struct.pack("<HHHHB", 0, 0, 30000, 30000, 0)
    return screen + image + b"\x02\x02\x4c\x01\x00;"


def qoi():
    return b"qoif" + struct.pack(">IIBB", 19000, 19000, 4, 0) + b"\x00" * 7 + b"\x01"


def bmp():
    info = struct.pack("<IiiHHIIiiII", 40, 30000, 30000, 1, 32, 0, 0, 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + 16, 0, 0, 14 + len(info))
    return head + info + b"\x00" * 16


def cgbi():
    ihdr = struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0)
    rows = zlib.compressobj(9, zlib.DEFLATED, -15)
    idat = rows.compress(b"\x00" * 4096) + rows.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"CgBI", b"\x50\x00\x20\x06") + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def nested_svg():
    return (b'<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">'
            b'<svg width="20000" height="20000"><rect width="20000" height="20000" fill="#804020"/></svg></svg>')


def zeros_deflate(mib):
    """Raw deflate of `mib` MiB of zero bytes, built without compressing
    them all: after a full flush the compressor starts afresh, so every
    further MiB of zeros compresses to the same bytes. It ends with an empty
    final block."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = c.compress(b"\x00" * (1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
    again = c.compress(b"\x00" * (1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
    return first + again * (mib - 1) + b"\x03\x00"


def zeros_stream(mib):
    """The same as a zlib stream: its header, then the checksum of the
    zeros (a = 1, b = their count)."""
    n = mib << 20
    return b"\x78\xda" + zeros_deflate(mib) + struct.pack(">I", ((n % 65521) << 16) | 1)


def rows(mib):
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zeros_stream(mib)) +
            chunk(b"IEND", b""))


def cgbi_after_ihdr(mib):
    """A 1 x 1 PNG with Apple's chunk after its header, which has the PNG
    decoder read the image data as raw deflate from its first byte, where
    other PNGs have two bytes of zlib header. From byte 2 on, 03 00 is a
    final block that ends at once: no rows at all. From byte 0 on, 00 is a
    stored block, not the last, of FF 03 = 1023 bytes (00 FC its
    complement); then come `mib` MiB of zeros."""
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    idat = b"\x00\xff\x03\x00\xfc" + b"\x00" * 1023 + zeros_deflate(mib)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"CgBI", b"\x50\x00\x20\x06") +
            chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def rgba_rows(width, height, seed=1):
    """Filtered rows of a picture that is not one run: each row's filter
    byte, then bytes varied enough to need literals."""
    out = bytearray()
    for y in range(height):
        out.append(y % 5)
        out += bytes(((x * 7 + y * 13 + seed) * 2654435761 >> 24) & 255 for x in range(width * 4))
    return bytes(out)


# The five bytes of four empty fixed-Huffman blocks, none of them the last:
# each is its three header bits and the seven-bit end-of-block code.
EMPTY_FIXED = b"\x02\x08\x20\x80\x00"


def png_of_stream(width, height, depth, colour, interlace, stream):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")


def empty_blocks(mib):
    """A 128 x 72 RGBA PNG: `mib` MiB of empty fixed blocks, then its rows."""
    rows = rgba_rows(128, 72)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflate = EMPTY_FIXED * ((mib << 20) // len(EMPTY_FIXED)) + c.compress(rows) + c.flush()
    return png_of_stream(128, 72, 8, 6, 0, b"\x78\xda" + deflate + struct.pack(">I", zlib.adler32(rows)))


def interlaced_rows_bytes(width, height, bits):
    total = 0
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)):
        pw = (width - x0 + dx - 1) // dx if width > x0 else 0
        ph = (height - y0 + dy - 1) // dy if height > y0 else 0
        if pw and ph:
            total += ph * (1 + (pw * bits + 7) // 8)
    return total


def rgba16_interlaced(stored_mib):
    """4096 x 4096 RGBA of 16 bits, interlaced: rows of zeros, the first
    `stored_mib` MiB of them in stored blocks, the rest compressed."""
    n = interlaced_rows_bytes(4096, 4096, 64)
    stored = min(n, stored_mib << 20)
    out = [b"\x78\x01"]
    piece = b"\x00" * 65535
    left = stored
    while left > 0:
        k = min(left, 65535)
        out.append(b"\x00" + struct.pack("<HH", k, k ^ 0xFFFF) + piece[:k])
        left -= k
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    left = n - stored
    while left > 0:
        k = min(left, 1 << 20)
        out.append(c.compress(b"\x00" * k))
        left -= k
    out.append(c.flush())
    # Adler-32 of n zeros: a stays 1, b is n.
    out.append(struct.pack(">I", ((n % 65521) << 16) | 1))
    return png_of_stream(4096, 4096, 16, 6, 1, b"".join(out))


def empty_idat():
    """A 2 x 1 RGB PNG whose image data starts with an IDAT chunk of no
    bytes, which the PNG decoder copies to its still null buffer."""
    rows = b"\x00\xff\x00\x00\x00\x00\xff"
    ihdr = struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"") + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def many_blocks():
    """A 128 x 72 RGBA PNG whose rows zlib writes at its least memory, in
    small blocks, after 1100 empty fixed blocks: near the most blocks the
    rows check admits for those rows (1024 fixed blocks and one per 256
    bytes of rows, 1168 in all), short of it by the rows' own."""
    rows = rgba_rows(128, 72)
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 1)
    body = c.compress(rows) + c.flush()
    lead = EMPTY_FIXED * 275
    return png_of_stream(128, 72, 8, 6, 0, b"\x78\xda" + lead + body + struct.pack(">I", zlib.adler32(rows)))


KINDS = {"jpeg": jpeg, "gif": gif, "qoi": qoi, "bmp": bmp, "cgbi": cgbi, "nested-svg": nested_svg,
         "rows-256m": lambda: rows(256), "rows-2g": lambda: rows(2048),
         "cgbi-after-ihdr": lambda: cgbi_after_ihdr(256),
         "empty-blocks-1m": lambda: empty_blocks(1), "empty-blocks-8m": lambda: empty_blocks(8),
         "rgba16-interlaced": lambda: rgba16_interlaced(0),
         "rgba16-interlaced-stored": lambda: rgba16_interlaced(63), "many-blocks": many_blocks,
         "empty-idat": empty_idat}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit("usage: make_hostile_sprite.py {%s} OUT" % ",".join(KINDS))
    with open(sys.argv[2], "wb") as f:
        f.write(KINDS[sys.argv[1]]())
