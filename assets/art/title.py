"""The title picture (1600 x 720): the wold from the air on a late summer
evening, a patchwork of fields inside hedgerows, a stream, a lane to the
farm and a flock with its dog. The menu's wordmark and buttons stand on the
left half, so that side is kept calm and shaded; the light comes from the
upper right. Also the gold sheep ornament (64 x 64) of the menu."""

import math

from svgkit import Picture, Rng, blob, el, mix, num, smooth_d, path_d

W, H = 1600, 720
# The first three columns of the field grid are one meadow, without hedges.
MEADOW_COLUMNS = 3

FIELD_TONES = {
    "meadow": ["#6f9a43", "#7aa04a", "#65903d", "#83a650"],
    "hay": ["#a9ad5c", "#b7b466"],
    "stubble": ["#cdb468", "#d6bd72"],
    "plough": ["#8a6a45", "#7d5f3d"],
}


def _grid(rng):
    xs = [-60, 250, 540, 820, 1090, 1350, 1660]
    ys = [-60, 210, 440, 780]
    pts = {}
    for i, x in enumerate(xs):
        for j, y in enumerate(ys):
            inner = 0 < i < len(xs) - 1 and 0 < j < len(ys) - 1
            jx = rng.uniform(-55, 55) if inner else 0
            jy = rng.uniform(-45, 45) if inner else 0
            pts[i, j] = (x + jx, y + jy)
    return xs, ys, pts


def _stripes(pic, pid, colour, width, angle, opacity):
    pic.define(f'<pattern id="{pid}" patternUnits="userSpaceOnUse" width="{width * 2}" height="{width * 2}" '
               f'patternTransform="rotate({num(angle)})"><rect width="{width}" height="{width * 2}" '
               f'fill="{colour}" opacity="{opacity}"/></pattern>')


def _tree(parts, shadows, rng, x, y, r):
    shadows.append(el("circle", cx=num(x - r * 0.45), cy=num(y + r * 0.6), r=num(r * 1.05)))
    tone = rng.pick(["#3f6128", "#4a6d2e", "#36552a", "#55773a"])
    parts.append(el("path", d=blob(rng, x, y, r, r, 9, 0.14), fill=tone))
    parts.append(el("path", d=blob(rng, x + r * 0.25, y - r * 0.25, r * 0.55, r * 0.55, 7, 0.2),
                    fill=mix(tone, "#c9d47a", 0.35), opacity="0.8"))


def _flock(parts, rng, cx, cy, n, spread):
    for _ in range(n):
        a = rng.uniform(0, 2 * math.pi)
        d = math.sqrt(rng.next()) * spread
        x, y = cx + math.cos(a) * d * 1.5, cy + math.sin(a) * d
        heading = rng.uniform(-0.6, 0.6) + math.pi * 0.15
        hx, hy = x - math.cos(heading) * 5.2, y - math.sin(heading) * 5.2
        parts.append(el("ellipse", cx=num(x - 2), cy=num(y + 2.5), rx="5.6", ry="4", fill="#1c2a12", opacity="0.35"))
        parts.append(el("ellipse", cx=num(x), cy=num(y), rx="5.4", ry="3.9", fill="#f3ecda",
                        transform=f"rotate({num(math.degrees(heading))} {num(x)} {num(y)})"))
        parts.append(el("circle", cx=num(hx), cy=num(hy), r="1.8", fill="#3a2f29"))


