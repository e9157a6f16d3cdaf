// The course screen: the 6 by 5 grid of course tiles (locked, unlocked, the
// newest, hovered and pressed, the selected one marked), each with its
// number and its stars or flock size, and the BACK button.
#pragma once

#include <cstdint>

void draw_courses();

// True for the newest unlocked course (the one CONTINUE plays).
bool is_newest_course(int32_t course);

// How a tile looks.
struct CourseTileLook {
    float r, g, b;     // fill colour
    float fill_alpha;  // o: the fill; the shadow takes o x 0.68
    float frame_alpha; // m: the top edge; the bottom m x 0.82, the sides m x 0.56
    float line_r, line_g, line_b;  // the second line's colour
};
// The look of course `course` for a button state (locked tiles ignore it).
CourseTileLook course_tile_look(int32_t course, int32_t state);
