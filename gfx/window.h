// Graphics start-up's reading of the environment (its numbers and switches
// by the rule of gfx/env_integer.h). gfx_init and gfx_shutdown themselves
// are declared in gfx/gfx_init.h.
#pragma once

#include <cstdint>

// The asset-watch rule: a non-empty first value decides by its first
// character being '1'; otherwise the second value does.
int32_t gfx_asset_watch_wanted(const char* watch_assets, const char* dev);
// The value graphics start-up gives SDL's window-surface acceleration hint
// when the environment made no choice (the hint unset or empty): "0", so
// that the software renderer's window surface is the video driver's own and
// never a texture of a hidden GPU renderer. Null when a choice stands.
const char* gfx_window_surface_acceleration(const char* hint);
