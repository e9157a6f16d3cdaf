/*
 * Fills the stored widths that the label functions of the screen layout centre with. Each entry
 * ties one literal to one font, and the width fits only while the screen draws exactly that text
 * in that font. The font handles are read from app.render on every call, so they must be set
 * before it, and the widths stay as they are until the next call.
 */
#include "game/ui/text_widths.h"

#include <cstdint>

#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

// Converts the literal to the key that the host call takes, so the list below can use plain
// strings.
float measure(int32_t font, const char* text) {
    return guest_measure_text(font, name_key(text));
}

}  // namespace

void measure_texts() {
    const int32_t body = app_render_font;
    const int32_t heading = app_render_heading_font;
    const int32_t title = app_render_title_font;

    // The same word is measured three times because each place draws it in its own font, and a
    // width holds for one font only.
    app_render_title_text_width = measure(title, "WOLDRUN");
    app_render_menu_wordmark_text_width = measure(app_render_menu_wordmark_font, "WOLDRUN");
    app_render_loading_wordmark_text_width = measure(app_render_loading_wordmark_font, "WOLDRUN");
    app_render_loading_message_text_width = measure(body, "Preparing the meadow...");

    // The hint widths are indexed by a course's hint number; hint 0, the
    // general tip, is also the tutorial toast's width.
    static constexpr const char* kHints[] = {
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
    constexpr int32_t kHintCount = sizeof(kHints) / sizeof(kHints[0]);
    // A hint added to or removed from the table without resizing the stored array stops the build
    // here, so the loop below cannot run past the array.
    static_assert(kv_capacity::app_render_hint_text_widths == kHintCount);
    // Hint 0 is measured once and copied to its slot, which is why the loop starts at 1.
    app_render_tutorial_toast_text_width = measure(body, kHints[0]);
    app_render_hint_text_widths[0] = app_render_tutorial_toast_text_width;
    for (int32_t h = 1; h < kHintCount; ++h) app_render_hint_text_widths[h] = measure(body, kHints[h]);

    app_render_settings_text_width = measure(title, "SETTINGS");
    app_render_play_text_width = measure(app_render_menu_primary_font, "PLAY");
    app_render_back_text_width = measure(heading, "BACK");
    app_render_courses_text_width = measure(heading, "COURSES");
    // The menu button's text, in the heading font; the settings screen's title has the same word
    // in the title font and a separate width.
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
    // The run of spaces counts towards the width, so the drawn string must match this one
    // character for character.
    app_render_pause_hint_text_width = measure(body, "ESC RESUME   R RESTART");
    app_render_pause_resume_text_width = measure(heading, "RESUME");
    app_render_pause_restart_text_width = measure(heading, "RESTART");
    app_render_results_title_text_width = measure(title, "FLOCK DELIVERED");
    app_render_results_subtitle_text_width = measure(body, "ALL SHEEP ARE SETTLED");
    app_render_results_next_text_width = measure(heading, "NEXT COURSE");
    app_render_results_hint_text_width = measure(body, "SPACE / TAP  NEXT LEVEL");
}
