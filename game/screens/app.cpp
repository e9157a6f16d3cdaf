/*
 * Each body returns 0 at once and touches no state.
 */
#include "game/screens/app.h"

int32_t app_main() { return 0; }

int32_t app_tick() { return 0; }

int32_t app_render() { return 0; }
