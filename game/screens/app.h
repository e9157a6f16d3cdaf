// The game's main, tick and render bodies, called by the entry table.
#pragma once

#include <cstdint>

int32_t app_main();
int32_t app_tick();
int32_t app_render();
