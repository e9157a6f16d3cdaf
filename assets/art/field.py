"""The pasture tile (1254 x 1254, tiled edge to edge over the field) and the
wear decals laid on it: grazing patches (260 x 140, turned to any angle)
and hoof tracks (180 x 64) in front of pen gates.

The tile is seamless because everything on it that comes near an edge is
drawn a second time one tile over (and a third and fourth time near a
corner): the picture is one period of a repeating pattern, clipped. Soft
patches are radial gradients rather than blurs, so nothing depends on how
the renderer treats the picture's border. The decals fade to nothing well
inside their rectangle, so that turning them shows no corner."""

import math

from svgkit import Picture, Rng, el, num

TILE = 1254

GRASS = "#7fa446"
SOFT_TONES = ["#9ab652", "#688f3a", "#b0b862", "#6e9440", "#8fae4c", "#c0b96a"]


def _gradient(pic, gid, colour, opacity):
    pic.define(f'<radialGradient id="{gid}"><stop offset="0" stop-color="{colour}" stop-opacity="{opacity}"/>'
               f'<stop offset="0.55" stop-color="{colour}" stop-opacity="{num(float(opacity) * 0.55)}"/>'
               f'<stop offset="1" stop-color="{colour}" stop-opacity="0"/></radialGradient>')


def _wrapped(x, y, reach):
    """(x, y) and its copies one tile over for every edge within reach."""
    xs = [x] + ([x + TILE] if x < reach else []) + ([x - TILE] if x > TILE - reach else [])
    ys = [y] + ([y + TILE] if y < reach else []) + ([y - TILE] if y > TILE - reach else [])
    return [(a, b) for a in xs for b in ys]


def pasture_tile():
    p = Picture(TILE, TILE)
    rng = Rng(1254)
    for i, tone in enumerate(SOFT_TONES):
        _gradient(p, f"soft{i}", tone, "0.55")
    p.add(el("rect", width=str(TILE), height=str(TILE), fill=GRASS))
    # Broad swells of lighter and darker grass, then a finer mottling.
    for count, lo, hi in ((46, 90, 230), (420, 14, 40)):
        for _ in range(count):
            x, y = rng.uniform(0, TILE), rng.uniform(0, TILE)
            rx = rng.uniform(lo, hi)
            ry = rx * rng.uniform(0.55, 1.0)
            g = int(rng.next() * len(SOFT_TONES))
            for cx, cy in _wrapped(x, y, rx + 2):
                p.add(el("ellipse", cx=num(cx), cy=num(cy), rx=num(rx), ry=num(ry), fill=f"url(#soft{g})"))
    # Tufts of blades, collected into one path per colour so the file stays
    # small and quick to render.
    blades = {"#557d2e": [], "#618b34": [], "#a0c05a": [], "#bccb70": [], "#4a7229": []}
    colours = list(blades)
    for _ in range(5200):
        x, y = rng.uniform(0, TILE), rng.uniform(0, TILE)
        colour = colours[int(rng.next() * len(colours)) % len(colours)]
        n = 2 + int(rng.next() * 3)
        lean = rng.uniform(-0.6, 0.6)
        tips = []
        for k in range(n):
            a = -math.pi / 2 + lean + (k - (n - 1) / 2) * 0.45 + rng.uniform(-0.15, 0.15)
            ln = rng.uniform(4.0, 8.5)
            tips.append(f"l{num(math.cos(a) * ln)} {num(math.sin(a) * ln)}")
        # Every copy the same tuft, or the tile would not meet itself.
        for bx, by in _wrapped(x, y, 14):
            blades[colour].append("".join(f"M{num(bx)} {num(by)}" + tip for tip in tips))
    for colour, segs in blades.items():
        p.add(el("path", d="".join(segs), stroke=colour, stroke_width="1.15", stroke_linecap="round", fill="none",
                 opacity="0.75"))
    # Clover leaves and a few daisies.
    clover, daisy_petals, daisy_hearts = [], [], []
    for _ in range(170):
        x, y = rng.uniform(0, TILE), rng.uniform(0, TILE)
        turn = rng.uniform(0, 0.4)
        for cx, cy in _wrapped(x, y, 8):
            for k in range(3):
                a = k * 2 * math.pi / 3 + turn
                clover.append(f"M{num(cx + math.cos(a) * 2.1)} {num(cy + math.sin(a) * 2.1)}"
                              f"a1.9 1.9 0 1 0 0.01 0Z")
    for _ in range(70):
        x, y = rng.uniform(0, TILE), rng.uniform(0, TILE)
        for cx, cy in _wrapped(x, y, 6):
            for k in range(6):
                a = k * math.pi / 3
                daisy_petals.append(f"M{num(cx + math.cos(a) * 1.9)} {num(cy + math.sin(a) * 1.9)}"
                                    f"a1.15 1.15 0 1 0 0.01 0Z")
            daisy_hearts.append(f"M{num(cx + 1)} {num(cy)}a1 1 0 1 0 0.01 0Z")
    p.add(el("path", d="".join(clover), fill="#4e8a34", opacity="0.8"))
    p.add(el("path", d="".join(daisy_petals), fill="#f4f0de", opacity="0.9"))
    p.add(el("path", d="".join(daisy_hearts), fill="#e8b93a"))
    return p


