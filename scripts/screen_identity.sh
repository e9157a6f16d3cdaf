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
#   scripts/screen_identity.sh compare BEFORE-DIR AFTER-DIR
#       exit 0 when every picture of BEFORE has an identical one in AFTER
set -euo pipefail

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
        xvfb-run -a -s "-screen 0 1920x1200x24" \
        "$build/woldrun_tests" --gtest_filter='EveryScreenShots.*' >/dev/null
    KAVRIN_ASSET_ROOT="$fonts" XDG_DATA_HOME="$data" WOLDRUN_SCREEN_SHOTS="$out/fallback" \
        SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software \
        "$build/woldrun_tests" --gtest_filter='EveryScreenShots.*' >/dev/null
    rm -rf "$data" "$fonts"
    (cd "$out" && sha256sum software/* opengl/* fallback/*)
}

compare() {
    python3 - "$1" "$2" <<'PY'
import os, struct, sys

def pixels(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    return width, height, data[offset:]

before, after = sys.argv[1], sys.argv[2]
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
    w2, h2, p2 = pixels(other)
    if (w1, h1) != (w2, h2):
        print("size      %s %dx%d -> %dx%d" % (name, w1, h1, w2, h2))
        bad += 1
        continue
    differing = sum(1 for i in range(0, len(p1), 4) if p1[i:i + 4] != p2[i:i + 4]) if p1 != p2 else 0
    print("%-9s %s %dx%d%s" % ("identical" if differing == 0 else "DIFFERS", name, w1, h1,
                               "" if differing == 0 else " (%d pixels)" % differing))
    bad += differing != 0
print("%d of %d pictures identical" % (len(names) - bad, len(names)))
sys.exit(1 if bad else 0)
PY
}

case ${1:-} in
    shoot) shoot "$2" "$3" ;;
    compare) compare "$2" "$3" ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
esac
