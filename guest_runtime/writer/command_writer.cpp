// Framing, the order list, lines, rectangles, texts and labels. Sprite runs
// are in sprite_runs.cpp.
//
// The writer's state is the frame header itself plus a few named scalars, so
// a frame under construction is game state like any other and nothing here
// allocates.
#include "guest_runtime/writer/command_writer.h"

#include "gfx/contract/render_contract.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/registry_api.h"
#include "host/guest_api/services_api.h"

namespace {

constexpr NameKey kTextBytesKey = name_key("gfx_cmd_u8");

int32_t& header(int32_t word) { return gfx_cmd_i32[word]; }

// Drop counters are diagnostics; they wrap rather than overflow.
void count_drop(int32_t word) { header(word) = wrap_add_i32(header(word), 1); }

void write_pool_slot(int32_t at, float a0, float a1, float a2, float a3, float r, float g, float b,
                     float a) {
    float* const slot = &gfx_cmd_f32[at];
    slot[0] = a0;
    slot[1] = a1;
    slot[2] = a2;
    slot[3] = a3;
    slot[GFX_POOL_R] = r;
    slot[GFX_POOL_G] = g;
    slot[GFX_POOL_B] = b;
    slot[GFX_POOL_A] = a;
}

void write_text_entry(int32_t t, int32_t font, int32_t offset, int32_t length, float x, float y,
                      float r, float g, float b, float a) {
    int32_t* const words = &gfx_cmd_i32[gfx_text_i32(t)];
    words[GFX_TEXT_FONT] = font;
    words[GFX_TEXT_OFFSET] = offset;
    words[GFX_TEXT_LENGTH] = length;
    float* const floats = &gfx_cmd_f32[gfx_text_f32(t)];
    floats[GFX_TEXT_X] = x;
    floats[GFX_TEXT_Y] = y;
    floats[GFX_TEXT_R] = r;
    floats[GFX_TEXT_G] = g;
    floats[GFX_TEXT_B] = b;
    floats[GFX_TEXT_A] = a;
}

// A text slot that may be written. A negative count cannot come from this
// writer, but it would index before the text region, so it is a drop too.
bool text_slot_free(int32_t t) { return t >= 0 && t < GFX_MAX_TEXTS; }

}  // namespace

void gfx_reset_frame_header() {
    gfx_sprite_writer_frame_generation = wrap_add_i32(gfx_sprite_writer_frame_generation, 1);
    if (gfx_sprite_writer_frame_generation <= 0) gfx_sprite_writer_frame_generation = 1;
    gfx_sprite_writer_token = 0;
    header(GFX_HDR_MAGIC) = GFX_CONTRACT_MAGIC;
    header(GFX_HDR_VERSION) = GFX_CONTRACT_VERSION;
    for (int32_t w = GFX_HDR_FLAGS; w <= GFX_HDR_TEXT_BYTES; ++w) header(w) = 0;
    for (int32_t w = GFX_HDR_ORDER_COUNT; w <= GFX_HDR_RECTS_DROPPED; ++w) header(w) = 0;
    for (int32_t w = GFX_HDR_CLIP_COUNT; w <= GFX_HDR_RUN_BEGINS_REFUSED; ++w) header(w) = 0;
}

void gfx_frame_begin() {
    if (gfx_frame_construction_active != 0) {
        gfx_frame_construction_invalid = 1;
        return;
    }
    gfx_reset_frame_header();
    gfx_frame_construction_invalid = 0;
    gfx_frame_construction_active = 1;
}

void gfx_mark_frame_complete() {
    if (header(GFX_HDR_FLAGS) < GFX_FRAME_COMPLETE) {
        header(GFX_HDR_FLAGS) += GFX_FRAME_COMPLETE;
    }
}

int32_t gfx_frame_end(int32_t code) {
    const bool bad = gfx_frame_construction_active == 0 || gfx_frame_construction_invalid != 0 ||
                     code != 0 || gfx_sprite_writer_token != 0;
    if (bad) {
        // An empty frame with flags 0: the host neither draws nor presents
        // it, so the window keeps the last good picture.
        gfx_frame_construction_active = 0;
        gfx_reset_frame_header();
        return code;
    }
    gfx_mark_frame_complete();
    gfx_frame_construction_active = 0;
    return 0;
}

