// The HUD's fixed labels, baked once into cached text runs with the heading
// font so that the HUD draws them by handle instead of laying out text each
// frame. Their records are app.resources.hud_*_label.
#pragma once

// Bakes the eight HUD labels with the heading font; nothing without it (the
// records then keep handle 0 and the HUD skips them).
void bake_hud_labels();
