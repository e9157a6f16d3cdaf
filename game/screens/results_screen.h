// The results overlay, drawn over the frozen playing scene of a completed
// course: the flock size, the time, the awarded stars and NEXT COURSE.
#pragma once

void draw_results();

// One star of the results at centre (cx, cy): a gold fill of four bands
// when filled, then its ten-segment outline (gold, or grey when empty).
void draw_star(float cx, float cy, bool filled);
