// Asset paths: the game names its files as "/assets/..." (or relative)
// paths; they resolve to files under the asset root and never outside it.
#pragma once

#include <cstdint>

// The longest asset root in bytes, without the NUL.
constexpr int32_t GFX_ASSET_ROOT_MAX = 511;
// The buffer that normalised and full paths are built in.
constexpr int32_t GFX_ASSET_PATH_MAX = 1024;

// Fixes the asset root from KAVRIN_ASSET_ROOT on its first call; later calls
// keep it. A root longer than GFX_ASSET_ROOT_MAX is unusable and every
// resolve is refused ("." stands in for an unset or empty variable).
void gfx_init_asset_root();
// The fixed root ("" when it is unusable).
const char* gfx_asset_root();

// "/assets" or "/assets/..." (the game's own form of an asset path).
int32_t gfx_is_assets_path(const char* path);
// An absolute path of the platform: '/', '\\', or a drive letter with ':'
// and a separator.
int32_t gfx_is_absolute_path(const char* path);

// The path with its segments folded and never climbing above its start,
// into out (capacity bytes): 1, or 0 when refused (see asset_paths.cpp).
int32_t gfx_normalize_asset_path(const char* path, char* out, int32_t capacity);
// 1 with the file path under the root, absolute and '/'-separated, in out;
// 0 when refused or when it does not fit.
int32_t gfx_resolve_asset_path(const char* path, char* out, int32_t capacity);
// The file's modification time in seconds; 0 when its status cannot be read
// or the path does not resolve.
int64_t gfx_asset_mtime(const char* path);
