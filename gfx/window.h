// Graphics start-up's reading of the environment. gfx_init and
// gfx_shutdown themselves are declared in gfx/gfx_init.h.
#pragma once

#include <cstdint>

// Set and any value other than the one-character text "0".
int32_t gfx_env_not_zero(const char* value);
// The whole text a base-10 integer of at least 1 (and at most INT32_MAX):
// 1 and the value in *out, else 0.
int32_t gfx_env_positive_int(const char* value, int32_t* out);
// The asset-watch rule: a non-empty first value decides by its first
// character being '1'; otherwise the second value does.
int32_t gfx_asset_watch_wanted(const char* watch_assets, const char* dev);
// The render-driver hint's first choice is SDL's software renderer (its
// names are compared without case, the list separated by commas).
int32_t gfx_software_renderer_first(const char* render_driver_hint);
