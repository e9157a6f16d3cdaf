// The world as the camera shows it: the world-to-screen drawing helpers and
// the culling tests that every world drawer shares. Positions are world
// pixels; sizes are unchanged on screen (the view is not scaled).
#pragma once

// y - camera y; the x twin is world_to_screen_x of the camera.
float world_to_screen_y(float y);

// A rect placed at the screen position of (x, y), size unchanged.
void draw_world_rect(float x, float y, float w, float h, float r, float g, float b, float a);
// A rect whose two corners (x, y) and (x + w, y + h) are transformed on their
// own, so that neighbouring pieces meet exactly on screen.
void draw_world_rect_corners(float x, float y, float w, float h, float r, float g, float b, float a);
void draw_world_line(float x1, float y1, float x2, float y2, float r, float g, float b, float a);

// Whether the world rect touches the camera view; all four edges inclusive,
// so a rect that only touches the view's edge is visible.
bool world_rect_visible(float x, float y, float w, float h);
// The square of half-side radius around (x, y).
bool world_point_visible(float x, float y, float radius);
