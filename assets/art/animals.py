"""The sheep (24 x 36) and the dog (40 x 60), seen from above with the head
up, as the game turns them to their heading. The walking and running frames
differ only in the legs, the head's sway and the tail, so that cycling them
reads as steps rather than as a different animal."""

import math

from svgkit import Picture, Rng, el, num, smooth_d, path_d

WOOL = "#f4eddb"
WOOL_SHADE = "#d8cbae"
WOOL_DEEP = "#b9a98a"
FACE = "#3a2f29"
FACE_LIGHT = "#5b4a3f"
LEG = "#2e2520"


def _wool_outline(rng, cx, cy, rx, ry, bumps):
    """A woolly outline: an ellipse scalloped by bumps."""
    pts = []
    n = bumps * 4
    for i in range(n):
        a = 2 * math.pi * i / n
        scallop = 1 + 0.07 * math.cos(a * bumps) + rng.uniform(-0.015, 0.015)
        pts.append((cx + math.cos(a) * rx * scallop, cy + math.sin(a) * ry * scallop))
    return smooth_d(pts)


def sheep(frame):
    """frame 0 standing, 1 and 2 the two steps of its walk."""
    p = Picture(24, 36)
    rng = Rng(11)
    # Legs first, so the fleece covers their tops: which pair shows depends
    # on the step.
    legs = {0: [], 1: [(6.2, 12.5, -1.6), (17.8, 29.6, 1.4)], 2: [(17.8, 12.5, -1.6), (6.2, 29.6, 1.4)]}[frame]
    for x, y, dy in legs:
        p.add(el("path", d=f"M{num(x)} {num(y)} l0 {num(dy)}", stroke=LEG, stroke_width="2.1",
                 stroke_linecap="round", fill="none"))
    # A soft contact shadow that turns with the sheep; the game adds its own
    # ground shadow below.
    p.add(el("ellipse", cx="12.6", cy="22", rx="9.6", ry="12.2", fill="#1d2a12", opacity="0.22"))
    sway = {0: 0.0, 1: -0.45, 2: 0.45}[frame]
    body = _wool_outline(rng, 12, 21.5, 8.6, 11.4, 6)
    p.add(el("path", d=body, fill=WOOL_SHADE))
    p.add(el("path", d=_wool_outline(rng, 11.6, 20.8, 7.6, 10.4, 6), fill=WOOL))
    # Tufts: soft lighter and darker dabs in the fleece.
    tuft_rng = Rng(5)
    for i in range(14):
        a = tuft_rng.uniform(0, 2 * math.pi)
        r = tuft_rng.uniform(0.15, 0.8)
        x = 11.8 + math.cos(a) * 6.0 * r
        y = 21.2 + math.sin(a) * 8.6 * r
        colour = "#fffaf0" if i % 2 else WOOL_SHADE
        p.add(el("circle", cx=num(x), cy=num(y), r=num(tuft_rng.uniform(1.2, 1.9)), fill=colour, opacity="0.55"))
    # A lit ridge along the back.
    p.add(el("path", d="M12 13.5 C11.2 18 11.2 25 12 29.5", stroke="#fffaf0", stroke_width="1.6",
             stroke_linecap="round", fill="none", opacity="0.55"))
    # Head: ears first, then the face.
    hx = 12 + sway
    p.add(el("ellipse", cx=num(hx - 4.3), cy="8.6", rx="2.4", ry="1.2", fill=FACE_LIGHT,
             transform=f"rotate(-18 {num(hx - 4.3)} 8.6)"))
    p.add(el("ellipse", cx=num(hx + 4.3), cy="8.6", rx="2.4", ry="1.2", fill=FACE_LIGHT,
             transform=f"rotate(18 {num(hx + 4.3)} 8.6)"))
    p.add(el("ellipse", cx=num(hx), cy="6.6", rx="3.2", ry="4.6", fill=FACE))
    p.add(el("ellipse", cx=num(hx), cy="4.6", rx="1.7", ry="1.9", fill=FACE_LIGHT, opacity="0.8"))
    # A woolly top-knot where the head meets the fleece.
    p.add(el("ellipse", cx=num(hx * 0.5 + 6), cy="10.6", rx="3.6", ry="2.1", fill=WOOL))
    return p


DOG_BLACK = "#201c1c"
DOG_SHEEN = "#3b3433"
DOG_WHITE = "#f1ece1"
DOG_TAN = "#b0784a"


def _leg(p, x, y, dx, dy, width=3.2, paw=True):
    p.add(el("path", d=f"M{num(x)} {num(y)} l{num(dx)} {num(dy)}", stroke=DOG_BLACK, stroke_width=num(width),
             stroke_linecap="round", fill="none"))
    if paw:
        p.add(el("circle", cx=num(x + dx), cy=num(y + dy), r=num(width * 0.5), fill=DOG_WHITE))


