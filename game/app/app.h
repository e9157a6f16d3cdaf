// The game's main, tick and render bodies, called through the entry table.
//
// app_main runs once after the globals are bound: course table, progress,
// the presentation request, fonts, HUD labels and text widths. app_tick runs
// once per 60 Hz tick: decode the host frame, input and the screen machine,
// then the world step while playing, or one asset stage while loading.
// app_render runs right after the tick inside an open command frame and
// draws the current screen.
#pragma once

#include <cstdint>

// Installs what the lower layers hand news up through: the world's course
// result hook, which saves a finished course into the player's progress.
// The bind entry calls it, so every run (live, recorded or verified) has it
// before main; code that runs the world without the entries calls it itself.
void app_install_hooks();

// 0.
int32_t app_main();
// 1 when the host frame asks to quit (nothing else then runs), else 0.
int32_t app_tick();
// 0.
int32_t app_render();

// The world and HUD layers shared by the playing, paused and results screens.
void draw_playing_scene();
