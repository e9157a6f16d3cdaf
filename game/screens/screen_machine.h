// The screen state machine: which screen is shown, which key edges and
// presses change it, when a course starts, restarts or advances, and how the
// pointer steers the dog while playing.
//
// Screens (app.ui.screen, see UiScreen): loading leads to the menu or the
// course screen and is never entered again; menu to courses, settings or a
// course; courses back to the menu or to a course; settings back to the
// menu; playing to paused, to results (when the course completes) or to
// itself on a restart; paused back to playing; results to the next course.
//
// A press that a button used sets app.ui.pointer_blocked, so that the same
// press cannot also steer the dog; the playing screen clears it once the
// pointer is up, and every course start clears it.
#pragma once

#include <cstdint>

// The key edges of this tick, each against the screen the one before it
// left: Escape backs out (courses and settings to the menu) or toggles
// pause; Return on the menu plays course 1; Space on the results starts the
// next course; R restarts a course that is playing or paused.
void apply_key_transitions();

// The presses of pointer 0 on the current screen; not on the loading screen.
void handle_pointer_input();

// The newest unlocked course: unlocked - 1 clamped into 0..29.
int32_t continue_course_index();

// Plays course `course` when it is unlocked, first storing it as the
// selected course (and saving that while the generation has room): true
// when the course started, false for a course that is not open.
bool choose_course(int32_t course);
