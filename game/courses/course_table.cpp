#include "game/courses/course_table.h"

#include <iterator>

#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

namespace {

// The stored columns; the chapter and the layout signature follow from the
// course index (course_chapter, course_layout_signature).
struct CourseRow {
    int32_t count;         // sheep, the sum of the layout's spawn blocks
    int32_t world_width;   // field size in world px
    int32_t world_height;
    int32_t goals;         // goals of the layout
    int32_t par_ticks;     // finishing within this earns a star
    int32_t calm_budget;   // a star while accumulated stress <= 60 x this
    int32_t hint;          // 0 none, else the tutorial toast shown
};

constexpr CourseRow kCourses[] = {
    {12, 1600, 720, 1, 1500, 2400, 0},
    {16, 1600, 720, 1, 1590, 3400, 0},
    {20, 1600, 720, 1, 1740, 4640, 1},
    {24, 1600, 720, 1, 1950, 6240, 2},
    {28, 2000, 900, 1, 2520, 9410, 0},
    {32, 2000, 900, 1, 2130, 9090, 0},
    {36, 2000, 900, 1, 2100, 10080, 3},
    {40, 2200, 900, 1, 2250, 12000, 0},
    {44, 2200, 960, 1, 2430, 14260, 4},
    {48, 2400, 960, 1, 2880, 18440, 0},
    {40, 2000, 900, 2, 2940, 15680, 5},
    {44, 2000, 900, 2, 2790, 16370, 0},
    {40, 2200, 900, 2, 3060, 16320, 6},
    {48, 2200, 900, 2, 3090, 19780, 0},
    {52, 2200, 960, 2, 4140, 28710, 0},
    {56, 1700, 1400, 2, 5520, 41220, 0},
    {60, 1800, 1500, 2, 5010, 40080, 7},
    {64, 1700, 1500, 2, 3270, 27910, 0},
    {70, 1800, 1500, 2, 5340, 49840, 8},
    {80, 2000, 1500, 2, 4380, 46720, 0},
    {72, 2200, 900, 3, 3390, 32550, 0},
    {78, 2200, 960, 3, 3960, 41190, 0},
    {84, 1700, 1500, 3, 4950, 55440, 0},
    {90, 2000, 1200, 3, 3810, 45720, 0},
    {96, 2400, 1000, 3, 4890, 62600, 0},
    {100, 2400, 960, 3, 4410, 58800, 0},
    {120, 1900, 1500, 3, 7020, 112320, 0},
    {140, 2600, 1000, 3, 4920, 91840, 0},
    {160, 2200, 1300, 3, 5460, 116480, 0},
    {200, 2600, 1400, 3, 9180, 244800, 0},
};

static_assert(std::size(kCourses) == kCourseCount);
static_assert(kChapterCount * kCoursesPerChapter == kCourseCount);

}  // namespace

void init_course_table() {
    for (int32_t i = 0; i < kCourseCount; ++i) {
        const CourseRow& row = kCourses[i];
        app_levels_count[i] = row.count;
        app_levels_world_width[i] = row.world_width;
        app_levels_world_height[i] = row.world_height;
        app_levels_goals[i] = row.goals;
        app_levels_par_ticks[i] = row.par_ticks;
        app_levels_calm_budget[i] = row.calm_budget;
        app_levels_hint[i] = row.hint;
        app_levels_chapter[i] = course_chapter(i);
        app_levels_layout_signature[i] = course_layout_signature(i);
    }
}
