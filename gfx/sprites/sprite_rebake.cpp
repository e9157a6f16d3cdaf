#include "gfx/sprites/sprite_rebake.h"

#include <sys/stat.h>

#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_decoder.h"

namespace {

// The file as a re-bake read it: a rewrite, a replacement or a removal
// changes one of these. stat never opens the file, so a FIFO put in its
// place cannot make the look wait.
void look_at_file(const char* path, SpriteRebakeFailure* out) {
    struct stat st {};
    if (stat(path, &st) != 0) {
        out->file_seconds = out->file_nanoseconds = 0;
        out->file_bytes = out->file_inode = 0;
        return;
    }
    out->file_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    out->file_nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    out->file_bytes = static_cast<uint64_t>(st.st_size);
    out->file_inode = static_cast<uint64_t>(st.st_ino);
}

bool same_file(const SpriteRebakeFailure& a, const SpriteRebakeFailure& b) {
    return a.file_seconds == b.file_seconds && a.file_nanoseconds == b.file_nanoseconds &&
           a.file_bytes == b.file_bytes && a.file_inode == b.file_inode;
}

// What a bake of the record asks for now: the raster gfx_bake_sprite
// asks for, which takes the multiplier as it is usable, and the density.
SpriteRebakeFailure asked_now(const SpriteRecord* record) {
    SpriteRebakeFailure now{};
    now.raster_width = gfx_sprite_raster_size(record->logical_width, record->sampling_multiplier);
    now.raster_height = gfx_sprite_raster_size(record->logical_height, record->sampling_multiplier);
    now.density = gfx_state()->density_generation;
    return now;
}

bool same_ask(const SpriteRebakeFailure& a, const SpriteRebakeFailure& b) {
    return a.raster_width == b.raster_width && a.raster_height == b.raster_height && a.density == b.density;
}

// Bakes the record; a failure is remembered as `now` (the file looked at
// before the bake read it, so that a change made while it bakes is a
// change the next look sees).
bool bake_or_remember(SpriteRecord* record, SpriteRebakeFailure now, uint64_t frame) {
    if (gfx_bake_sprite(record, record->path, record->logical_width, record->logical_height)) return true;
    now.failed = 1;
    now.checked_frame = frame;
    record->rebake = now;
    return false;
}

// A frame that is captured shows every sprite as a bake that waits for
// its decode draws it: the picture never depends on a decoder's speed.
bool capture_due() {
    const GfxState* const g = gfx_state();
    const ScreenshotRequest& s = g->screenshot;
    return s.path[0] != '\0' && !s.taken && g->presented_frames + 1 == static_cast<uint64_t>(s.frame);
}

// A record whose texture survived (the window's density or raster ratio
// changed, not the renderer) is drawn as it was, in logical units, while
// its new decode runs; the frame that finds the decode over bakes it.
bool keeps_old_picture(const SpriteRecord* record) {
    const GfxState* const g = gfx_state();
    if (record->texture == nullptr || record->surface_generation != g->surface_generation ||
        record->renderer_generation != g->renderer_generation) {
        return false;
    }
    if (record->decode == nullptr || gfx_decode_sprite_done(record->decode)) return false;
    return !capture_due();
}

}  // namespace

int32_t gfx_rebake_dirty_sprite(SpriteRecord* record, uint64_t frame) {
    if (record == nullptr || !record->dirty || record->path == nullptr) return 1;
    SpriteRebakeFailure now = asked_now(record);
    SpriteRebakeFailure* const last = &record->rebake;
    if (!last->failed && keeps_old_picture(record)) return 1;
    if (last->failed && same_ask(*last, now)) {
        // Every instance of the record asks within a frame; the file is
        // looked at by the first.
        if (last->checked_frame == frame) return 0;
        last->checked_frame = frame;
        look_at_file(record->path, &now);
        if (same_file(*last, now)) return 0;
    } else {
        look_at_file(record->path, &now);
    }
    return bake_or_remember(record, now, frame) ? 1 : 0;
}

int32_t gfx_rebake_changed_sprite(SpriteRecord* record) {
    if (record == nullptr || record->path == nullptr) return GFX_REBAKE_NOT_TRIED;
    SpriteRebakeFailure now = asked_now(record);
    look_at_file(record->path, &now);
    const SpriteRebakeFailure& last = record->rebake;
    if (last.failed && same_ask(last, now) && same_file(last, now)) return GFX_REBAKE_NOT_TRIED;
    // The record stays clean on a failure, drawn as it was; no drawing
    // frame (they count from 1) has looked at the file for it yet.
    return bake_or_remember(record, now, 0) ? GFX_REBAKE_BAKED : GFX_REBAKE_FAILED;
}

void gfx_rebake_start_decode(SpriteRecord* record) {
    if (record == nullptr || !record->in_use || record->path == nullptr) return;
    SpriteRebakeFailure now = asked_now(record);
    const SpriteRebakeFailure& last = record->rebake;
    if (last.failed && same_ask(last, now)) {
        look_at_file(record->path, &now);
        if (same_file(last, now)) return;
    }
    gfx_start_sprite_decode(record);
}

int32_t gfx_rebake_start_changed(SpriteRecord* record) {
    if (record == nullptr || record->path == nullptr) return GFX_REBAKE_NOT_TRIED;
    SpriteRebakeFailure now = asked_now(record);
    look_at_file(record->path, &now);
    const SpriteRebakeFailure& last = record->rebake;
    if (last.failed && same_ask(last, now) && same_file(last, now)) return GFX_REBAKE_NOT_TRIED;
    record->watch_ask = now;
    record->watch_pending = 1;
    gfx_start_sprite_decode(record);
    return GFX_REBAKE_STARTED;
}

int32_t gfx_rebake_changed_ready(const SpriteRecord* record) {
    return record != nullptr && record->watch_pending && gfx_decode_sprite_done(record->decode) ? 1 : 0;
}

int32_t gfx_rebake_finish_changed(SpriteRecord* record) {
    if (record == nullptr || !record->watch_pending) return GFX_REBAKE_NOT_TRIED;
    record->watch_pending = 0;
    if (record->dirty || record->path == nullptr) return GFX_REBAKE_NOT_TRIED;
    return bake_or_remember(record, record->watch_ask, 0) ? GFX_REBAKE_BAKED : GFX_REBAKE_FAILED;
}

int32_t gfx_rebake_decoded_sprite(SpriteRecord* record) {
    if (record == nullptr || !record->dirty || record->path == nullptr || record->rebake.failed) return 0;
    if (record->texture == nullptr || record->decode == nullptr || !gfx_decode_sprite_done(record->decode)) {
        return 0;
    }
    return gfx_rebake_dirty_sprite(record, 0);
}
