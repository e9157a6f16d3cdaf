// The animals and the aids around them: the flock (shadows, settled sheep,
// tag markers, then one sprite run), temper markers, the dog with its target
// cross and bark wave, edge markers for what lies outside the view, and the
// bark button.
#pragma once

#include <cstdint>

// Every visible sheep; sets app.render.sheep_drawn.
void draw_sheep();
// 0 idle, else 1 or 2; neighbouring slots step out of phase, 6 ticks a frame.
int32_t sheep_walk_frame(float vx, float vy, int32_t tick, int32_t sheep);
void draw_temper_markers();
void draw_dog();
// 0 idle, else 1, 2 or 3; 6 ticks a frame.
int32_t dog_run_frame(float vx, float vy, int32_t tick);
void draw_bark_wave();
// Goal and flock markers on the view's edge; sets the guide counters.
void draw_offscreen_guides();
void draw_edge_marker(float x, float y, float r, float g, float b);
// Only on the playing screen of a course that allows barking.
void draw_bark_button();