def title_picture():
    p = Picture(W, H)
    rng = Rng(720)
    xs, ys, pts = _grid(rng)
    _stripes(p, "mow", "#e6df9a", 7, 28, "0.22")
    _stripes(p, "mow2", "#f1e2a2", 6, -35, "0.24")
    _stripes(p, "furrow", "#5a4128", 4, 62, "0.45")
    p.define('<linearGradient id="evening" x1="1" y1="0" x2="0.2" y2="0.9">'
             '<stop offset="0" stop-color="#ffd27a" stop-opacity="0.30"/>'
             '<stop offset="0.55" stop-color="#ffb35c" stop-opacity="0.08"/>'
             '<stop offset="1" stop-color="#ffb35c" stop-opacity="0"/></linearGradient>')
    p.define('<linearGradient id="calm" x1="0" y1="0" x2="1" y2="0">'
             '<stop offset="0" stop-color="#0c1a12" stop-opacity="0.62"/>'
             '<stop offset="0.42" stop-color="#0c1a12" stop-opacity="0.36"/>'
             '<stop offset="0.62" stop-color="#0c1a12" stop-opacity="0"/></linearGradient>')
    p.define('<radialGradient id="vignette" cx="0.5" cy="0.5" r="0.75">'
             '<stop offset="0.6" stop-color="#081008" stop-opacity="0"/>'
             '<stop offset="1" stop-color="#081008" stop-opacity="0.55"/></radialGradient>')

    # Fields, each a quad of the jittered grid with its crop.
    kinds = ["meadow", "meadow", "hay", "meadow", "stubble", "meadow", "plough", "hay", "meadow", "stubble"]
    fields = []
    for i in range(len(xs) - 1):
        for j in range(len(ys) - 1):
            quad = [pts[i, j], pts[i + 1, j], pts[i + 1, j + 1], pts[i, j + 1]]
            kind = kinds[(i * 3 + j * 5 + i * j) % len(kinds)]
            if (i, j) in ((4, 2), (5, 2), (3, 2)):
                kind = "meadow"  # the flock's pasture
            if i >= MEADOW_COLUMNS:
                fields.append((quad, kind))
    # The menu's side is one broad meadow: no hedge or crop behind the text.
    p.add(el("rect", width=str(W), height=str(H), fill="#6d9742"))
    _stripes(p, "meadow_mow", "#a8c46a", 26, 24, "0.1")
    p.add(el("rect", width=str(W), height=str(H), fill="url(#meadow_mow)"))
    for _ in range(9):
        p.add(el("path", d=blob(rng, rng.uniform(40, 800), rng.uniform(40, 680), rng.uniform(70, 160),
                                rng.uniform(40, 90), 9, 0.25),
                 fill=rng.pick(["#5e8a37", "#83a851"]), opacity="0.3"))
    for quad, kind in fields:
        d = path_d(quad)
        p.add(el("path", d=d, fill=rng.pick(FIELD_TONES[kind])))
        if kind == "hay":
            p.add(el("path", d=d, fill="url(#mow)"))
        elif kind == "stubble":
            p.add(el("path", d=d, fill="url(#mow2)"))
        elif kind == "plough":
            p.add(el("path", d=d, fill="url(#furrow)"))
        else:
            # Meadow: a few soft swells of darker and lighter grass.
            cx = sum(x for x, _ in quad) / 4
            cy = sum(y for _, y in quad) / 4
            for _ in range(3):
                p.add(el("path", d=blob(rng, cx + rng.uniform(-80, 80), cy + rng.uniform(-50, 50),
                                        rng.uniform(40, 90), rng.uniform(25, 60), 9, 0.25),
                         fill=rng.pick(["#5e8a37", "#8aad55"]), opacity="0.35"))

    # Round bales on the hay and stubble fields.
    bale_parts = []
    for quad, kind in fields:
        if kind not in ("hay", "stubble"):
            continue
        cx = sum(x for x, _ in quad) / 4
        cy = sum(y for _, y in quad) / 4
        for k in range(5):
            bx, by = cx - 90 + k * 42 + rng.uniform(-8, 8), cy + rng.uniform(-40, 40)
            if not (0 < bx < W and 0 < by < H):
                continue
            bale_parts.append(el("circle", cx=num(bx - 4), cy=num(by + 5), r="9", fill="#2a2a12", opacity="0.35"))
            bale_parts.append(el("circle", cx=num(bx), cy=num(by), r="8.5", fill="#c59a45"))
            bale_parts.append(el("circle", cx=num(bx), cy=num(by), r="5", fill="none", stroke="#e6c574",
                                 stroke_width="1.4"))
    p.add("".join(bale_parts))

    # The stream, its banks and the lane.
    stream = [(1210, -30), (1150, 90), (1190, 200), (1090, 330), (1000, 420), (1030, 560), (930, 660), (900, 760)]
    sd = smooth_d(stream, closed=False)
    p.add(el("path", d=sd, stroke="#3d5f2c", stroke_width="30", fill="none", stroke_linecap="round"))
    p.add(el("path", d=sd, stroke="#3f7f9f", stroke_width="16", fill="none", stroke_linecap="round"))
    p.add(el("path", d=sd, stroke="#8cc3d6", stroke_width="3", fill="none", opacity="0.55",
             transform="translate(2 -2)"))
    lane = [(-30, 610), (200, 560), (420, 590), (640, 520), (860, 470), (1050, 440), (1260, 330), (1330, 300)]
    ld = smooth_d(lane, closed=False)
    p.add(el("path", d=ld, stroke="#9d8456", stroke_width="20", fill="none", stroke_linecap="round"))
    p.add(el("path", d=ld, stroke="#d3bb84", stroke_width="14", fill="none", stroke_linecap="round"))
    p.add(el("path", d=ld, stroke="#b79e6a", stroke_width="2", fill="none", stroke_dasharray="10 14",
             opacity="0.7"))

    # Hedgerows along the field edges, trees standing in them.
    hedge, trees, shadows = [], [], []
    edges = set()
    for i in range(len(xs) - 1):
        for j in range(len(ys) - 1):
            edges.add(((i, j), (i + 1, j)))
            edges.add(((i, j), (i, j + 1)))
    for a, b in sorted(edges):
        (x1, y1), (x2, y2) = pts[a], pts[b]
        if (a[1] == 0 and b[1] == 0) or (a[0] == 0 and b[0] == 0):
            continue
        if a[0] < MEADOW_COLUMNS:
            continue
        hedge.append(f"M{num(x1)} {num(y1)} L{num(x2)} {num(y2)}")
        length = math.hypot(x2 - x1, y2 - y1)
        t = rng.uniform(0.02, 0.12)
        while t < 1:
            _tree(trees, shadows, rng, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, rng.uniform(7, 17))
            t += rng.uniform(40, 120) / length
    # A few lone trees in the meadow, clear of the menu.
    for x, y, r in ((70, 90, 22), (118, 130, 15), (90, 650, 20), (640, 660, 18), (700, 60, 16), (30, 380, 17)):
        _tree(trees, shadows, rng, x, y, r)
    p.add(el("g", "".join(shadows), fill="#0f1a0a", opacity="0.38"))
    p.add(el("path", d="".join(hedge), stroke="#2f4a22", stroke_width="13", fill="none", stroke_linecap="round"))
    p.add(el("path", d="".join(hedge), stroke="#3e5f2b", stroke_width="7", fill="none", stroke_linecap="round"))
    p.add("".join(trees))

    # The farm: house, barn and yard by the lane's end.
    farm = [
        el("path", d=path_d([(1290, 250), (1450, 230), (1470, 360), (1310, 380)]), fill="#b9a57e"),
        el("rect", x="1336", y="262", width="78", height="44", fill="#0f1a0a", opacity="0.35",
           transform="rotate(-7 1375 284) translate(-7 9)"),
        el("rect", x="1336", y="262", width="78", height="22", fill="#a4533a", transform="rotate(-7 1375 284)"),
        el("rect", x="1336", y="284", width="78", height="22", fill="#7f3d2b", transform="rotate(-7 1375 284)"),
        el("rect", x="1400", y="268", width="8", height="8", fill="#6b6259", transform="rotate(-7 1375 284)"),
        el("rect", x="1350", y="322", width="96", height="40", fill="#0f1a0a", opacity="0.35",
           transform="rotate(-7 1398 342) translate(-7 9)"),
        el("rect", x="1350", y="322", width="96", height="20", fill="#8a8f8a", transform="rotate(-7 1398 342)"),
        el("rect", x="1350", y="342", width="96", height="20", fill="#6a706c", transform="rotate(-7 1398 342)"),
    ]
    p.add("".join(farm))

    # The flock grazing, the dog at its edge.
    flock = []
    _flock(flock, rng, 1180, 560, 34, 55)
    _flock(flock, rng, 1400, 520, 12, 30)
    p.add("".join(flock))
    p.add(el("ellipse", cx="1268", cy="628", rx="7", ry="3.2", fill="#1a1716",
             transform="rotate(-30 1268 628)"))
    p.add(el("circle", cx="1262", cy="632", r="2.2", fill="#f1ece1"))

    # Evening light, the shade behind the menu and a soft vignette.
    p.add(el("rect", width=str(W), height=str(H), fill="url(#evening)"))
    p.add(el("rect", width=str(W), height=str(H), fill="url(#calm)"))
    p.add(el("rect", width=str(W), height=str(H), fill="url(#vignette)"))
    return p


