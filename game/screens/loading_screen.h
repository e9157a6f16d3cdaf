// The loading screen: the wordmark, a message and a bar with the share of
// asset stages done.
#pragma once

#include <cstdint>

void draw_loading_screen();

// Width of the progress bar after `stage` of the 21 stages: (560 x stage) / 21.
float loading_bar_width(int32_t stage);
// Its label: stage x 100 / 21 in whole percent.
int32_t loading_percent(int32_t stage);
