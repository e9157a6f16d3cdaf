"""Fence timber seen from above: the rail (128 x 32), the post (32 x 32) and
the gate leaf (64 x 32). The game squeezes a rail piece to any length from
10 to 120 px and a gate to the width of its opening, so both are made of
features that run the whole length (grain, edges) and none that would show
being squashed, such as knots or nail heads."""

from svgkit import Picture, Rng, el, num

OAK = "#9a6a38"
OAK_LIGHT = "#c18e52"
OAK_DARK = "#5e3c1c"
OAK_EDGE = "#3d2711"


def _grain(p, rng, x0, x1, y0, y1, lines, colour, opacity):
    for _ in range(lines):
        y = rng.uniform(y0, y1)
        wobble = rng.uniform(-0.5, 0.5)
        p.add(el("path", d=f"M{num(x0)} {num(y)} C{num(x0 + (x1 - x0) * 0.35)} {num(y + wobble)} "
                         f"{num(x0 + (x1 - x0) * 0.65)} {num(y - wobble)} {num(x1)} {num(y)}",
                 stroke=colour, stroke_width=num(rng.uniform(0.35, 0.7)), fill="none", opacity=num(opacity)))


# A rail piece ends under the posts at both its ends; the game draws the post
# that starts a piece before the piece, so the rails stop short of the ends
# by most of a post's radius and that post shows whole.
RAIL_INSET = 8.5


def fence_rail():
    p = Picture(128, 32)
    rng = Rng(21)
    x0, x1 = RAIL_INSET, 128 - RAIL_INSET
    # Shadow on the grass, cast down and to the right.
    p.add(el("rect", x=num(x0), y="14", width=num(x1 - x0), height="12", fill="#14200c", opacity="0.28"))
    # Two rails side by side, the nearer one a little wider.
    for y, h in ((7.5, 8.0), (17.0, 8.5)):
        p.add(el("rect", x=num(x0), y=num(y), width=num(x1 - x0), height=num(h), fill=OAK))
        p.add(el("rect", x=num(x0), y=num(y), width=num(x1 - x0), height=num(h * 0.35), fill=OAK_LIGHT,
                 opacity="0.8"))
        p.add(el("rect", x=num(x0), y=num(y + h - 1.3), width=num(x1 - x0), height="1.3", fill=OAK_DARK))
        _grain(p, rng, x0, x1, y + 1, y + h - 1.5, 4, OAK_DARK, 0.55)
        p.add(el("rect", x=num(x0), y=num(y), width=num(x1 - x0), height=num(h), fill="none", stroke=OAK_EDGE,
                 stroke_width="0.8"))
    return p


def fence_post():
    p = Picture(32, 32)
    rng = Rng(3)
    p.add(el("circle", cx="17.5", cy="18.5", r="13", fill="#14200c", opacity="0.3"))
    p.add(el("circle", cx="16", cy="16", r="13", fill=OAK_DARK))
    p.add(el("circle", cx="16", cy="16", r="11.6", fill="#a77442"))
    # End grain: growth rings and a split.
    for r in (9.2, 6.8, 4.4, 2.2):
        p.add(el("circle", cx=num(16 + rng.uniform(-0.4, 0.4)), cy=num(16 + rng.uniform(-0.4, 0.4)), r=num(r),
                 fill="none", stroke=OAK_DARK, stroke_width="0.7", opacity="0.55"))
    p.add(el("path", d="M16 16 L24.5 10.5", stroke=OAK_EDGE, stroke_width="0.9", opacity="0.7"))
    p.add(el("path", d="M7.5 10 A10 10 0 0 1 17 5.2", stroke="#d9a867", stroke_width="1.6", fill="none",
             stroke_linecap="round", opacity="0.75"))
    return p


def fence_gate():
    p = Picture(64, 32)
    rng = Rng(8)
    # A painted gate leaf: weathered cream boards with iron bands at both
    # ends (the game hangs it from either end).
    # It stops short of its ends like the rail, so the gate posts show whole.
    a, b = 7, 57
    p.add(el("rect", x=num(a), y="13", width=num(b - a), height="13", fill="#14200c", opacity="0.28"))
    p.add(el("rect", x=num(a), y="8", width=num(b - a), height="16", rx="1.5", fill="#5a4129"))
    p.add(el("rect", x=num(a + 0.8), y="9", width=num(b - a - 1.6), height="14", rx="1", fill="#d8c9a3"))
    p.add(el("rect", x=num(a + 0.8), y="9", width=num(b - a - 1.6), height="4.5", fill="#efe4c6", opacity="0.85"))
    p.add(el("rect", x=num(a + 0.8), y="15.6", width=num(b - a - 1.6), height="0.9", fill="#8d7a58", opacity="0.8"))
    _grain(p, rng, a + 1, b - 1, 10, 22, 5, "#9c8963", 0.5)
    for x in (a + 2.5, b - 5.5):
        p.add(el("rect", x=num(x), y="8", width="3", height="16", fill="#3a3531"))
        p.add(el("rect", x=num(x), y="8", width="1", height="16", fill="#6c655d"))
    return p
