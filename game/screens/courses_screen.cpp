/*
 * Draws the course selection screen from the shared progress, level and button state without
 * changing the progress. draw_courses paints from back to front: background, title band, one tile
 * per course, the back button and the key hint. For each tile, course_tile_look turns lock, newest
 * and button state into colours, and draw_course_tile adds the frame and the text.
 */
#include "game/screens/courses_screen.h"

#include "game/screens/screen_machine.h"
#include "game/ui/fonts.h"
#include "game/ui/number_label.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

bool course_unlocked(int32_t course) {
    // The unlocked value is a count, so 6 opens the indexes 0 to 5.
    return course < app_progress_unlocked;
}

void draw_title_band() {
    // The edges and the diamond follow this rect, but the inner ends of the rules and the title's
    // y are literals that must be moved by hand.
    const ScreenRect& r = kCoursesTitleBand;
    const float right = r.x + r.w;
    const float low = r.y + r.h;
    gfx_draw_rect(r.x, r.y, r.w, r.h, 0.018f, 0.04f, 0.035f, 0.4f);
    // The rules leave a gap around the diamond at x 800.
    draw_gold_line(r.x, r.y, 784.0f, r.y, 0.72f);
    draw_gold_line(816.0f, r.y, right, r.y, 0.72f);
    draw_gold_line(r.x, low, 784.0f, low, 0.56f);
    draw_gold_line(816.0f, low, right, low, 0.56f);
    draw_top_diamond(800.0f, r.y, kGoldR, kGoldG, kGoldB, 0.72f);
    draw_heading_text(name_key("CHOOSE A COURSE"), courses_title_x(), 34.0f, 0.99f, 0.86f, 0.49f);
}

void draw_course_tile(int32_t course) {
    // The remainder picks the column and the quotient the row, so courses fill the grid row by
    // row.
    const float x = course_tile_x(course % kCourseGridColumns);
    const float y = course_tile_y(course / kCourseGridColumns);
    const bool unlocked = course_unlocked(course);
    // A locked tile is fixed at state 0 and so never lights up.
    const int32_t state = unlocked ? button_state(x, y, kCourseTileW, kCourseTileH) : 0;
    const CourseTileLook look = course_tile_look(course, state);
    const float o = look.fill_alpha;
    const float m = look.frame_alpha;

    // The shadow comes first so that the tile covers all but its right and lower rim. Its alpha
    // follows the fill: a locked tile's 0.46 gives about 0.31.
    gfx_draw_rect(x + 3.0f, y + 5.0f, kCourseTileW, kCourseTileH, 0.01f, 0.03f, 0.02f, o * 0.68f);
    gfx_draw_rect(x, y, kCourseTileW, kCourseTileH, look.r, look.g, look.b, o);
    const float right = x + kCourseTileW;
    const float low = y + kCourseTileH;
    gfx_draw_line(x, y, right, y, 0.88f, 0.72f, 0.36f, m);
    // The frame is strongest at the top and weakest at the sides; with a frame alpha of 0.9 the
    // edges get 0.9, about 0.74 and about 0.5.
    gfx_draw_line(x, low, right, low, 0.88f, 0.72f, 0.36f, m * 0.82f);
    gfx_draw_line(x, y, x, low, 0.88f, 0.72f, 0.36f, m * 0.56f);
    gfx_draw_line(right, y, right, low, 0.88f, 0.72f, 0.36f, m * 0.56f);
    if (unlocked && course == app_progress_selected) {
        // The end at 175 is a literal, so it does not follow a change of kCourseTileW.
        gfx_draw_line(x + 5.0f, y + 5.0f, x + 175.0f, y + 5.0f, 0.83f, 0.91f, 0.75f, 0.86f);
    }

    const float tx = x + 14.0f;
    if (!unlocked) {
        // Indexes start at 0 and labels at 1, so course 0 is shown as 1.
        draw_number_label(kEmptyText, course + 1, kEmptyText, tx, y + 14.0f, 0.7f, 0.76f, 0.68f);
        draw_body_text(name_key("LOCKED"), tx, y + 48.0f, look.line_r, look.line_g, look.line_b);
        // Returning here keeps the star and sheep counts off locked tiles.
        return;
    }
    // The dim number is for an open tile that is neither newest nor active; either condition
    // brightens it.
    if (!is_newest_course(course) && state == 0) {
        draw_number_label(kEmptyText, course + 1, kEmptyText, tx, y + 14.0f, 0.78f, 0.7f, 0.4f);
    } else {
        draw_number_label(kEmptyText, course + 1, kEmptyText, tx, y + 14.0f, 0.98f, 0.86f, 0.49f);
    }
    // Stars and sheep share one text line: a finished course shows its stars, an unfinished one
    // its flock size.
    const int32_t stars = app_progress_stars[course];
    if (stars > 0) {
        draw_number_label(kEmptyText, stars, name_key(" STARS"), tx, y + 48.0f, look.line_r, look.line_g,
                          look.line_b);
    } else {
        draw_number_label(kEmptyText, app_levels_count[course], name_key(" SHEEP"), tx, y + 48.0f,
                          look.line_r, look.line_g, look.line_b);
    }
}