GOLD = "#ebb34d"


def sheep_ornament():
    """A gold line drawing of a sheep in profile, inside 48 px of width so
    that it sits between the menu's gold rules."""
    p = Picture(64, 64)
    s = 1.75
    ox, oy = 32 - 13 * s, 32 - 9.5 * s

    def pt(u, v):
        return (ox + u * s, oy + v * s)

    fleece = [pt(2, 8), pt(3.2, 4.4), pt(6.6, 2.2), pt(10, 2.8), pt(13.2, 1), pt(17, 1.8), pt(20, 4),
              pt(20.6, 8), pt(20, 11.2), pt(17, 13.2), pt(12, 13.6), pt(6, 13.2), pt(3, 11.2)]
    head = [pt(19.4, 5.2), pt(22.4, 4), pt(26, 6.2), pt(25.8, 10), pt(23, 11.6), pt(20.2, 9.8)]
    stroke = dict(stroke=GOLD, stroke_width="2.1", stroke_linecap="round", stroke_linejoin="round", fill="none")
    p.add(el("path", d=smooth_d(fleece), fill="#ebb34d", opacity="0.14"))
    p.add(el("path", d=smooth_d(fleece), **stroke))
    p.add(el("path", d=smooth_d(head), fill="#2a1d0c", opacity="0.35"))
    p.add(el("path", d=smooth_d(head), **stroke))
    # Ear, eye, tail, legs and a few curls.
    p.add(el("path", d=path_d([pt(22, 5), pt(25, 3), pt(26, 5)], closed=False), **stroke))
    p.add(el("circle", cx=num(pt(23.4, 7)[0]), cy=num(pt(23.4, 7)[1]), r="1.1", fill=GOLD))
    p.add(el("path", d=path_d([pt(3, 7), pt(0.4, 5.2), pt(1.8, 9)], closed=False), **stroke))
    for a, b in (((7.5, 13.4), (7, 17.4)), ((10.5, 13.6), (10.8, 17.4)), ((15.5, 13.4), (16, 17.4)),
                 ((18.2, 12.6), (19, 17.4))):
        p.add(el("path", d=path_d([pt(*a), pt(*b)], closed=False), **stroke))
    for u, v in ((7, 6.5), (11.5, 5.5), (15.5, 7), (9, 10), (13.5, 10.2)):
        x, y = pt(u, v)
        p.add(el("path", d=f"M{num(x - 2)} {num(y)} a2 2 0 0 1 4 0", stroke=GOLD, stroke_width="1.3",
                 fill="none", stroke_linecap="round", opacity="0.8"))
    return p
