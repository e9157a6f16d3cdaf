"""Block obstacles seen from above. The game stretches each picture over the
obstacle's own rectangle, and the courses' blocks are square (or nearly), so
every picture is drawn in a square of 100 x 100 units and then scaled onto
its file's canvas (128 x 96 or 128 x 72): squeezed in the file, true on the
field."""

import math

from svgkit import Picture, Rng, blob, el, num, mix


def _square(w, h):
    p = Picture(w, h)
    return p, f"scale({num(w / 100)} {num(h / 100)})"


def _shadow(rng, cx, cy, rx, ry):
    return el("path", d=blob(rng, cx + 3, cy + 4, rx, ry, 10, 0.08), fill="#101a0a", opacity="0.32")


def fieldstone():
    p, to_canvas = _square(128, 96)
    rng = Rng(41)
    parts = []
    stones = [(38, 40, 30, 27, "#8f8c7d"), (70, 62, 26, 24, "#9c9886"), (30, 72, 20, 17, "#858273"),
              (72, 26, 18, 15, "#a39f8d")]
    for cx, cy, rx, ry, _ in stones:
        parts.append(_shadow(rng, cx, cy, rx, ry))
    for cx, cy, rx, ry, colour in stones:
        outline = blob(rng, cx, cy, rx, ry, 11, 0.1, rng.uniform(0, 3))
        parts.append(el("path", d=outline, fill=mix(colour, "#2e2c25", 0.45)))
        parts.append(el("path", d=blob(rng, cx - 1.5, cy - 1.8, rx * 0.9, ry * 0.88, 11, 0.08), fill=colour))
        parts.append(el("path", d=blob(rng, cx - rx * 0.3, cy - ry * 0.32, rx * 0.45, ry * 0.38, 8, 0.15),
                        fill=mix(colour, "#f3eedc", 0.35), opacity="0.8"))
        # Lichen.
        for _ in range(3):
            a = rng.uniform(0, 2 * math.pi)
            d = rng.uniform(0.2, 0.6)
            parts.append(el("circle", cx=num(cx + math.cos(a) * rx * d), cy=num(cy + math.sin(a) * ry * d),
                            r=num(rng.uniform(1.6, 3.2)), fill=rng.pick(["#b9b36a", "#c9b46b", "#9aa36a"]),
                            opacity="0.7"))
        # A crack.
        a = rng.uniform(0, math.pi)
        parts.append(el("path", d=f"M{num(cx - math.cos(a) * rx * 0.5)} {num(cy - math.sin(a) * ry * 0.5)} "
                                  f"L{num(cx + rng.uniform(-3, 3))} {num(cy + rng.uniform(-3, 3))} "
                                  f"L{num(cx + math.cos(a) * rx * 0.3)} {num(cy + math.sin(a) * ry * 0.45)}",
                        stroke="#4a473d", stroke_width="1.1", fill="none", opacity="0.6"))
    p.add(el("g", "".join(parts), transform=to_canvas))
    return p


def water_trough():
    p, to_canvas = _square(128, 72)
    parts = [
        el("rect", x="8", y="10", width="88", height="88", rx="9", fill="#101a0a", opacity="0.32"),
        # Stone rim, inner wall, then the water with a lit ripple.
        el("rect", x="4", y="4", width="90", height="90", rx="9", fill="#6f6d62"),
        el("rect", x="6", y="6", width="86", height="86", rx="8", fill="#a3a08f"),
        el("rect", x="6", y="6", width="86", height="22", rx="8", fill="#bdb9a6", opacity="0.6"),
        el("rect", x="16", y="16", width="66", height="66", rx="4", fill="#545247"),
        el("rect", x="19", y="19", width="60", height="60", rx="3", fill="#2f6a86"),
        el("rect", x="19", y="19", width="60", height="16", rx="3", fill="#244f66", opacity="0.8"),
        el("path", d="M26 50 q8 -4 16 0 t16 0 t14 0", stroke="#9fd0e2", stroke_width="2", fill="none",
           opacity="0.75", stroke_linecap="round"),
        el("path", d="M30 64 q7 -3 14 0 t14 0", stroke="#9fd0e2", stroke_width="1.6", fill="none",
           opacity="0.55", stroke_linecap="round"),
        el("ellipse", cx="62", cy="38", rx="7", ry="2.5", fill="#d9f0f6", opacity="0.45"),
        # Moss on the rim.
        el("path", d="M8 70 q3 -6 1 -14", stroke="#7e8f47", stroke_width="3", fill="none", opacity="0.7",
           stroke_linecap="round"),
        el("path", d="M70 90 q8 -1 14 -5", stroke="#7e8f47", stroke_width="3", fill="none", opacity="0.7",
           stroke_linecap="round"),
    ]
    p.add(el("g", "".join(parts), transform=to_canvas))
    return p


