// The HUD band of the playing screen (also over the pause and results
// screens) and its fallback line tables. The render order calls draw_hud
// after the off-screen guides and app_main calls init_hud_line_tables; both
// are empty, so no HUD is drawn and the tables keep their zeros.
#pragma once

// Draws the HUD: nothing.
void draw_hud();
// Fills the HUD's fallback line tables once at start-up: nothing.
void init_hud_line_tables();
