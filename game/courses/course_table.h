// The table of the 30 courses, app.levels: per course the flock size, field
// size, goal count, par time, calm budget, tutorial hint, chapter and layout
// signature. Written once at start-up; read by the course start, the
// results and the course screens.
#pragma once

#include <cstdint>

// Writes all 30 rows.
void init_course_table();

// Course i's layout signature: i * 37 + (i mod 5) * 11 + (i / 5) * 101 + 37.
constexpr int32_t course_layout_signature(int32_t i) {
    return i * 37 + (i % 5) * 11 + (i / 5) * 101 + 37;
}
// Courses come in chapters of five.
constexpr int32_t kCoursesPerChapter = 5;
constexpr int32_t kChapterCount = 6;
constexpr int32_t course_chapter(int32_t i) {
    return i / kCoursesPerChapter;
}
// The first course of chapter c.
constexpr int32_t chapter_first_course(int32_t c) {
    return c * kCoursesPerChapter;
}