void draw_back_button() {
    const ScreenRect& r = kCoursesBack;
    const float right = r.x + r.w;
    const float low = r.y + r.h;
    const int32_t state = button_state(r);
    gfx_draw_rect(r.x, r.y, r.w, r.h, 0.025f, 0.055f, 0.05f, 0.46f);
    // The state's fill is laid over the base fill and does not replace it, so both alphas count
    // towards the final tone.
    if (state == 1) {
        gfx_draw_rect(r.x, r.y, r.w, r.h, 0.05f, 0.12f, 0.09f, 0.56f);
    } else if (state == 2) {
        gfx_draw_rect(r.x, r.y, r.w, r.h, 0.08f, 0.18f, 0.12f, 0.68f);
    }
    if (state > 0) {
        gfx_draw_line(r.x, r.y, right, r.y, 0.98f, 0.78f, 0.36f, 0.94f);
    } else {
        draw_gold_line(r.x, r.y, right, r.y, 0.76f);
    }
    draw_gold_line(r.x, low, right, low, 0.52f);
    draw_gold_line(r.x, r.y, r.x, low, 0.44f);
    draw_gold_line(right, r.y, right, low, 0.44f);
    if (state > 0) {
        draw_heading_text(name_key("BACK"), courses_back_label_x(), kCourseBackLabelY, 1.0f, 0.92f, 0.7f);
    } else {
        draw_heading_text(name_key("BACK"), courses_back_label_x(), kCourseBackLabelY, 0.88f, 0.82f, 0.63f);
    }
}

}  // namespace

bool is_newest_course(int32_t course) {
    // The range tests come first, so a course that is not open is never newest, whatever
    // continue_course_index returns.
    return course >= 0 && course < app_progress_unlocked && course == continue_course_index();
}

CourseTileLook course_tile_look(int32_t course, int32_t state) {
    // Decided before the state is looked at, so a locked course has one look for any state.
    if (!course_unlocked(course)) {
        return {0.045f, 0.085f, 0.075f, 0.46f, 0.42f, 0.6f, 0.68f, 0.63f};
    }
    CourseTileLook look = is_newest_course(course)
                              ? CourseTileLook{0.12f, 0.28f, 0.2f, 0.7f, 0.68f, 0.76f, 0.87f, 0.73f}
                              : CourseTileLook{0.09f, 0.2f, 0.14f, 0.56f, 0.44f, 0.66f, 0.77f, 0.64f};
    // States replace only the fill and frame values. The line colour stays, so an active newest
    // tile still differs from other active tiles in its text.
    if (state == 1) {
        look.r = 0.16f, look.g = 0.34f, look.b = 0.24f;
        look.fill_alpha = 0.78f, look.frame_alpha = 0.82f;
    } else if (state == 2) {
        look.r = 0.2f, look.g = 0.4f, look.b = 0.28f;
        look.fill_alpha = 0.86f, look.frame_alpha = 0.9f;
    }
    return look;
}

void draw_courses() {
    draw_screen_background(true);
    draw_title_band();
    for (int32_t course = 0; course < kCourseCount; ++course) draw_course_tile(course);
    draw_back_button();
    draw_body_text(name_key("ESC BACK"), courses_hint_x(), 662.0f, 0.62f, 0.72f, 0.64f);
}