def dog(frame):
    """frame 0 standing, 1 to 3 the gallop: gathered, stretched, landing."""
    p = Picture(40, 60)
    # Drawn narrow, then widened about the spine: a collie seen from above
    # is broad in the shoulder.
    p.add('<g transform="translate(20 0) scale(1.3 1) translate(-20 0)">')
    # Legs, body stretch and tail swing of each frame.
    if frame == 0:
        fore = [(14.6, 19.5, -0.6, -2.4), (25.4, 19.5, 0.6, -2.4)]
        hind = [(14.8, 38.5, -0.8, 3.0), (25.2, 38.5, 0.8, 3.0)]
        stretch, tail = 0.0, 8.0
    elif frame == 1:  # gathered: all four feet under the body
        fore = [(14.8, 24.0, -0.4, 4.0), (25.2, 22.5, 0.4, 4.6)]
        hind = [(15.0, 36.0, -0.4, -4.6), (25.0, 35.0, 0.4, -4.0)]
        stretch, tail = -1.5, -14.0
    elif frame == 2:  # stretched: forelegs reaching, hind legs pushing off
        fore = [(14.4, 19.0, -1.2, -6.4), (25.6, 20.0, 1.2, -5.6)]
        hind = [(14.8, 39.5, -1.4, 6.6), (25.2, 40.5, 1.4, 5.8)]
        stretch, tail = 1.5, 4.0
    else:  # landing: fore feet down, hind legs swinging through
        fore = [(14.6, 21.0, -0.6, 2.2), (25.4, 20.0, 0.8, -3.2)]
        hind = [(14.8, 38.0, -1.0, 4.4), (25.2, 37.5, 0.6, -2.2)]
        stretch, tail = 0.5, 16.0
    # Tail, from the rump, swinging by 'tail' degrees; white tip.
    base_y = 43.5 + stretch
    a = math.radians(tail)
    pts = [(20, base_y)]
    for i in range(1, 5):
        t = i / 4
        pts.append((20 + math.sin(a) * 13 * t + math.sin(a * 2) * 2 * t * t, base_y + math.cos(a) * 13 * t))
    tail_d = "M" + " L".join(f"{num(x)} {num(y)}" for x, y in pts)
    p.add(el("path", d=tail_d, stroke=DOG_BLACK, stroke_width="4.6", stroke_linecap="round",
             stroke_linejoin="round", fill="none"))
    p.add(el("path", d=tail_d, stroke=DOG_SHEEN, stroke_width="1.2", stroke_linecap="round",
             stroke_linejoin="round", fill="none", opacity="0.7"))
    tip = pts[-1]
    p.add(el("circle", cx=num(tip[0]), cy=num(tip[1]), r="2.3", fill=DOG_WHITE))
    for x, y, dx, dy in fore + hind:
        _leg(p, x, y, dx, dy)
    # Body: broad shoulders, a slimmer loin and rounded haunches.
    top, bottom = 18.0 - stretch, 45.0 + stretch
    mid = (top + bottom) / 2
    body = [(20, top), (25.6, top + 2.2), (27.2, top + 7.5), (25.4, mid + 1), (26.2, bottom - 6),
            (24.6, bottom - 1.6), (20, bottom), (15.4, bottom - 1.6), (13.8, bottom - 6), (14.6, mid + 1),
            (12.8, top + 7.5), (14.4, top + 2.2)]
    p.add(el("path", d=smooth_d(body), fill="#0d0c0c", opacity="0.25", transform="translate(0.8 1.2)"))
    p.add(el("path", d=smooth_d(body), fill=DOG_BLACK))
    # Sheen along the spine and a white ruff over the shoulders.
    p.add(el("path", d=f"M20 {num(top + 6)} C19 {num(mid)} 19 {num(mid + 4)} 20 {num(bottom - 4)}", stroke=DOG_SHEEN,
             stroke_width="2.6", stroke_linecap="round", fill="none"))
    ruff = [(13.6, top + 1.2), (16.5, top - 0.6), (20, top - 1.2), (23.5, top - 0.6), (26.4, top + 1.2),
            (24.6, top + 4.6), (22.2, top + 3.0), (20, top + 5.6), (17.8, top + 3.0), (15.4, top + 4.6)]
    p.add(el("path", d=smooth_d(ruff), fill=DOG_WHITE))
    # Head: a wedge with folded ears, a white blaze and muzzle.
    hy = 12.0 - stretch * 0.6
    p.add(el("path", d=smooth_d([(14.6, hy - 0.5), (12.4, hy - 2.2), (13.0, hy + 2.8), (15.4, hy + 2.6)]),
             fill=DOG_SHEEN))
    p.add(el("path", d=smooth_d([(25.4, hy - 0.5), (27.6, hy - 2.2), (27.0, hy + 2.8), (24.6, hy + 2.6)]),
             fill=DOG_SHEEN))
    head = [(20, hy - 9.6), (22.2, hy - 7.6), (24.6, hy - 2.4), (25.2, hy + 2.4), (22.8, hy + 5.6), (20, hy + 6.2),
            (17.2, hy + 5.6), (14.8, hy + 2.4), (15.4, hy - 2.4), (17.8, hy - 7.6)]
    p.add(el("path", d=smooth_d(head), fill=DOG_BLACK))
    p.add(el("path", d=smooth_d([(20, hy + 1.8), (21.0, hy - 2.6), (21.9, hy - 7.0), (20, hy - 9.6),
                                 (18.1, hy - 7.0), (19.0, hy - 2.6)]), fill=DOG_WHITE))
    p.add(el("ellipse", cx="20", cy=num(hy - 9.0), rx="1.3", ry="1.0", fill=DOG_BLACK))
    p.add("</g>")
    return p
