#!/usr/bin/env bash
# Brings a Debian 12 (bookworm) machine to the point where woldrun builds and
# its tests run; safe to run again at any time. It first looks at what is
# there, which needs neither root nor the network: when nothing is missing
# it says so and is done in about a second, as any user. When something is
# missing it needs root: run as root, it installs what is missing; run as
# another user, it runs itself again through sudo where there is one, and
# otherwise prints the one command to run as root and exits with status 1.
#
#   scripts/setup.sh                 # as any user; as root in CI
#
# Environment:
#   WOLDRUN_DEPS_PREFIX   where SDL3 + SDL3_image get installed (the default is
#                         in scripts/sdl3_prefix.sh)
#   WOLDRUN_DEPS_WORK     scratch space for sources, builds, apt state and logs;
#                         by default a fresh folder from mktemp -d, removed after
#                         a run that needed no look at its logs
#   WOLDRUN_DEPS_VERIFY=1 run the link/run check even when nothing was rebuilt
#   WOLDRUN_DEPS_REFRESH=1 also ask Debian 13's source index (network, root)
#                         whether newer SDL3 sources came out, and rebuild then
#
# Debian 12 ships no SDL3, so we rebuild Debian 13's source packages of SDL3
# and SDL3_image into a private prefix. Only *source* packages come from
# Debian 13, through an apt configuration of our own on the archive that the
# machine's apt sources already name; the system's sources list is never
# touched and no Debian 13 binary gets installed. An installed prefix is
# known by its stamp: the recipe it was built with and the versions it holds,
# which its CMake files must agree with.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/sdl3_prefix.sh
. "$here/sdl3_prefix.sh"
PREFIX="$WOLDRUN_DEPS_PREFIX"
WORK=""
keep_work=1
JOBS="$(nproc)"
STAMP="$PREFIX/woldrun-deps.stamp"
PARTIAL="$PREFIX/.woldrun-deps-partial"
SDL_SUITE=trixie

started=$SECONDS
log() { printf '[setup %3ds] %s\n' "$((SECONDS - started))" "$*"; }
die() { printf '[setup] ERROR: %s\n' "$*" >&2; exit 1; }

# The scratch folder, made when a step first needs it: a run with nothing
# missing writes nothing.
make_work() {
    [[ -z $WORK ]] || return 0
    WORK="${WOLDRUN_DEPS_WORK:-}"
    if [[ -z $WORK ]]; then
        WORK="$(mktemp -d)"
        # apt downloads sources as the unprivileged _apt user, which must reach
        # into the folder.
        chmod 0755 "$WORK"
        keep_work=0
        # A run that failed or warned keeps its logs for a look.
        trap 'status=$?; if [[ $status -eq 0 && $keep_work -eq 0 ]]; then rm -rf "$WORK"; else printf "[setup] logs kept in %s\n" "$WORK" >&2; fi' EXIT
    fi
    mkdir -p "$WORK/logs"
}

# Long tool output goes to a log file; on failure the tail is shown, otherwise
# the console stays readable.
run_logged() {
    local name="$1"; shift
    make_work
    local logfile="$WORK/logs/$name.log"
    if ! "$@" >"$logfile" 2>&1; then
        printf '[setup] ERROR: %s failed; last lines of %s:\n' "$name" "$logfile" >&2
        tail -n 40 "$logfile" >&2
        exit 1
    fi
}

