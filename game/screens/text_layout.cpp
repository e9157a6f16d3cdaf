/*
 * Turns the game's fixed words and numbers into placed text. measure_texts stores one width per
 * text in the app_render globals, the x functions centre those widths in fixed spans, and the
 * drawers put the text there in the best font that is loaded. The order matters: an x function
 * reads whatever width is stored, so measure_texts has to run again whenever a font handle
 * changes. Each width is measured with the text's first-choice font and must use the same wording
 * and font as the code that draws it, or the text ends up off centre.
 */
#include "game/screens/text_layout.h"

#include "gfx/writer/command_writer.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/services_api.h"

namespace {

// Handle 0 and negative handles both count as not loaded.
bool font_present(int32_t font) {
    return font > 0;
}

float measure(int32_t font, const char* text) {
    return guest_measure_text(font, name_key(text));
}

// Every label is baked with the heading font, so bake_hud_labels checks that handle before it
// calls this.
void bake_label(const char* record, const char* text) {
    guest_request_label(name_key(record), -1, 0, app_render_heading_font, name_key(text));
}

}  // namespace

// ---- Drawers ------------------------------------------------------------

void draw_body_text(NameKey text, float x, float y, float r, float g, float b) {
    // The end of every fallback chain: without the body font nothing is drawn.
    if (!font_present(app_render_font)) return;
    gfx_draw_text(app_render_font, text, x, y, r, g, b, 1.0f);
}

void draw_heading_text(NameKey text, float x, float y, float r, float g, float b) {
    // The fallback keeps the position and colour, so only the typeface and size change.
    if (!font_present(app_render_heading_font)) {
        draw_body_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_heading_font, text, x, y, r, g, b, 1.0f);
}

void draw_title_text(NameKey text, float x, float y, float r, float g, float b) {
    if (!font_present(app_render_title_font)) {
        draw_heading_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_title_font, text, x, y, r, g, b, 1.0f);
}

void draw_wordmark_text(NameKey text, float x, float y, float r, float g, float b) {
    if (!font_present(app_render_menu_wordmark_font)) {
        draw_title_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_menu_wordmark_font, text, x, y, r, g, b, 1.0f);
}

void draw_menu_text(NameKey text, float x, float y, float r, float g, float b) {
    if (!font_present(app_render_menu_primary_font)) {
        draw_heading_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_menu_primary_font, text, x, y, r, g, b, 1.0f);
}

void draw_loading_wordmark(NameKey text, float x, float y, float r, float g, float b) {
    // The longest chain: loading wordmark, menu wordmark, title, heading, body, with one step
    // taken per missing font.
    if (!font_present(app_render_loading_wordmark_font)) {
        draw_wordmark_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_loading_wordmark_font, text, x, y, r, g, b, 1.0f);
}

void draw_number_label(NameKey prefix, int32_t value, NameKey suffix, float x, float y, float r,
                       float g, float b) {
    // Cleared first because each append adds to what the buffer holds. With prefix "LEVEL ", value
    // 7 and suffix " OF 30" it ends as "LEVEL 7 OF 30".
    text_clear(kAsciiText);
    text_append(kAsciiText, prefix);
    text_append_int(kAsciiText, value);
    text_append(kAsciiText, suffix);
    // The drawn text is the copy, and the next call overwrites both buffers, so neither can be
    // kept as a lasting label.
    text_copy(kScratchText, kAsciiText, kScratchTextCapacity);
    draw_body_text(kScratchText, x, y, r, g, b);
}

// ---- Measurements ---------------------------------------------------------

void measure_texts() {
    const int32_t body = app_render_font;
    const int32_t heading = app_render_heading_font;
    const int32_t title = app_render_title_font;

    // The same word is measured three times because each of the three fonts can give it a
    // different width.
    app_render_title_text_width = measure(title, "WOLDRUN");
    app_render_menu_wordmark_text_width = measure(app_render_menu_wordmark_font, "WOLDRUN");
    app_render_loading_wordmark_text_width = measure(app_render_loading_wordmark_font, "WOLDRUN");
    app_render_loading_message_text_width = measure(body, "Preparing the meadow...");

    // The hint widths are indexed by a course's hint number; hint 0, the
    // general tip, is also the tutorial toast's width.
    static constexpr const char* kHints[9] = {
        "KEEP THE DOG BEHIND THE FLOCK",
        "STAND ON THE PLATE TO OPEN THE GATE",
        "THE DOG JUMPS HURDLES - SHEEP CANNOT",
        "SHEEP AVOID WATER - THE DOG WADES THROUGH",
        "THE SLOPE PULLS SHEEP DOWNHILL",
        "THE RAM LEADS - THE FLOCK FOLLOWS IT",
        "WAIT FOR THE CART TO PASS",
        "STUBBORN SHEEP - PRESS SPACE TO BARK",
        "SKITTISH SHEEP BOLT EARLY - KEEP BACK",
    };
    // The table and the loop below are fixed at 9 entries; a change in the stored array's size
    // stops the build here instead of leaving widths unset or writing past its end.
    static_assert(kv_capacity::app_render_hint_text_widths == 9);
    app_render_tutorial_toast_text_width = measure(body, kHints[0]);
    app_render_hint_text_widths[0] = app_render_tutorial_toast_text_width;
    // Starts at 1 because entry 0 was filled from the toast's width above.
    for (int32_t h = 1; h < 9; ++h) app_render_hint_text_widths[h] = measure(body, kHints[h]);

    app_render_settings_text_width = measure(title, "SETTINGS");
    app_render_play_text_width = measure(app_render_menu_primary_font, "PLAY");
    // One width serves the BACK labels of both the courses and the settings screen.
    app_render_back_text_width = measure(heading, "BACK");
    app_render_courses_text_width = measure(heading, "COURSES");
    app_render_menu_settings_text_width = measure(heading, "SETTINGS");
    app_render_continue_text_width = measure(heading, "CONTINUE");
    app_render_settings_guidance_text_width = measure(body, "GUIDANCE");
    app_render_settings_tutorial_text_width = measure(body, "TUTORIAL TIPS");
    app_render_settings_on_text_width = measure(body, "ON");
    app_render_settings_off_text_width = measure(body, "OFF");
    app_render_settings_hint_text_width = measure(body, "ESC BACK");
    app_render_courses_title_text_width = measure(heading, "CHOOSE A COURSE");
    app_render_courses_hint_text_width = measure(body, "ESC BACK");
    app_render_pause_title_text_width = measure(title, "PAUSED");
    app_render_pause_subtitle_text_width = measure(body, "THE MEADOW IS AT REST");
    app_render_pause_hint_text_width = measure(body, "ESC RESUME   R RESTART");
    app_render_pause_resume_text_width = measure(heading, "RESUME");
    app_render_pause_restart_text_width = measure(heading, "RESTART");
    app_render_results_title_text_width = measure(title, "FLOCK DELIVERED");
    app_render_results_subtitle_text_width = measure(body, "ALL SHEEP ARE SETTLED");
    app_render_results_next_text_width = measure(heading, "NEXT COURSE");
    app_render_results_hint_text_width = measure(body, "SPACE / TAP  NEXT LEVEL");
}

