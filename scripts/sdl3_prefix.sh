# shellcheck shell=sh
# Where scripts/setup.sh puts the SDL3 / SDL3_image it builds, and how CMake
# finds them. Source it from other scripts (CI, dev helpers):
#
#     . scripts/sdl3_prefix.sh
#     cmake -S . -B build          # picks up CMAKE_PREFIX_PATH from the env
#
# Run it directly to print the prefix.
#
# Kept tiny and free of `set -e` so it can be sourced from any shell script.
# The default below is the one definition of the prefix: CMakeLists.txt
# reads it from this line.

: "${WOLDRUN_DEPS_PREFIX:=/opt/woldrun-deps}"
export WOLDRUN_DEPS_PREFIX

case ":${CMAKE_PREFIX_PATH:-}:" in
    *":${WOLDRUN_DEPS_PREFIX}:"*) ;;
    *) export CMAKE_PREFIX_PATH="${WOLDRUN_DEPS_PREFIX}${CMAKE_PREFIX_PATH:+:${CMAKE_PREFIX_PATH}}" ;;
esac

case ":${PKG_CONFIG_PATH:-}:" in
    *":${WOLDRUN_DEPS_PREFIX}/lib/pkgconfig:"*) ;;
    *) export PKG_CONFIG_PATH="${WOLDRUN_DEPS_PREFIX}/lib/pkgconfig${PKG_CONFIG_PATH:+:${PKG_CONFIG_PATH}}" ;;
esac

# shellcheck disable=SC3028,SC3054  # guarded: only bash gets here
if [ -n "${BASH_VERSION:-}" ] && [ "${BASH_SOURCE[0]}" = "$0" ]; then
    printf '%s\n' "$WOLDRUN_DEPS_PREFIX"
fi
