// Graphics start-up and shutdown (SDL, the window and the renderer), and
// start-up's reading of the environment (its numbers and switches by the
// rule of gfx/admission/env_integer.h). The host reaches start-up and
// shutdown through gfx/gfx_init.h.
#pragma once

#include <cstdint>

// 1 on success, 0 on failure; on failure nothing graphical stays alive.
int32_t gfx_init(int32_t width, int32_t height, const char* title);
// Releases everything; safe after a start-up that failed part-way.
void gfx_shutdown();

// The asset-watch rule: a non-empty first value decides by its first
// character being '1'; otherwise the second value does.
int32_t gfx_asset_watch_wanted(const char* watch_assets, const char* dev);
// The value graphics start-up gives SDL's window-surface acceleration hint
// when the environment made no choice (the hint unset or empty): "0", so
// that the software renderer's window surface is the video driver's own and
// never a texture of a hidden GPU renderer. Null when a choice stands.
const char* gfx_window_surface_acceleration(const char* hint);
