// The main menu: the wordmark with its sheep ornament and rules, the PLAY
// button and the COURSES, SETTINGS and CONTINUE buttons. The presses on
// these buttons are the screen machine's, on the same rectangles.
#pragma once

void draw_menu();

// The line-art sheep that stands in for the ornament sprite: 27 segments on
// a grid of (x + u s, y + v s), 28 by 18 grid units.
void draw_sheep_ornament(float x, float y, float s, float r, float g, float b, float a);
