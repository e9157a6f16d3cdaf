#!/usr/bin/env python3
"""Compares window pictures (binary PPM files) around the performance
overlay's panel, for overlay_x11_test.sh. The panel covers logical (8, 8) to
(758, 116) of the game's logical size, letterboxed into the window, and the
first text line "SDL  [F3]" starts at (12, 11) in 8-pixel debug glyphs.

usage: overlay_pictures.py WORK WxH   (WORK/before.ppm, on.ppm and off.ppm; prints the faults)
"""
import sys


def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class Pictures:
    def __init__(self, files, logical):
        self.shots = {name: ppm(path) for name, path in files.items()}
        self.w, self.h, _ = next(iter(self.shots.values()))
        lw, lh = (int(v) for v in logical.split("x"))
        self.scale = min(self.w / lw, self.h / lh)
        self.ox, self.oy = (self.w - lw * self.scale) / 2, (self.h - lh * self.scale) / 2

    def box(self, x0, y0, x1, y1):  # logical rectangle -> window pixels strictly inside it
        s = self.scale
        return (int(self.ox + x0 * s) + 1, int(self.oy + y0 * s) + 1, int(self.ox + x1 * s) - 1,
                int(self.oy + y1 * s) - 1)

    def pixel(self, shot, x, y):
        data = self.shots[shot][2]
        i = 3 * (y * self.w + x)
        return data[i], data[i + 1], data[i + 2]

    def share(self, a, b, r):  # share of the pixels of r that differ between two shots
        x0, y0, x1, y1 = r
        n = sum(self.pixel(a, x, y) != self.pixel(b, x, y) for y in range(y0, y1) for x in range(x0, x1))
        return n / ((x1 - x0) * (y1 - y0))

    def white(self, shot, r):
        x0, y0, x1, y1 = r
        return sum(min(self.pixel(shot, x, y)) >= 200 for y in range(y0, y1) for x in range(x0, x1))


def main():
    work, logical = sys.argv[1], sys.argv[2]
    p = Pictures({n: "%s/%s.ppm" % (work, n) for n in ("before", "on", "off")}, logical)
    panel = p.box(8, 8, 758, 116)
    right = p.box(770, 8, 1500, 116)
    first_line = p.box(11, 10, 86, 20)
    problems = []
    if p.share("on", "off", panel) < 0.9:
        problems.append("the panel does not cover its box while on")
    if p.share("before", "off", panel) > 0.01:
        problems.append("the panel's box is not as before after the second F3")
    if p.share("on", "off", right) > 0.01:
        problems.append("the overlay reached beyond its panel")
    if p.white("on", first_line) < 20:
        problems.append("no white text on the first line while on")
    if p.white("off", first_line) != 0:
        problems.append("white text left on the first line after the second F3")
    print("; ".join(problems) if problems else "ok")
    sys.exit(1 if problems else 0)


main()
