/*
 * Draws text in the first loaded font of a fallback chain. A drawer whose own font is missing
 * hands the same arguments to the next drawer, so a call can pass through several steps: loading
 * wordmark, menu wordmark, title, heading, body. The menu drawer joins at heading. The font
 * handles are read from the app_render globals on each call, so a font that loads later is picked
 * up without further setup.
 */
#include "game/ui/fonts.h"

#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

void draw_body_text(NameKey text, float x, float y, float r, float g, float b) {
    // The chain ends here: without a body font nothing is drawn.
    if (!font_present(app_render_font)) return;
    gfx_draw_text(app_render_font, text, x, y, r, g, b, 1.0f);
}

void draw_heading_text(NameKey text, float x, float y, float r, float g, float b) {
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
    if (!font_present(app_render_loading_wordmark_font)) {
        draw_wordmark_text(text, x, y, r, g, b);
        return;
    }
    gfx_draw_text(app_render_loading_wordmark_font, text, x, y, r, g, b, 1.0f);
}
