#!/usr/bin/env python3
"""An independent reader of the screenshot files: checks a PNG or BMP byte by
byte with Python's zlib and struct and prints its width and height.

usage: check_image.py FILE [png|bmp]   (exit 1 with a reason on any fault)
"""
import struct
import sys
import zlib


def fail(reason):
    print("bad image: " + reason)
    sys.exit(1)


def check_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("PNG signature")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            fail("truncated chunk")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail("CRC of " + kind.decode("latin-1"))
        chunks.append((kind, body))
        pos += 12 + length
    if [k for k, _ in chunks] != [b"IHDR", b"IDAT", b"IEND"]:
        fail("chunks %r" % [k for k, _ in chunks])
    w, h, depth, colour, comp, filt, inter = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, comp, filt, inter) != (8, 6, 0, 0, 0):
        fail("IHDR fields")
    stream = chunks[1][1]
    if stream[:2] != b"\x78\x01":
        fail("zlib header")
    raw_size = h * (1 + 4 * w)
    # Walk the stored blocks by hand: each at most 65,535 bytes, the final
    # flag on the last one only.
    p, blocks, raw = 2, 0, bytearray()
    while True:
        head = stream[p]
        n, nn = struct.unpack("<HH", stream[p + 1:p + 5])
        if head not in (0, 1) or n ^ nn != 0xFFFF:
            fail("stored block header")
        raw += stream[p + 5:p + 5 + n]
        p += 5 + n
        blocks += 1
        if head == 1:
            break
        if n != 65535:
            fail("short block before the last")
    if len(raw) != raw_size or bytes(raw) != zlib.decompress(stream):
        fail("raw image")
    (adler,) = struct.unpack(">I", stream[p:p + 4])
    if adler != zlib.adler32(bytes(raw)) or p + 4 != len(stream):
        fail("Adler-32")
    if any(raw[y * (1 + 4 * w)] != 0 for y in range(h)):
        fail("filter byte")
    if len(data) != 8 + 25 + 12 + (2 + raw_size + 5 * blocks + 4) + 12:
        fail("file size")
    return w, h


def check_bmp(data):
    if data[:2] != b"BM":
        fail("BMP signature")
    size, r1, r2, offset = struct.unpack("<IHHI", data[2:14])
    (isize, w, h, planes, bpp, comp, image, xres, yres, used, important) = struct.unpack(
        "<IiiHHIIiiII", data[14:54])
    if h >= 0 or w <= 0:
        fail("BMP must be top-down")
    h = -h
    if (r1, r2, offset, isize, planes, bpp, comp, xres, yres, used, important) != (
            0, 0, 54, 40, 1, 32, 0, 0, 0, 0, 0):
        fail("BMP header fields")
    if size != 54 + w * h * 4 or image != w * h * 4 or len(data) != size:
        fail("BMP sizes")
    return w, h


def main():
    data = open(sys.argv[1], "rb").read()
    want = sys.argv[2] if len(sys.argv) > 2 else ("png" if data[:4] == b"\x89PNG" else "bmp")
    w, h = check_png(data) if want == "png" else check_bmp(data)
    print("%s %dx%d %d" % (want, w, h, len(data)))


main()
