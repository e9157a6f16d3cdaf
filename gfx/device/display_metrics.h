// Where the game's logical picture lies in the window and in the renderer's
// pixel output, which part of it is safe, and at which density sprites and
// fonts are baked.
#pragma once

#include <cstdint>

#include "gfx/device/display_records.h"

// Pure: the letterbox rectangle of a source size inside a destination size;
// all zero when any input is not positive.
GfxRectF gfx_letterbox_fit(int32_t source_w, int32_t source_h, int32_t dest_w, int32_t dest_h);

// Pure: the whole metrics from measured sizes and the safe rectangle in
// window coordinates (w or h not positive: the whole window).
DisplayMetrics gfx_compute_display_metrics(int32_t logical_w, int32_t logical_h, int32_t native_w,
                                           int32_t native_h, int32_t drawable_w, int32_t drawable_h,
                                           GfxRectF safe);

// Pure ratio rules (each result reduced).
// The smaller of drawable/logical per axis, within [1, 8]; 1/1 for
// non-positive input.
GfxRatio gfx_density_ratio(int32_t logical_w, int32_t logical_h, int32_t drawable_w, int32_t drawable_h);
// The larger of fit/logical per axis (fit sizes truncated), at least
// `floor_value`/1; that floor for non-positive input. Sprites bake at
// floor 1, fonts at floor 2.
GfxRatio gfx_raster_ratio(const DisplayMetrics* m, int64_t floor_value);

// ceil(scale x size) in double with scale taken as 1 when not finite or
// below 1 and as 8 above 8; 0 for size < 1; at most 65536.
int32_t gfx_raster_size_for_scale(int32_t size, float scale);

// What a full recomputation changed that baked pictures depend on: the
// sprites and the fonts live above the metrics, so whoever asked for the
// recomputation has them baked again (gfx_update_display_metrics in
// gfx/frame/presentation.h).
enum DisplayChange : int32_t {
    DISPLAY_CHANGE_NONE = 0,
    DISPLAY_CHANGE_SPRITE_RASTER = 1,  // the density or the sprite raster ratio
    DISPLAY_CHANGE_FONT_RASTER = 2,    // the font raster ratio
};

// Full recomputation from SDL queries; also applies the renderer's logical
// presentation. DisplayChange bits; none without a window.
int32_t gfx_measure_display_metrics();
// Some of those queries cost the display server a round trip each, so the
// event pump asks again only after SDL reported an event that may have
// changed their answers (a display, window or render event): this marks
// such an event, and gfx_measure_display_metrics takes the mark away.
void gfx_mark_display_changed();
// 1 from start-up or a marked event until the next full recomputation.
int32_t gfx_display_may_have_changed();
// Cheap recomputation from the last measured sizes and a fresh safe area.
// No effect without a window.
void gfx_refresh_display_metrics();
// The window's safe area in window coordinates, cut to the display's
// usable bounds.
GfxRectF gfx_window_safe_area();
// The usable size of the window's display (the primary one without a
// window); a dimension that cannot be measured is the default (at least 1).
void gfx_usable_display_size(int32_t default_w, int32_t default_h, int32_t* out_w, int32_t* out_h);
