#include "game/screens/draw_flock.h"

void draw_sheep() {}
void draw_temper_markers() {}
void draw_dog() {}
void draw_bark_wave() {}
void draw_offscreen_guides() {}
void draw_edge_marker(float, float, float, float, float) {}
void draw_bark_button() {}

int32_t sheep_walk_frame(float vx, float vy, int32_t tick, int32_t sheep) {
    if (vx * vx + vy * vy < 0.25f) return 0;
    // Non-negative operands in real play; the unsigned remainder keeps any
    // restored tick or index in 1..2 without overflow.
    const uint32_t phase = static_cast<uint32_t>(sheep) + static_cast<uint32_t>(tick / 6);
    return static_cast<int32_t>(phase % 2u) + 1;
}

int32_t dog_run_frame(float vx, float vy, int32_t tick) {
    if (vx * vx + vy * vy < 0.25f) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(tick / 6) % 3u) + 1;
}
