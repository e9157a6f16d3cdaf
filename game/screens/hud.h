// The HUD band of the playing screen (also over the pause and results
// screens). Its panel, numbers, labels and toast are drawn by the HUD
// drawer; until that lands these two entry points exist so that the render
// order and the start-up sequence are complete, and they do nothing.
#pragma once

// Draws the HUD; at present nothing.
void draw_hud();
// Fills the HUD's fallback line tables once at start-up; at present nothing.
void init_hud_line_tables();
