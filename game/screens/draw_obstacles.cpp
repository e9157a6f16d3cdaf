/*
 * Every drawer here has an empty body, so calling one appends no commands.
 */
#include "game/screens/draw_obstacles.h"

void draw_surface(int32_t) {}
void draw_slope_arrows(int32_t) {}
void draw_cart_track(int32_t) {}
void draw_obstacle(int32_t) {}
void draw_water(int32_t) {}
void draw_cart_fallback(int32_t) {}
void draw_obstacle_fallback(int32_t, int32_t) {}
