"""Small helpers for writing the sprites as SVG text: a picture with a view
box in logical units and a pixel size twice that, element writing, and a
seeded random stream of our own so that a picture is the same on every
machine and Python version."""

import math


def num(v):
    """A coordinate with at most two decimals and no trailing zeros."""
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("", "-0") else s


def attrs(kv):
    out = []
    for key, value in kv.items():
        if value is None:
            continue
        name = key.rstrip("_").replace("_", "-")
        if isinstance(value, float):
            value = num(value)
        out.append(f'{name}="{value}"')
    return " ".join(out)


def el(tag, body=None, **kv):
    a = attrs(kv)
    head = f"<{tag} {a}" if a else f"<{tag}"
    if body is None:
        return head + "/>"
    return head + ">" + body + f"</{tag}>"


def path_d(points, closed=True):
    """A polygon or polyline through points."""
    d = "M" + " L".join(f"{num(x)} {num(y)}" for x, y in points)
    return d + (" Z" if closed else "")


def smooth_d(points, closed=True, tension=0.5):
    """A smooth closed (or open) curve through points (Catmull-Rom as cubics)."""
    n = len(points)
    if n < 3:
        return path_d(points, closed)
    d = [f"M{num(points[0][0])} {num(points[0][1])}"]
    last = n if closed else n - 1
    for i in range(last):
        p0 = points[(i - 1) % n] if closed or i > 0 else points[0]
        p1 = points[i % n]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if closed or i + 2 < n else points[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 3, p1[1] + (p2[1] - p0[1]) * tension / 3)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 3, p2[1] - (p3[1] - p1[1]) * tension / 3)
        d.append(f"C{num(c1[0])} {num(c1[1])} {num(c2[0])} {num(c2[1])} {num(p2[0])} {num(p2[1])}")
    if closed:
        d.append("Z")
    return " ".join(d)


def blob(rng, cx, cy, rx, ry, points=9, wobble=0.18, angle=0.0):
    """An irregular closed outline around an ellipse."""
    out = []
    for i in range(points):
        a = 2 * math.pi * i / points
        r = 1 + (rng.uniform(-1, 1) * wobble)
        x, y = math.cos(a) * rx * r, math.sin(a) * ry * r
        ca, sa = math.cos(angle), math.sin(angle)
        out.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return smooth_d(out)


class Rng:
    """A 32-bit linear congruential stream: stable across machines."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()

    def pick(self, items):
        return items[int(self.next() * len(items)) % len(items)]


class Picture:
    """One SVG picture: view box w x h (logical units), pixels scale x that."""

    def __init__(self, w, h, scale=2):
        self.w, self.h, self.scale = w, h, scale
        self.defs = []
        self.body = []

    def add(self, text):
        self.body.append(text)

    def define(self, text):
        self.defs.append(text)

    def text(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                f'width="{self.w * self.scale}" height="{self.h * self.scale}" viewBox="0 0 {self.w} {self.h}">')
        defs = "<defs>" + "".join(self.defs) + "</defs>" if self.defs else ""
        return head + "\n" + defs + "\n" + "\n".join(self.body) + "\n</svg>\n"


def hexc(r, g, b):
    """A colour from 0..1 floats."""
    return "#%02x%02x%02x" % tuple(max(0, min(255, round(c * 255))) for c in (r, g, b))


def mix(c1, c2, t):
    """Blend two '#rrggbb' colours."""
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * t) for x, y in zip(a, b))
