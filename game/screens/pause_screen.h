// The pause overlay, drawn over the frozen playing scene: PAUSED, RESUME and
// RESTART. The presses are the screen machine's.
#pragma once

void draw_pause_overlay();
