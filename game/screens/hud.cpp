/*
 * Keeps both HUD entry points callable while they do nothing.
 */
#include "game/screens/hud.h"

void draw_hud() {}

void init_hud_line_tables() {}