def _soft_spot(pic, gid, colour, opacity):
    _gradient(pic, gid, colour, opacity)


def grazing_patch():
    w, h = 260, 140
    p = Picture(w, h)
    rng = Rng(260)
    _soft_spot(p, "straw", "#c9b46a", "0.9")
    _soft_spot(p, "short", "#a6b25a", "0.8")
    _soft_spot(p, "earth", "#8a6a3c", "0.8")
    # Everything stays inside the ellipse inscribed in the rectangle.
    p.add(el("ellipse", cx="130", cy="70", rx="124", ry="64", fill="url(#short)"))
    for _ in range(22):
        a, r = rng.uniform(0, 2 * math.pi), math.sqrt(rng.next()) * 0.6
        x, y = 130 + math.cos(a) * 100 * r, 70 + math.sin(a) * 44 * r
        gid = rng.pick(["straw", "straw", "earth"])
        p.add(el("ellipse", cx=num(x), cy=num(y), rx=num(rng.uniform(14, 34)), ry=num(rng.uniform(9, 18)),
                 fill=f"url(#{gid})"))
    # Cropped stalks.
    segs = []
    for _ in range(150):
        a, r = rng.uniform(0, 2 * math.pi), math.sqrt(rng.next()) * 0.8
        x, y = 130 + math.cos(a) * 112 * r, 70 + math.sin(a) * 56 * r
        ang = rng.uniform(0, 2 * math.pi)
        segs.append(f"M{num(x)} {num(y)}l{num(math.cos(ang) * 3)} {num(math.sin(ang) * 3)}")
    p.add(el("path", d="".join(segs), stroke="#d6c47c", stroke_width="0.9", stroke_linecap="round", fill="none",
             opacity="0.5"))
    return p


def hoof_track():
    w, h = 180, 64
    p = Picture(w, h)
    rng = Rng(180)
    _soft_spot(p, "mud", "#5d4124", "0.95")
    _soft_spot(p, "trodden", "#8d7a45", "0.8")
    # A trodden band along the length, darker mud in the middle.
    p.add(el("ellipse", cx="90", cy="32", rx="88", ry="22", fill="url(#trodden)"))
    for i in range(6):
        p.add(el("ellipse", cx=num(22 + i * 27 + rng.uniform(-4, 4)), cy=num(32 + rng.uniform(-3, 3)),
                 rx=num(rng.uniform(16, 22)), ry=num(rng.uniform(8, 12)), fill="url(#mud)"))
    # Cloven hoof prints heading along the track (two halves each).
    prints = []
    for i in range(12):
        x = 18 + i * 12.5 + rng.uniform(-2, 2)
        y = 32 + (7 if i % 2 else -7) + rng.uniform(-2, 2)
        if abs(x - 90) > 80:
            continue
        for side in (-1, 1):
            prints.append(f"M{num(x)} {num(y + side * 1.1)}c2.2 0 3.4 {num(side * 0.6)} 3.4 {num(side * 1.6)}"
                          f"c-1.2 {num(side * 0.9)} -2.6 {num(side * 0.9)} -3.4 0z")
    p.add(el("path", d="".join(prints), fill="#2f2010", opacity="0.9"))
    return p
