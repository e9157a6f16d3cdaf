// Building command buffers by hand for the host-side tests: the writer's
// own rules are tested elsewhere, and a malformed frame is easiest to make
// word by word.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/contract/render_contract.h"

// Holds the three buffers of one frame at their full contract size, zeroed, so whatever a method
// leaves unset reads as 0. The header words are the only counters: each adding method takes the
// current count as its index and raises it. Nothing is checked against the contract's capacities,
// so the caller has to stay within them.
struct TestFrame {
    std::vector<int32_t> i32 = std::vector<int32_t>(GFX_CMD_I32_WORDS, 0);
    std::vector<float> f32 = std::vector<float>(GFX_CMD_F32_FLOATS, 0.0f);
    std::vector<uint8_t> u8 = std::vector<uint8_t>(GFX_CMD_U8_BYTES, 0);

    // Both words can be overridden to build a frame that is incomplete or of another version.
    explicit TestFrame(int32_t flags = GFX_FRAME_COMPLETE, int32_t version = GFX_CONTRACT_VERSION) {
        i32[GFX_HDR_MAGIC] = GFX_CONTRACT_MAGIC;
        i32[GFX_HDR_VERSION] = version;
        i32[GFX_HDR_FLAGS] = flags;
    }

    // Returns a reference, so a test can read a count or overwrite any word, such as
    // GFX_HDR_TEXT_BYTES, which no method here sets.
    int32_t& word(int32_t w) { return i32[w]; }

    // Appends one entry that packs kind and index into a single word. The index is not checked, so
    // an entry may name a record that was never added.
    void order(int32_t kind, int32_t index) {
        i32[gfx_order_i32(i32[GFX_HDR_ORDER_COUNT]++)] = gfx_order_entry(kind, index);
    }
    // With ordered false the line is stored and counted but gets no entry in the order list;
    // rect(), run() and text() work the same way.
    int32_t line(float x1, float y1, float x2, float y2, float r, float g, float b, float a,
                 bool ordered = true) {
        const int32_t i = i32[GFX_HDR_LINE_COUNT]++;
        const float v[8] = {x1, y1, x2, y2, r, g, b, a};
        for (int32_t k = 0; k < 8; ++k) f32[gfx_line_f32(i) + k] = v[k];
        if (ordered) order(ORDER_LINE, i);
        return i;
    }
    int32_t rect(float x, float y, float w, float h, float r, float g, float b, float a,
                 bool ordered = true) {
        const int32_t j = i32[GFX_HDR_RECT_COUNT]++;
        const float v[8] = {x, y, w, h, r, g, b, a};
        for (int32_t k = 0; k < 8; ++k) f32[gfx_rect_f32(j) + k] = v[k];
        if (ordered) order(ORDER_RECT, j);
        return j;
    }
    // A plain instance: handle 1, opaque white, a 10 by 10 box.
    int32_t instance() {
        // An instance gets no order entry of its own; it is run() that names instances in the
        // order list. The scales must be written, since the zeroed buffer would leave them at 0.
        const int32_t k = i32[GFX_HDR_INSTANCE_COUNT]++;
        i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = 1;
        i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR] = -1;
        float* const f = &f32[gfx_instance_f32(k)];
        f[GFX_INSTANCE_W] = 10;
        f[GFX_INSTANCE_H] = 10;
        f[GFX_INSTANCE_SCALE_X] = 1;
        f[GFX_INSTANCE_SCALE_Y] = 1;
        return k;
    }
    // The range and the clip are stored as given, without checking that the instances exist. The
    // default clip of -1 is an index that clip() never returns.
    int32_t run(int32_t first, int32_t count, int32_t clip = -1, bool ordered = true) {
        const int32_t r = i32[GFX_HDR_RUN_COUNT]++;
        int32_t* const w = &i32[gfx_run_i32(r)];
        w[GFX_RUN_FIRST] = first;
        w[GFX_RUN_COUNT] = count;
        w[GFX_RUN_CLIP] = clip;
        if (ordered) order(ORDER_SPRITE_RUN, r);
        return r;
    }
    // Writes only the integer words: the caller copies the bytes into u8 and fills in position and
    // colour, which are otherwise 0, alpha included. The offset may also be a negated cached run,
    // with length 0.
    int32_t text(int32_t font, int32_t offset, int32_t length, bool ordered = true) {
        const int32_t t = i32[GFX_HDR_TEXT_COUNT]++;
        i32[gfx_text_i32(t) + GFX_TEXT_FONT] = font;
        i32[gfx_text_i32(t) + GFX_TEXT_OFFSET] = offset;
        i32[gfx_text_i32(t) + GFX_TEXT_LENGTH] = length;
        if (ordered) order(ORDER_TEXT, t);
        return t;
    }
    // Only stores the rectangle; the index returned is meant for push() or for the clip of run().
    int32_t clip(float x, float y, float w, float h) {
        const int32_t c = i32[GFX_HDR_CLIP_COUNT]++;
        const float v[4] = {x, y, w, h};
        for (int32_t k = 0; k < 4; ++k) f32[gfx_clip_f32(c) + k] = v[k];
        return c;
    }
    // Pushes and pops are not matched up here, so an unbalanced frame can be built.
    void push(int32_t c) { order(ORDER_CLIP_PUSH, c); }
    void pop() { order(ORDER_CLIP_POP, 0); }
};

// One sprite instance of every field, for the drawing tests.
struct Instance {
    // The handle and the box have no defaults and come first, so a short brace list can stop after
    // h.
    int32_t handle;
    float x, y, w, h;
    float origin_x = 0, origin_y = 0, scale_x = 1, scale_y = 1, rotation = 0;
    float src_x = 0, src_y = 0, src_w = 0, src_h = 0;
    int32_t colour = -1;
};

// Added to the frame's instances; its index.
inline int32_t add_instance(TestFrame& f, const Instance& in) {
    // instance() claims the slot and raises the count; every field it preset is then overwritten
    // from in. The instance still needs a run() that covers the returned index.
    const int32_t k = f.instance();
    f.i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = in.handle;
    f.i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR] = in.colour;
    float* const v = &f.f32[gfx_instance_f32(k)];
    v[GFX_INSTANCE_X] = in.x;
    v[GFX_INSTANCE_Y] = in.y;
    v[GFX_INSTANCE_W] = in.w;
    v[GFX_INSTANCE_H] = in.h;
    v[GFX_INSTANCE_ORIGIN_X] = in.origin_x;
    v[GFX_INSTANCE_ORIGIN_Y] = in.origin_y;
    v[GFX_INSTANCE_SCALE_X] = in.scale_x;
    v[GFX_INSTANCE_SCALE_Y] = in.scale_y;
    v[GFX_INSTANCE_ROTATION] = in.rotation;
    v[GFX_INSTANCE_SRC_X] = in.src_x;
    v[GFX_INSTANCE_SRC_Y] = in.src_y;
    v[GFX_INSTANCE_SRC_W] = in.src_w;
    v[GFX_INSTANCE_SRC_H] = in.src_h;
    return k;
}
