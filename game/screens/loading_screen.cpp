/*
 * Draws the loading screen from back to front: backdrop, panel, texts, then the bar and its
 * percentage. One clamped stage number feeds both the bar and the label, so the two agree within a
 * frame.
 */
#include "game/screens/loading_screen.h"

#include "game/screens/asset_loading.h"
#include "game/ui/fonts.h"
#include "game/ui/number_label.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

// Stage 7 of 21 fills 560 x 7 / 21 = 186.7 px of the 560 px track.
float loading_bar_width(int32_t stage) {
    return (560.0f * static_cast<float>(stage)) / static_cast<float>(kAssetStageCount);
}

// Multiplies before the integer division, which drops the fraction: stage 20 gives 2000 / 21 = 95,
// and only stage 21 reaches 100.
int32_t loading_percent(int32_t stage) {
    return stage * 100 / kAssetStageCount;
}

void draw_loading_screen() {
    // A zero ref means no title art, so one opaque fill replaces both the picture and its dark
    // veil.
    if (app_resources_title_art_sprite_ref != 0) {
        gfx_draw_sprite_centered(app_resources_title_art_sprite_ref, 0.0f, 0.0f, kView.w, kView.h, 0, 255);
        gfx_draw_rect(0.0f, 0.0f, kView.w, kView.h, 0.02f, 0.04f, 0.03f, 0.54f);
    } else {
        gfx_draw_rect(0.0f, 0.0f, kView.w, kView.h, 0.035f, 0.07f, 0.065f, 1.0f);
    }
    const ScreenRect& p = kLoadingPanel;
    gfx_draw_rect(p.x, p.y, p.w, p.h, 0.02f, 0.04f, 0.03f, 0.86f);
    draw_panel_top_edge(p.x, p.x + p.w, p.y, kGoldR, kGoldG, kGoldB, 0.72f);
    draw_loading_wordmark(name_key("WOLDRUN"), loading_wordmark_x(), 282.0f, 0.99f, 0.86f, 0.49f);
    draw_body_text(name_key("Preparing the meadow..."), loading_message_x(), 392.0f, 0.82f, 0.91f, 0.8f);

    const int32_t s = clamped_asset_stage();
    gfx_draw_rect(520.0f, 428.0f, 560.0f, 12.0f, 0.12f, 0.17f, 0.13f, 1.0f);
    gfx_draw_rect(520.0f, 428.0f, loading_bar_width(s), 12.0f, 0.9f, 0.67f, 0.3f, 1.0f);
    draw_number_label(kEmptyText, loading_percent(s), name_key("%"), 780.0f, 466.0f, 0.78f, 0.88f, 0.76f);
}