case "$PREFIX" in
    /|/usr|/usr/local) die "WOLDRUN_DEPS_PREFIX=$PREFIX would mix our SDL with the system's; pick a dedicated folder" ;;
    /*) ;;
    *) die "WOLDRUN_DEPS_PREFIX must be an absolute path (got '$PREFIX')" ;;
esac

codename=""
if [[ -r /etc/os-release ]]; then
    # shellcheck disable=SC1091
    codename="$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")"
fi
[[ $codename == bookworm ]] || log "warning: written for Debian 12 (bookworm), this is '${codename:-unknown}'"

# --------------------------------------------------------------------------
# System packages
# --------------------------------------------------------------------------
packages=(
    # toolchains; libclang-rt carries libFuzzer and the sanitizer runtimes
    build-essential g++ clang libclang-rt-14-dev
    cmake pkg-config ninja-build
    libgtest-dev libgmock-dev libbenchmark-dev
    # what SDL3's X11 backend compiles against (it dlopens the libs at run time)
    libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
    libxfixes-dev libxrender-dev libxkbcommon-dev libxtst-dev
    # GL/GLES/EGL for SDL's GL renderers; Mesa gives software GL under Xvfb
    libgl-dev libegl-dev libgles-dev libgl1-mesa-dri
    # libraries woldrun itself uses
    libcjson-dev libstb-dev librsvg2-dev libpng-dev zlib1g-dev
    # OpenSSL's libcrypto: the benchmarks' reference SHA-256, never linked into the game
    libssl-dev
    # the sprite decoder's system-call filter
    libseccomp-dev
    # headless display and input for the GUI tests
    xvfb xauth xdotool
    # a free TrueType font for the font tests
    fonts-dejavu-core
    # test helpers; imagemagick reads screenshots independently of our code
    python3 imagemagick
    # the art: rsvg-convert renders the sprites, Lato is the body font
    librsvg2-bin fonts-lato
    # apt-get source needs dpkg-source; the keyring verifies Debian 13's index
    dpkg-dev xz-utils debian-archive-keyring gpgv ca-certificates
)
# npm fetches the heading font; a machine whose Node.js already brings npm
# keeps it (Debian's npm package would conflict with it).
command -v npm >/dev/null || packages+=(npm)

# One dpkg-query for all of them keeps the nothing-to-do case fast.
declare -A installed=()
while read -r name status; do
    [[ $status == ii* ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

# --------------------------------------------------------------------------
# SDL3 + SDL3_image from Debian 13 sources, and the heading font
# --------------------------------------------------------------------------
# shellcheck source=scripts/deps_recipe.sh
. "$here/deps_recipe.sh"

stamp_value() { sed -n "s/^$1=//p" "$STAMP" 2>/dev/null | head -n1; }

prefix_complete() {
    [[ -f $STAMP && ! -e $PARTIAL ]] \
        && [[ -f $PREFIX/lib/cmake/SDL3/SDL3Config.cmake ]] \
        && [[ -f $PREFIX/lib/cmake/SDL3_image/SDL3_imageConfig.cmake ]] \
        && compgen -G "$PREFIX/lib/libSDL3.so.0*" >/dev/null \
        && compgen -G "$PREFIX/lib/libSDL3_image.so.0*" >/dev/null
}

# The upstream part of a Debian version: no epoch, no repack or revision.
upstream_version() {
    local v="${1#*:}"
    printf '%s\n' "${v%%[+~-]*}"
}
# The version a CMake package file of the prefix declares.
config_version() { sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$1" 2>/dev/null | head -n1; }

# The prefix holds what its stamp says, built by today's recipe: nothing to
# fetch or build, unless newer sources are asked for.
prefix_sound() {
    local sdl img
    sdl="$(stamp_value libsdl3)"
    img="$(stamp_value libsdl3-image)"
    prefix_complete && [[ -n $sdl && -n $img && $(stamp_value recipe) == "$recipe" ]] \
        && [[ $(config_version "$PREFIX/lib/cmake/SDL3/SDL3ConfigVersion.cmake") == "$(upstream_version "$sdl")" ]] \
        && [[ $(config_version "$PREFIX/lib/cmake/SDL3_image/SDL3_imageConfigVersion.cmake") == "$(upstream_version "$img")" ]]
}

cinzel_present() {
    [[ -f $cinzel_dir/cinzel.ttf && -f $cinzel_dir/OFL.txt \
       && $(cat "$cinzel_dir/lock.stamp" 2>/dev/null) == "$cinzel_want" ]]
}

# --------------------------------------------------------------------------
# What is missing: found without root and without the network
# --------------------------------------------------------------------------
needs=()
((${#missing[@]} == 0)) || needs+=("packages ${missing[*]}")
sdl_sound=1
prefix_sound || { sdl_sound=0; needs+=("SDL3 and SDL3_image in $PREFIX"); }
cinzel_present || needs+=("the Cinzel font in $cinzel_dir")
refresh=0
[[ ${WOLDRUN_DEPS_REFRESH:-0} != 1 ]] || refresh=1

if [[ $EUID -ne 0 ]] && ((${#needs[@]} || refresh)); then
    # This run again, as root, with the settings it was given.
    again=(env)
    for v in WOLDRUN_DEPS_PREFIX WOLDRUN_DEPS_WORK WOLDRUN_DEPS_VERIFY WOLDRUN_DEPS_REFRESH; do
        [[ -z ${!v:-} ]] || again+=("$v=${!v}")
    done
    again+=(bash "$here/setup.sh")
    what="newer SDL3 sources"
    if ((${#needs[@]})); then
        what="$(printf '%s; ' "${needs[@]}")"
        what="${what%; }"
    fi
    if command -v sudo >/dev/null; then
        log "missing: $what; running again as root through sudo"
        exec sudo "${again[@]}"
    fi
    printf '[setup] missing: %s\n' "$what" >&2
    printf '[setup] installing it needs root, and there is no sudo here; as root, run:\n' >&2
    printf '%q ' "${again[@]:1}" | sed 's/ $//' >&2
    printf '\n' >&2
    exit 1
fi

# --------------------------------------------------------------------------
# System packages
# --------------------------------------------------------------------------
if ((${#missing[@]})); then
    log "installing ${#missing[@]} missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    run_logged apt-update apt-get update
    run_logged apt-install apt-get install -y --no-install-recommends "${packages[@]}"
    log "system packages installed"
else
    log "system packages: all ${#packages[@]} present"
fi

# --------------------------------------------------------------------------
# SDL3 + SDL3_image
# --------------------------------------------------------------------------
# Private apt configuration: its own sources list (deb-src only), lists and
# cache, and none of the system's preferences.
private_apt() {
    make_work
    APTDIR="$WORK/apt"
    apt_private=(
        -o "Dir::Etc::SourceList=$APTDIR/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null"
        -o "Dir::Etc::Preferences=/dev/null"
        -o "Dir::Etc::PreferencesParts=/dev/null"
        -o "Dir::State::Lists=$APTDIR/lists"
        -o "Dir::Cache=$APTDIR/cache"
        -o "Acquire::Languages=none"
    )
    mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
}

# The archive the machine's apt sources use for its own Debian release, from
# one-line entries (sources.list, sources.list.d/*.list) or deb822 ones
# (sources.list.d/*.sources); empty when none is configured.
debian_mirror() {
    local f uri=""
    shopt -s nullglob
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -r $f ]] || continue
        uri="$(awk -v s="$codename" '
            $1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                          if ($(i+1) == s) { print $i; exit } }' "$f")"
        [[ -n $uri ]] && break
    done
    if [[ -z $uri ]]; then
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ -r $f ]] || continue
            uri="$(awk -v s="$codename" '
                function flush() { if (enabled != "no" && types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " s " ") && uris != "") { split(uris, u, " "); print u[1]; found = 1 } types = suites = uris = enabled = "" }
                /^[ \t]*$/ { flush(); if (found) exit; next }
                /^[ \t]*#/ { next }
                tolower($1) == "types:"  { $1 = ""; types  = $0 }
                tolower($1) == "suites:" { $1 = ""; suites = $0 }
                tolower($1) == "uris:"   { $1 = ""; uris   = $0 }
                tolower($1) == "enabled:" { enabled = tolower($2) }
                END { if (!found) flush() }' "$f" | head -n1)"
            [[ -n $uri ]] && break
        done
    fi
    shopt -u nullglob
    printf '%s\n' "$uri"
}

# apt checks the InRelease signature against the Signed-By keyring. Debian
# 12's debian-archive-keyring (2023.3+deb12u1 and later) already carries the
# Debian 13 archive keys; the per-release keyrings it also ships are a
# fallback for machines still on an older merged keyring.
refresh_index() {
    local keyring
    local keyrings=(
        /usr/share/keyrings/debian-archive-keyring.gpg
        /usr/share/keyrings/debian-archive-"$SDL_SUITE"-automatic.gpg
        /usr/share/keyrings/debian-archive-"$SDL_SUITE"-stable.gpg
        /etc/apt/trusted.gpg.d/debian-archive-"$SDL_SUITE"-automatic.asc
        /etc/apt/trusted.gpg.d/debian-archive-"$SDL_SUITE"-stable.asc
    )
    for keyring in "${keyrings[@]}"; do
        [[ -r $keyring ]] || continue
        printf 'deb-src [signed-by=%s] %s %s main\n' "$keyring" "$mirror" "$SDL_SUITE" >"$APTDIR/sources.list"
        if apt-get "${apt_private[@]}" update >"$WORK/logs/apt-private-update.log" 2>&1 \
            && ! grep -qE '^(W|E): .*(GPG|not signed|NO_PUBKEY|EXPKEYSIG|signature)' "$WORK/logs/apt-private-update.log" \
            && compgen -G "$APTDIR/lists/*_dists_${SDL_SUITE}_InRelease" >/dev/null; then
            log "Debian 13 source index from $mirror (signature checked with $keyring)"
            return 0
        fi
    done
    return 1
}

# Version apt-get source would fetch, read from the .dsc file name it prints
# (the second field; the URL in the first one is percent-encoded).
source_version() {
    apt-get "${apt_private[@]}" source --print-uris "$1" 2>/dev/null \
        | awk -v p="$1_" 'index($2, p) == 1 && $2 ~ /\.dsc$/ { v = substr($2, length(p) + 1); sub(/\.dsc$/, "", v); print v; exit }'
}

built=0
if ((sdl_sound && !refresh)); then
    log "SDL3 $(stamp_value libsdl3) + SDL3_image $(stamp_value libsdl3-image) already in $PREFIX"
else
    private_apt
    mirror="$(debian_mirror)"
    mirror="${mirror%/}"
    [[ -n $mirror ]] || die "no Debian archive for '${codename:-unknown}' in the machine's apt sources (/etc/apt/sources.list or /etc/apt/sources.list.d/*.list, *.sources); configure one, then run this again"

    sdl_ver="" img_ver=""
    if refresh_index; then
        sdl_ver="$(source_version libsdl3)"
        img_ver="$(source_version libsdl3-image)"
        [[ -n $sdl_ver && -n $img_ver ]] || die "libsdl3 / libsdl3-image not found in Debian 13's source index"
    elif prefix_complete; then
        # Offline: keep what is installed rather than fail a working machine.
        keep_work=1
        log "warning: could not read Debian 13's source index (see $WORK/logs/apt-private-update.log); keeping the installed SDL"
        sdl_ver="$(stamp_value libsdl3)"
        img_ver="$(stamp_value libsdl3-image)"
    else
        tail -n 20 "$WORK/logs/apt-private-update.log" >&2 || true
        die "could not fetch a verified Debian 13 source index"
    fi

    if prefix_complete \
        && [[ $(stamp_value libsdl3) == "$sdl_ver" ]] \
        && [[ $(stamp_value libsdl3-image) == "$img_ver" ]] \
        && [[ $(stamp_value recipe) == "$recipe" ]]; then
        log "SDL3 $sdl_ver + SDL3_image $img_ver already in $PREFIX"
    else
        log "building SDL3 $sdl_ver and SDL3_image $img_ver into $PREFIX"

        # Only ever wipe a prefix we created (or an empty one).
        if [[ -d $PREFIX ]] && [[ -n $(ls -A "$PREFIX") ]] && [[ ! -f $STAMP && ! -e $PARTIAL ]]; then
            die "$PREFIX exists and was not made by this script; move it away or set WOLDRUN_DEPS_PREFIX"
        fi
        rm -rf "$PREFIX"
        mkdir -p "$PREFIX"
        : >"$PARTIAL"

        rm -rf "$WORK/src" "$WORK/build"
        mkdir -p "$WORK/src" "$WORK/build"
        # apt downloads as the unprivileged _apt user, which must be able to write here.
        if id _apt >/dev/null 2>&1; then chown _apt "$WORK/src"; fi

        log "fetching sources (apt-get source, verified against the signed index)"
        (cd "$WORK/src" && run_logged apt-source \
            apt-get "${apt_private[@]}" source "libsdl3=$sdl_ver" "libsdl3-image=$img_ver")
        sdl_src="$(find "$WORK/src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl3-[0-9]*' | head -n1)"
        img_src="$(find "$WORK/src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl3-image-[0-9]*' | head -n1)"
        [[ -f $sdl_src/CMakeLists.txt && -f $img_src/CMakeLists.txt ]] || die "unpacked sources not found in $WORK/src"

        gen=()
        if command -v ninja >/dev/null; then gen=(-G Ninja); fi

        log "configuring SDL3"
        run_logged sdl3-configure cmake -S "$sdl_src" -B "$WORK/build/sdl3" "${gen[@]}" "${sdl_flags[@]}" \
            -DSDL_VENDOR_INFO="Debian $sdl_ver rebuilt for woldrun"
        # Fail early if a backend silently dropped out because a header was missing.
        cfg="$(find "$WORK/build/sdl3" -name SDL_build_config.h -path '*build_config*' | head -n1)"
        for def in SDL_VIDEO_DRIVER_X11 SDL_VIDEO_DRIVER_X11_XINPUT2 SDL_VIDEO_DRIVER_X11_XRANDR \
                   SDL_VIDEO_DRIVER_X11_XCURSOR SDL_VIDEO_DRIVER_X11_XFIXES SDL_VIDEO_DRIVER_X11_XSCRNSAVER \
                   SDL_VIDEO_DRIVER_OFFSCREEN SDL_VIDEO_DRIVER_DUMMY \
                   SDL_VIDEO_RENDER_OGL SDL_VIDEO_RENDER_OGL_ES2; do
            grep -qE "^#define $def( |$)" "$cfg" || die "SDL3 configured without $def (see $WORK/logs/sdl3-configure.log)"
        done
        log "building SDL3 (-j$JOBS)"
        run_logged sdl3-build cmake --build "$WORK/build/sdl3" -j "$JOBS"
        run_logged sdl3-install cmake --install "$WORK/build/sdl3"

        log "configuring SDL3_image"
        run_logged sdl3-image-configure cmake -S "$img_src" -B "$WORK/build/sdl3-image" "${gen[@]}" "${img_flags[@]}"
        log "building SDL3_image (-j$JOBS)"
        run_logged sdl3-image-build cmake --build "$WORK/build/sdl3-image" -j "$JOBS"
        run_logged sdl3-image-install cmake --install "$WORK/build/sdl3-image"

        {
            printf 'libsdl3=%s\n' "$sdl_ver"
            printf 'libsdl3-image=%s\n' "$img_ver"
            printf 'recipe=%s\n' "$recipe"
            printf 'suite=%s\n' "$SDL_SUITE"
        } >"$STAMP"
        rm -f "$PARTIAL"
        rm -rf "$WORK/src" "$WORK/build"
        built=1
        log "installed into $PREFIX"
    fi
fi

# --------------------------------------------------------------------------
# Prove that a CMake project finds, links and runs against the prefix
# --------------------------------------------------------------------------
verify_prefix() {
    local t
    make_work
    # Left behind on failure, for a look at what went wrong.
    t="$(mktemp -d)"

    cat >"$t/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(woldrun_sdl_check C)
find_package(SDL3 CONFIG REQUIRED)
find_package(SDL3_image CONFIG REQUIRED)
add_executable(check check.c)
target_link_libraries(check PRIVATE SDL3_image::SDL3_image SDL3::SDL3)
EOF
    cat >"$t/check.c" <<'EOF'
#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <stdio.h>
#include <string.h>

static int has(const char *kind, int n, const char *(*get)(int), const char *want) {
    for (int i = 0; i < n; i++)
        if (strcmp(get(i), want) == 0) return 1;
    fprintf(stderr, "missing %s driver: %s\n", kind, want);
    return 0;
}

static int pixel_is(SDL_Surface *s, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Uint8 pr, pg, pb, pa;
    if (!SDL_ReadSurfacePixel(s, x, y, &pr, &pg, &pb, &pa)) return 0;
    if (pr == r && pg == g && pb == b && pa == a) return 1;
    fprintf(stderr, "pixel %d,%d = %u,%u,%u,%u\n", x, y, pr, pg, pb, pa);
    return 0;
}

static int check_image(const char *path) {
    SDL_Surface *s = IMG_Load(path);
    if (!s) { fprintf(stderr, "IMG_Load(%s): %s\n", path, SDL_GetError()); return 0; }
    int ok = s->w == 2 && s->h == 2
        && pixel_is(s, 0, 0, 255, 0, 0, 255) && pixel_is(s, 1, 0, 0, 255, 0, 255)
        && pixel_is(s, 0, 1, 0, 0, 255, 255) && pixel_is(s, 1, 1, 255, 255, 255, 128);
    SDL_DestroySurface(s);
    return ok;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    if (!SDL_Init(SDL_INIT_VIDEO)) { fprintf(stderr, "SDL_Init: %s\n", SDL_GetError()); return 1; }
    int ok = strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    int nv = SDL_GetNumVideoDrivers(), nr = SDL_GetNumRenderDrivers();
    ok = has("video", nv, SDL_GetVideoDriver, "x11") & ok;
    ok = has("video", nv, SDL_GetVideoDriver, "offscreen") & ok;
    ok = has("video", nv, SDL_GetVideoDriver, "dummy") & ok;
    ok = has("render", nr, SDL_GetRenderDriver, "software") & ok;
    ok = has("render", nr, SDL_GetRenderDriver, "opengl") & ok;
    ok = check_image(argv[1]) & ok;

    /* round trip through SDL_image's own PNG writer */
    SDL_Surface *s = IMG_Load(argv[1]);
    ok = s && IMG_SavePNG(s, argv[2]) && check_image(argv[2]) && ok;
    SDL_DestroySurface(s);

    int v = SDL_GetVersion(), iv = IMG_Version();
    printf("SDL %d.%d.%d, SDL_image %d.%d.%d, video driver %s: %s\n",
           SDL_VERSIONNUM_MAJOR(v), SDL_VERSIONNUM_MINOR(v), SDL_VERSIONNUM_MICRO(v),
           SDL_VERSIONNUM_MAJOR(iv), SDL_VERSIONNUM_MINOR(iv), SDL_VERSIONNUM_MICRO(iv),
           SDL_GetCurrentVideoDriver(), ok ? "ok" : "FAILED");
    SDL_Quit();
    return ok ? 0 : 1;
}
EOF
    # A 2x2 RGBA PNG written by hand, so the check does not trust SDL to make it.
    python3 - "$t/in.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"\0" + bytes([255, 0, 0, 255, 0, 255, 0, 255]) + b"\0" + bytes([0, 0, 255, 255, 255, 255, 255, 128])
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
EOF
    local gen=()
    if command -v ninja >/dev/null; then gen=(-G Ninja); fi
    run_logged check-configure cmake -S "$t" -B "$t/build" "${gen[@]}" -DCMAKE_PREFIX_PATH="$PREFIX"
    run_logged check-build cmake --build "$t/build"
    # No LD_LIBRARY_PATH: the build-tree RUNPATH CMake adds must be enough.
    if ! env -u LD_LIBRARY_PATH SDL_VIDEODRIVER=offscreen "$t/build/check" "$t/in.png" "$t/out.png" \
            >"$WORK/logs/check-run.log" 2>&1; then
        cat "$WORK/logs/check-run.log" >&2
        die "the SDL3 check program failed (project left in $t)"
    fi
    log "check: $(tail -n1 "$WORK/logs/check-run.log")"
    rm -rf "$t"
}

