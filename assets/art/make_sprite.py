"""Writes the SVG source of one of the game's PNG sprites.

    python3 make_sprite.py NAME OUT.svg

NAME is the sprite's file name without ".png". The SVG's view box is the
sprite's logical size and its pixel size twice that, so rsvg-convert renders
a PNG that a display of up to twice the density bakes without enlarging.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import animals  # noqa: E402
import field  # noqa: E402
import obstacles  # noqa: E402
import timber  # noqa: E402
import title  # noqa: E402

SPRITES = {
    "title-aerial-20x9": title.title_picture,
    "title-sheep-ornament": title.sheep_ornament,
    "pasture-seamless-tile-v4": field.pasture_tile,
    "wear-grazing-patch-v2": field.grazing_patch,
    "wear-hoof-track": field.hoof_track,
    "dog": lambda: animals.dog(0),
    "dog-run-1": lambda: animals.dog(1),
    "dog-run-2": lambda: animals.dog(2),
    "dog-run-3": lambda: animals.dog(3),
    "sheep": lambda: animals.sheep(0),
    "sheep-walk-1": lambda: animals.sheep(1),
    "sheep-walk-2": lambda: animals.sheep(2),
    "fence-timber-rail": timber.fence_rail,
    "fence-timber-post": timber.fence_post,
    "fence-timber-gate": timber.fence_gate,
    "obstacle-hay-bales-v1": obstacles.hay_bales,
    "obstacle-fieldstone-v1": obstacles.fieldstone,
    "obstacle-water-trough-v1": obstacles.water_trough,
    "obstacle-timber-stack-v1": obstacles.timber_stack,
}


def main(argv):
    if len(argv) != 3 or argv[1] not in SPRITES:
        sys.stderr.write("usage: make_sprite.py NAME OUT.svg, NAME one of: " + " ".join(sorted(SPRITES)) + "\n")
        return 2
    text = SPRITES[argv[1]]().text()
    tmp = argv[2] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