void bake_hud_labels() {
    if (!font_present(app_render_heading_font)) return;
    bake_label("app.resources.hud_level_label", "LEVEL");
    bake_label("app.resources.hud_of_30_label", " OF 30");
    bake_label("app.resources.hud_delivered_label", "DELIVERED");
    bake_label("app.resources.hud_of_label", " OF ");
    bake_label("app.resources.hud_time_label", "TIME");
    bake_label("app.resources.hud_sec_label", "SEC");
    bake_label("app.resources.hud_stress_label", "STRESS");
    bake_label("app.resources.hud_pause_label", "II  PAUSE");
}

// ---- Layout -----------------------------------------------------------------

float menu_wordmark_x() { return panel_centre_x(app_render_menu_wordmark_text_width); }
// A label 80 wide, for example, starts at 328 + (340 - 80) / 2 = 458. A stored width of 0 would
// start it at the button's middle, 498.
float play_label_x() { return centre_x(kPlayButtonX, kPlayButtonW, app_render_play_text_width); }
float courses_label_x() { return centre_x(kCoursesButtonX, kSmallButtonW, app_render_courses_text_width); }
// The three small buttons are centred on 338, 498 and 658, so this label shares its centre line
// with PLAY.
float menu_settings_label_x() {
    return centre_x(kSettingsButtonX, kSmallButtonW, app_render_menu_settings_text_width);
}
float continue_label_x() { return centre_x(kContinueButtonX, kSmallButtonW, app_render_continue_text_width); }

// 500 + 600 / 2 = 800, the middle of the 1600 wide view; the BACK span below has the same middle.
float courses_title_x() { return centre_x(500.0f, 600.0f, app_render_courses_title_text_width); }
float courses_hint_x() { return centre_x(500.0f, 600.0f, app_render_courses_hint_text_width); }
float courses_back_label_x() { return centre_x(690.0f, 220.0f, app_render_back_text_width); }

float settings_title_x() { return panel_centre_x(app_render_settings_text_width); }
// The toggle's labels have two columns: GUIDANCE and TUTORIAL TIPS centre on 428, ON and OFF on
// 640.
float settings_guidance_x() { return centre_x(308.0f, 240.0f, app_render_settings_guidance_text_width); }
float settings_tutorial_x() { return centre_x(308.0f, 240.0f, app_render_settings_tutorial_text_width); }
float settings_on_x() { return centre_x(592.0f, 96.0f, app_render_settings_on_text_width); }
float settings_off_x() { return centre_x(592.0f, 96.0f, app_render_settings_off_text_width); }
float settings_back_label_x() { return centre_x(kSettingsBackButtonX, 180.0f, app_render_back_text_width); }
float settings_hint_x() { return panel_centre_x(app_render_settings_hint_text_width); }

float pause_title_x() { return centre_x(530.0f, 540.0f, app_render_pause_title_text_width); }
float pause_subtitle_x() { return centre_x(530.0f, 540.0f, app_render_pause_subtitle_text_width); }
float pause_hint_x() { return centre_x(530.0f, 540.0f, app_render_pause_hint_text_width); }
// RESUME and RESTART centre on 675 and 925, 125 either side of the view's middle.
float pause_resume_label_x() { return centre_x(575.0f, 200.0f, app_render_pause_resume_text_width); }
float pause_restart_label_x() { return centre_x(825.0f, 200.0f, app_render_pause_restart_text_width); }

// All four results texts centre on 800, although their spans differ: 400 + 400 and 630 + 170.
float results_title_x() { return centre_x(400.0f, 800.0f, app_render_results_title_text_width); }
float results_subtitle_x() { return centre_x(400.0f, 800.0f, app_render_results_subtitle_text_width); }
float results_hint_x() { return centre_x(400.0f, 800.0f, app_render_results_hint_text_width); }
float results_next_label_x() { return centre_x(630.0f, 340.0f, app_render_results_next_text_width); }

// Both loading texts centre on 410 + 390 = 800.
float loading_wordmark_x() { return centre_x(410.0f, 780.0f, app_render_loading_wordmark_text_width); }
float loading_message_x() { return centre_x(410.0f, 780.0f, app_render_loading_message_text_width); }