int32_t gfx_append_order_entry(int32_t kind, int32_t index) {
    const int32_t n = header(GFX_HDR_ORDER_COUNT);
    if (n < 0 || n >= GFX_MAX_ORDER) {
        count_drop(GFX_HDR_ORDER_DROPPED);
        return 0;
    }
    gfx_cmd_i32[gfx_order_i32(n)] = gfx_order_entry(kind, index);
    header(GFX_HDR_ORDER_COUNT) = n + 1;
    return 1;
}

void gfx_draw_line(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    const int32_t lines = header(GFX_HDR_LINE_COUNT);
    const int32_t rects = header(GFX_HDR_RECT_COUNT);
    if (lines < 0 || rects < 0 || rects > GFX_MAX_POOL_SLOTS || lines >= GFX_MAX_POOL_SLOTS - rects ||
        gfx_append_order_entry(ORDER_LINE, lines) == 0) {
        count_drop(GFX_HDR_LINES_DROPPED);
        return;
    }
    write_pool_slot(gfx_line_f32(lines), x1, y1, x2, y2, r, g, b, a);
    header(GFX_HDR_LINE_COUNT) = lines + 1;
}

void gfx_draw_rect(float x, float y, float w, float h, float r, float g, float b, float a) {
    const int32_t lines = header(GFX_HDR_LINE_COUNT);
    const int32_t rects = header(GFX_HDR_RECT_COUNT);
    if (rects < 0 || lines < 0 || lines > GFX_MAX_POOL_SLOTS || rects >= GFX_MAX_POOL_SLOTS - lines ||
        gfx_append_order_entry(ORDER_RECT, rects) == 0) {
        count_drop(GFX_HDR_RECTS_DROPPED);
        return;
    }
    write_pool_slot(gfx_rect_f32(rects), x, y, w, h, r, g, b, a);
    header(GFX_HDR_RECT_COUNT) = rects + 1;
}

void gfx_draw_text(int32_t font, NameKey text, float x, float y, float r, float g, float b, float a) {
    const int32_t t = header(GFX_HDR_TEXT_COUNT);
    if (!text_slot_free(t)) {
        count_drop(GFX_HDR_TEXTS_DROPPED);
        return;
    }
    const int32_t n = clamp_i32(text_length(text), 0, GFX_MAX_TEXT_COMMAND_BYTES);
    const int32_t offset = max_i32(header(GFX_HDR_TEXT_BYTES), 0);
    // In 64 bits: a corrupt byte count must not wrap into a fit.
    if (static_cast<int64_t>(offset) + n + 1 > GFX_MAX_TEXT_BYTES ||
        gfx_append_order_entry(ORDER_TEXT, t) == 0) {
        count_drop(GFX_HDR_TEXTS_DROPPED);
        return;
    }
    guest_copy_text(kTextBytesKey, offset, text, 0, n);
    gfx_cmd_u8[offset + n] = 0;
    write_text_entry(t, font, offset, n, x, y, r, g, b, a);
    header(GFX_HDR_TEXT_BYTES) = offset + n + 1;
    header(GFX_HDR_TEXT_COUNT) = t + 1;
}

void gfx_draw_label(int32_t font, int32_t label, float x, float y, float r, float g, float b,
                    float a) {
    const int32_t t = header(GFX_HDR_TEXT_COUNT);
    if (!text_slot_free(t) || label <= 0 || gfx_append_order_entry(ORDER_TEXT, t) == 0) {
        count_drop(GFX_HDR_TEXTS_DROPPED);
        return;
    }
    write_text_entry(t, font, -label, 0, x, y, r, g, b, a);
    header(GFX_HDR_TEXT_COUNT) = t + 1;
}

void gfx_draw_label_record(NameKey record, int32_t, int32_t, float x, float y, float r, float g,
                           float b, float a) {
    const int32_t font = registry_i32(name_key_continue(record, ".font"));
    const int32_t handle = registry_i32(name_key_continue(record, ".handle"));
    // A label that was never baked (or failed to bake) is simply not drawn;
    // its screen has its own fallback.
    if (font > 0 && handle > 0) gfx_draw_label(font, handle, x, y, r, g, b, a);
}
