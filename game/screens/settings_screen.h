// The settings screen: the tutorial-tips toggle (GUIDANCE ON or OFF) and
// BACK. The toggle's press and its saved preference are the screen
// machine's.
#pragma once

void draw_settings();