def _log(parts, rng, y, h, x0, x1):
    bark = rng.pick(["#6b4424", "#744b28", "#5f3c1f"])
    parts.append(el("rect", x=num(x0), y=num(y), width=num(x1 - x0), height=num(h), rx=num(h / 2), fill=bark))
    parts.append(el("rect", x=num(x0 + 2), y=num(y + h * 0.15), width=num(x1 - x0 - 4), height=num(h * 0.28),
                    rx=num(h * 0.14), fill="#9b6b3d", opacity="0.7"))
    for _ in range(5):
        gx = rng.uniform(x0 + 8, x1 - 14)
        parts.append(el("path", d=f"M{num(gx)} {num(y + h * 0.55)} l{num(rng.uniform(6, 12))} 0",
                        stroke="#3e2813", stroke_width="1", opacity="0.6"))
    # Sawn ends with growth rings.
    for ex in (x0 + h * 0.42, x1 - h * 0.42):
        parts.append(el("ellipse", cx=num(ex), cy=num(y + h / 2), rx=num(h * 0.36), ry=num(h * 0.46),
                        fill="#d9b27a"))
        parts.append(el("ellipse", cx=num(ex), cy=num(y + h / 2), rx=num(h * 0.2), ry=num(h * 0.27),
                        fill="none", stroke="#a9804c", stroke_width="1"))


def timber_stack():
    p, to_canvas = _square(128, 72)
    rng = Rng(17)
    parts = [el("rect", x="8", y="9", width="88", height="88", rx="6", fill="#101a0a", opacity="0.32")]
    h = 18.0
    for i in range(5):
        y = 4 + i * h
        inset = rng.uniform(0, 4)
        _log(parts, rng, y, h - 0.6, 4 + inset, 96 - rng.uniform(0, 4))
    p.add(el("g", "".join(parts), transform=to_canvas))
    return p


def hay_bales():
    p, to_canvas = _square(128, 96)
    rng = Rng(29)
    parts = []
    bales = [(4, 4, 44, 44), (52, 4, 44, 44), (4, 52, 44, 44), (52, 52, 44, 44)]
    for x, y, w, h in bales:
        parts.append(el("rect", x=num(x + 3), y=num(y + 4), width=num(w), height=num(h), rx="4", fill="#101a0a",
                        opacity="0.3"))
    for k, (x, y, w, h) in enumerate(bales):
        parts.append(el("rect", x=num(x), y=num(y), width=num(w), height=num(h), rx="4", fill="#a98236"))
        parts.append(el("rect", x=num(x + 1.5), y=num(y + 1.5), width=num(w - 3), height=num(h - 3), rx="3",
                        fill="#d7b25c"))
        # Straw, running along the bale (turned every other bale).
        for _ in range(16):
            if k % 3 == 0:
                sx, sy = rng.uniform(x + 3, x + w - 14), rng.uniform(y + 4, y + h - 4)
                d = f"M{num(sx)} {num(sy)} l{num(rng.uniform(6, 11))} {num(rng.uniform(-1, 1))}"
            else:
                sx, sy = rng.uniform(x + 4, x + w - 4), rng.uniform(y + 3, y + h - 14)
                d = f"M{num(sx)} {num(sy)} l{num(rng.uniform(-1, 1))} {num(rng.uniform(6, 11))}"
            parts.append(el("path", d=d, stroke=rng.pick(["#f0d58a", "#b8923f", "#e6c46f"]), stroke_width="1.1",
                            stroke_linecap="round", opacity="0.85"))
        # Twine.
        for t in (0.3, 0.7):
            if k % 3 == 0:
                parts.append(el("path", d=f"M{num(x + w * t)} {num(y + 1)} l0 {num(h - 2)}", stroke="#7a5a2a",
                                stroke_width="1.4"))
            else:
                parts.append(el("path", d=f"M{num(x + 1)} {num(y + h * t)} l{num(w - 2)} 0", stroke="#7a5a2a",
                                stroke_width="1.4"))
    p.add(el("g", "".join(parts), transform=to_canvas))
    return p
