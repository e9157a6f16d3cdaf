# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables are the sourcing script's
# What scripts/setup.sh builds the dependency prefix from, and the hashes its
# stamps keep of it: the SDL3 and SDL3_image build recipe and the heading
# font's pinned package. A change here makes the next setup run build or
# fetch again. Sourced with PREFIX set to the prefix; defines sdl_flags,
# img_flags, recipe, fonts_src, cinzel_dir, cinzel_face and cinzel_want.

# Build recipe. Everything is spelled out so that the result does not depend
# on which optional -dev packages happen to be on the machine.
sdl_flags=(
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$PREFIX"
    -DCMAKE_INSTALL_LIBDIR=lib
    -DSDL_SHARED=ON -DSDL_STATIC=OFF
    -DSDL_TESTS=OFF -DSDL_INSTALL_TESTS=OFF -DSDL_EXAMPLES=OFF
    -DSDL_TEST_LIBRARY=ON -DSDL_INSTALL_DOCS=OFF
    # video: X11 for the real window, offscreen/dummy for headless tests
    -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON
    -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VIVANTE=OFF -DSDL_RPI=OFF
    -DSDL_OPENGL=ON -DSDL_OPENGLES=ON
    # audio: no sound server on build/CI machines; dummy and disk drivers only
    -DSDL_ALSA=OFF -DSDL_PULSEAUDIO=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF
    -DSDL_SNDIO=OFF -DSDL_OSS=OFF
    # desktop integration we do not need and would otherwise auto-detect
    -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBUDEV=OFF -DSDL_LIBURING=OFF
    -DSDL_HIDAPI_LIBUSB=OFF -DSDL_CCACHE=OFF
)
img_flags=(
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$PREFIX"
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_PREFIX_PATH="$PREFIX"
    -DBUILD_SHARED_LIBS=ON
    -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
    # Debian strips the vendored libraries; the stb backend (in src/) decodes
    # PNG and JPEG with no external dependency, miniz writes PNG.
    -DSDLIMAGE_VENDORED=OFF -DSDLIMAGE_BACKEND_STB=ON -DSDLIMAGE_DEPS_SHARED=OFF
    -DSDLIMAGE_STRICT=ON
    -DSDLIMAGE_PNG=ON -DSDLIMAGE_PNG_SAVE=ON -DSDLIMAGE_JPG=ON -DSDLIMAGE_JPG_SAVE=ON
    # formats that would need libraries we do not install
    -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF
)
recipe="$(printf '%s\n' "${sdl_flags[@]}" --- "${img_flags[@]}" | sha256sum | cut -c1-16)"

# assets/fonts/package-lock.json pins the font package's version and
# integrity hash.
fonts_src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../assets/fonts" && pwd)"
cinzel_dir="$PREFIX/share/fonts/cinzel"
cinzel_face="600SemiBold/Cinzel_600SemiBold.ttf"
cinzel_want="$( { printf '%s\n' "$cinzel_face"; cat "$fonts_src/package-lock.json"; } | sha256sum | cut -c1-16)"
