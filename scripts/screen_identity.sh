#!/usr/bin/env bash
# Pictures of every screen drawn by a build's renderer, and a pixel-for-pixel
# comparison of two sets of them: take the pictures before a change to the
# drawing and after it, then compare. The pictures stay out of the
# repository.
#
#   scripts/screen_identity.sh shoot BUILD-DIR OUT-DIR
#       software renderer on the offscreen driver into OUT-DIR/software, and
#       OpenGL under a virtual X display into OUT-DIR/opengl, with the
#       build's art and fonts (BUILD-DIR/app); and the software renderer
#       with the fonts alone, so that every sprite is drawn by its fallback,
#       into OUT-DIR/fallback
#   scripts/screen_identity.sh compare BEFORE-DIR AFTER-DIR [DIFF-DIR]
#       exit 0 when every picture of BEFORE has an identical one in AFTER;
#       for each that differs, the number of differing pixels and the
#       largest difference of one colour channel, and with DIFF-DIR a
#       picture of where they differ (white on black) to look at
set -euo pipefail
# A virtual X display of this run's own: several runs side by side never
# share one.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/x_server.sh"

shoot() {
    local build=$1 out=$2
    local root
    root=$(cd "$build/app" && pwd)
    local data fonts
    data=$(mktemp -d)
    fonts=$(mktemp -d)
    mkdir -p "$out/software" "$out/opengl" "$out/fallback" "$fonts/assets"
    cp "$root"/assets/*.ttf "$fonts/assets/"
    KAVRIN_ASSET_ROOT="$root" XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out/software" \
        SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software \
        "$build/woldrun_tests" --gtest_filter='EveryScreenShots.*' >/dev/null
    KAVRIN_ASSET_ROOT="$root" XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out/opengl" \
        SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl \
        x_server_run 1920x1200x24 "$build/woldrun_tests" --gtest_filter='EveryScreenShots.*' >/dev/null
    KAVRIN_ASSET_ROOT="$fonts" XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out/fallback" \
        SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software \
        "$build/woldrun_tests" --gtest_filter='EveryScreenShots.*' >/dev/null
    rm -rf "$data" "$fonts"
    (cd "$out" && sha256sum software/* opengl/* fallback/*)
}

compare() {
    python3 - "$1" "$2" "${3:-}" <<'PY'
import os, struct, sys

def pixels(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    return width, height, data[offset:]

def write_mask(path, width, height, p1, p2):
    # a top-down 32-bit BMP: white where the pictures differ
    rows = bytearray()
    for i in range(0, len(p1), 4):
        rows += b"\xff\xff\xff\xff" if p1[i:i + 4] != p2[i:i + 4] else b"\x00\x00\x00\xff"
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)

before, after, masks = sys.argv[1], sys.argv[2], sys.argv[3]
names = sorted(os.path.relpath(os.path.join(d, f), before)
               for d, _, files in os.walk(before) for f in files if f.endswith(".bmp"))
if not names:
    sys.exit("no pictures in " + before)
bad = 0
for name in names:
    other = os.path.join(after, name)
    if not os.path.exists(other):
        print("missing   " + name)
        bad += 1
        continue
    w1, h1, p1 = pixels(os.path.join(before, name))
    h1 = abs(h1)
    w2, h2, p2 = pixels(other)
    h2 = abs(h2)
    if (w1, h1) != (w2, h2):
        print("size      %s %dx%d -> %dx%d" % (name, w1, h1, w2, h2))
        bad += 1
        continue
    differing = 0
    largest = 0
    if p1 != p2:
        for i in range(0, len(p1), 4):
            if p1[i:i + 4] != p2[i:i + 4]:
                differing += 1
                largest = max(largest, abs(p1[i] - p2[i]), abs(p1[i + 1] - p2[i + 1]), abs(p1[i + 2] - p2[i + 2]))
        if masks:
            os.makedirs(os.path.dirname(os.path.join(masks, name)), exist_ok=True)
            write_mask(os.path.join(masks, name), w1, h1, p1, p2)
    print("%-9s %s %dx%d%s" % ("identical" if differing == 0 else "DIFFERS", name, w1, h1,
                               "" if differing == 0 else " (%d pixels, largest channel difference %d)"
                               % (differing, largest)))
    bad += differing != 0
print("%d of %d pictures identical" % (len(names) - bad, len(names)))
sys.exit(1 if bad else 0)
PY
}

case ${1:-} in
    shoot) shoot "$2" "$3" ;;
    compare) compare "$2" "$3" "${4:-}" ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
esac
