// Things lying on the field: drag surfaces and slopes, cart tracks, carts,
// water and solid blocks.
#pragma once

#include <cstdint>

// Block art variant of an obstacle kind: kind mod 4, never negative.
int32_t obstacle_variant(int32_t kind);

// Swept extent: a cart's whole track (its rectangle over lo..hi along its
// slide axis); any other obstacle's own rectangle.
float obstacle_swept_left(int32_t obstacle);
float obstacle_swept_top(int32_t obstacle);
float obstacle_swept_width(int32_t obstacle);
float obstacle_swept_height(int32_t obstacle);

void draw_surface(int32_t surface);
void draw_slope_arrows(int32_t surface);
// A cart's track bed and rails; nothing for other kinds.
void draw_cart_track(int32_t obstacle);
void draw_obstacle(int32_t obstacle);
void draw_water(int32_t obstacle);
void draw_cart_fallback(int32_t obstacle);
void draw_obstacle_fallback(int32_t obstacle, int32_t variant);
