// The game's input record, rebuilt from the decoded host frame once per
// tick: key edges by SDL scancode, pointer 0 with its press and release
// edges, and whether hover highlights may show.
//
// Everything here reads runtime_frame (decoded at the start of the tick) and
// writes app.input and app.ui.hover_ready; positions are in the 1600 by 720
// logical view. How a button looks under the pointer is screen_art.h's.
#pragma once

#include <cstdint>

// SDL scancodes of the keys the game reads.
constexpr int32_t kScancodeReturn = 40;
constexpr int32_t kScancodeEscape = 41;
constexpr int32_t kScancodeSpace = 44;
constexpr int32_t kScancodeR = 21;

// Fills app.input and app.ui.hover_ready from runtime_frame, then applies
// the key transitions of the screen machine.
void update_input();

// Hover may show only for a single pointer that moves with no button
// activity; more than one pointer, or any press, release or hold, hides it;
// otherwise it keeps its value.
void update_hover_ready(int32_t pointer_count);
