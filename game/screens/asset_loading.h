// The staged loading of the game's sprites while the loading screen shows:
// one asset per tick, 21 stages, then the first screen after loading. Also
// the game's view of its resource records (sprites, the HUD digit sheet).
//
// A record is named by the key of its dotted path ("app.resources.dog_sprite");
// its fields are the scalars of that path continued over "." and the field
// name. A record whose load failed keeps sprite_ref 0, and every drawer then
// uses its vector fallback.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

constexpr int32_t kAssetStageCount = 21;

// One loading step, only on the loading screen: the next stage's asset is
// requested and counted whatever the outcome; after the last stage the
// texts are measured again and the first screen is chosen. Without a ready
// display loading ends at once, with nothing loaded.
void advance_asset_loading();

// The course screen when course 1 has stars and more than one course is
// unlocked (a returning player), else the menu.
int32_t first_screen_after_loading();

// stage > 20: every stage has been done.
bool asset_loading_done(int32_t stage);

// app.render.asset_stage clamped into 0..21: the loading screen's progress.
int32_t clamped_asset_stage();

// Requests a sheet of columns x rows cells of cell_width x cell_height into
// a SpriteResource record and stores its grid fields (columns, rows,
// cell_width, cell_height). Refused (false, nothing stored) for a grid that
// is empty, whose sizes overflow an i32, or whose sprite fails to load.
bool load_sprite_sheet(NameKey record, int32_t index, int32_t count, NameKey path, int32_t columns,
                       int32_t rows, int32_t cell_width, int32_t cell_height);

// The record's sprite_ref, and whether it holds a sprite.
int32_t resource_sprite_ref(NameKey record);
bool resource_has_sprite(NameKey record);

// The asset of one stage (0..20).
struct AssetStage {
    const char* record;  // dotted path under app.resources
    const char* path;    // file under the asset root
    int32_t width;       // logical size of the request (the whole sheet for stage 20)
    int32_t height;
};
AssetStage asset_stage_entry(int32_t stage);