if ((built)) || [[ ${WOLDRUN_DEPS_VERIFY:-0} == 1 ]]; then
    log "checking that CMake finds, links and runs SDL3 + SDL3_image"
    verify_prefix
fi

# --------------------------------------------------------------------------
# The heading font: Cinzel from its npm package
# --------------------------------------------------------------------------
# assets/fonts/package-lock.json pins the package's version and integrity
# hash; npm fetches it through the machine's own configuration and refuses
# a tarball that does not match. The build copies the face and its licence
# into the asset root. Asked again here: a rebuilt prefix starts empty.
if cinzel_present; then
    log "Cinzel already in $cinzel_dir"
else
    make_work
    rm -rf "$WORK/fonts"
    mkdir -p "$WORK/fonts"
    cp "$fonts_src/package.json" "$fonts_src/package-lock.json" "$WORK/fonts/"
    run_logged npm-cinzel npm ci --prefix "$WORK/fonts" --ignore-scripts --no-audit --no-fund
    pkg="$WORK/fonts/node_modules/@expo-google-fonts/cinzel"
    install -D -m 0644 "$pkg/$cinzel_face" "$cinzel_dir/cinzel.ttf"
    install -D -m 0644 "$pkg/LICENSE_FONT" "$cinzel_dir/OFL.txt"
    printf '%s\n' "$cinzel_want" >"$cinzel_dir/lock.stamp"
    rm -rf "$WORK/fonts"
    log "Cinzel installed into $cinzel_dir"
fi

log "done: CMAKE_PREFIX_PATH=$PREFIX"
