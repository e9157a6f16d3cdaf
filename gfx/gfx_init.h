// Graphics start-up and shutdown: SDL, the window and the renderer.
#pragma once

#include <cstdint>

// 1 on success, 0 on failure; on failure nothing graphical stays alive.
int32_t gfx_init(int32_t width, int32_t height, const char* title);
// Releases everything; safe after a start-up that failed part-way.
void gfx_shutdown();
