/*
 * Walks a fixed asset table with `app_render_asset_stage` as the cursor and leaves the loading
 * screen once the cursor passes the last entry. advance_asset_loading drives it: request_stage
 * asks the host for the entry, the cursor moves on, and first_screen_after_loading picks the next
 * screen from the player's progress, which must therefore be loaded by then. Plain sprites are
 * requested directly, while the digit sheet goes through load_sprite_sheet, which also stores its
 * grid. Drawers later look a sprite up by its record key.
 */
#include "game/screens/asset_loading.h"

#include "game/drawing/hud.h"
#include "game/ui/text_widths.h"
#include "game/world/world_model.h"
#include "guest_runtime/frame_decode.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

// The position in the table is the stage number. The digit sheet must stay last, since kSheetStage
// finds it by position, and the entries must match kAssetStageCount: too few would leave null
// paths at the end.
constexpr AssetStage kStages[kAssetStageCount] = {
    {"app.resources.title_art", "/assets/generated/title-aerial-20x9.png", 1600, 720},
    {"app.resources.pasture_art", "/assets/generated/pasture-seamless-tile-v4.png", 1254, 1254},
    {"app.resources.dog_sprite", "/assets/generated/dog.png", 40, 60},
    {"app.resources.dog_run_1", "/assets/generated/dog-run-1.png", 40, 60},
    {"app.resources.dog_run_2", "/assets/generated/dog-run-2.png", 40, 60},
    {"app.resources.dog_run_3", "/assets/generated/dog-run-3.png", 40, 60},
    {"app.resources.sheep_sprite", "/assets/generated/sheep.png", 24, 36},
    {"app.resources.sheep_walk_1", "/assets/generated/sheep-walk-1.png", 24, 36},
    {"app.resources.sheep_walk_2", "/assets/generated/sheep-walk-2.png", 24, 36},
    {"app.resources.wear_grazing_patch", "/assets/generated/wear-grazing-patch-v2.png", 260, 140},
    {"app.resources.wear_hoof_track", "/assets/generated/wear-hoof-track.png", 180, 64},
    {"app.resources.fence_timber_rail", "/assets/generated/fence-timber-rail.png", 128, 32},
    {"app.resources.fence_timber_post", "/assets/generated/fence-timber-post.png", 32, 32},
    {"app.resources.fence_timber_gate", "/assets/generated/fence-timber-gate.png", 64, 32},
    {"app.resources.obstacle_hay_bales", "/assets/generated/obstacle-hay-bales-v1.png", 128, 96},
    {"app.resources.obstacle_fieldstone", "/assets/generated/obstacle-fieldstone-v1.png", 128, 96},
    {"app.resources.obstacle_water_trough", "/assets/generated/obstacle-water-trough-v1.png", 128, 72},
    {"app.resources.obstacle_timber_stack", "/assets/generated/obstacle-timber-stack-v1.png", 128, 72},
    {"app.resources.title_sheep_ornament", "/assets/generated/title-sheep-ornament.png", 64, 64},
    {"app.resources.hud_chrome", "/assets/generated/hud-chrome.svg", 1600, 92},
    {"app.resources.hud_digits", "/assets/generated/hud-digits.svg",
     kHudDigitColumns * kHudDigitCellWidth, kHudDigitRows * kHudDigitCellHeight},
};
constexpr int32_t kSheetStage = kAssetStageCount - 1;

// The product when it is a positive i32, else 0.
int32_t positive_product(int32_t a, int32_t b) {
    // Multiplied in 64 bits so that an overflow can be seen: 65536 * 65536 would wrap to 0 in 32
    // bits. Only positive products are returned, so 0 is free to mean refusal.
    const int64_t p = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    if (p <= 0 || p > INT32_MAX) return 0;
    return static_cast<int32_t>(p);
}

void request_stage(int32_t stage) {
    // A cursor already at 21 is a possible argument; it requests nothing, and the caller then
    // finishes loading.
    if (stage < 0 || stage >= kAssetStageCount) return;
    const AssetStage& a = kStages[stage];
    // The outcome is not looked at: a failed load leaves the record empty
    // and its drawers fall back.
    if (stage == kSheetStage) {
        load_sprite_sheet(name_key(a.record), -1, 0, name_key(a.path), kHudDigitColumns, kHudDigitRows,
                          kHudDigitCellWidth, kHudDigitCellHeight);
    } else {
        guest_request_sprite(name_key(a.record), -1, 0, name_key(a.path), a.width, a.height);
    }
}

}  // namespace

AssetStage asset_stage_entry(int32_t stage) {
    // A stage outside the table gives the first or last entry.
    return kStages[clamp_i32(stage, 0, kAssetStageCount - 1)];
}

void advance_asset_loading() {
    // Once the screen has changed, further calls do nothing.
    if (app_ui_screen != UiScreen::loading) return;
    if (display_ready() == 0) {
        // Set to the full count so that the progress reads as complete although nothing was
        // requested.
        app_render_asset_stage = kAssetStageCount;
        app_ui_screen = first_screen_after_loading();
        return;
    }
    const int32_t s = clamped_asset_stage();
    request_stage(s);
    // The cursor moves even after a failed request, so one missing file cannot hold up the loading
    // screen.
    app_render_asset_stage = s + 1;
    if (asset_loading_done(s + 1)) {
        // The fonts are final by now; measure once more before any screen
        // places text with the widths.
        measure_texts();
        app_ui_screen = first_screen_after_loading();
    }
}

int32_t first_screen_after_loading() {
    // Both values come from `app.progress`; course index 0 is the first course.
    if (app_progress_stars[0] > 0 && app_progress_unlocked > 1) return UiScreen::courses;
    return UiScreen::menu;
}

bool asset_loading_done(int32_t stage) {
    // The argument is the number of stages done: 20 still leaves the digit sheet to load, 21 is
    // finished.
    return stage > kAssetStageCount - 1;
}

int32_t clamped_asset_stage() {
    // The upper bound is the count, not the last index, because 21 is the finished state.
    return clamp_i32(app_render_asset_stage, 0, kAssetStageCount);
}

bool load_sprite_sheet(NameKey record, int32_t index, int32_t count, NameKey path, int32_t columns,
                       int32_t rows, int32_t cell_width, int32_t cell_height) {
    // Each factor is tested on its own, because two negative ones would give a positive product:
    // -2 * -3 = 6.
    if (columns <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) return false;
    // The cell count must fit an i32 as well, not just the pixel sizes.
    if (positive_product(columns, rows) == 0) return false;
    const int32_t width = positive_product(columns, cell_width);
    const int32_t height = positive_product(rows, cell_height);
    if (width == 0 || height == 0) return false;
    if (guest_request_sprite(record, index, count, path, width, height) == 0) return false;
    // The grid is written only after the sprite request succeeded, so a failed load stores no grid
    // fields.
    record_set_i32(record, index, count, "columns", columns);
    record_set_i32(record, index, count, "rows", rows);
    record_set_i32(record, index, count, "cell_width", cell_width);
    record_set_i32(record, index, count, "cell_height", cell_height);
    return true;
}

int32_t resource_sprite_ref(NameKey record) {
    // Uses the same index -1 with which request_stage loads these records.
    return record_get_i32(record, -1, "sprite_ref");
}

bool resource_has_sprite(NameKey record) {
    return resource_sprite_ref(record) != 0;
}
