// libFuzzer target: arbitrary command buffers through validation, the trace
// and the whole submission (drawing included) on SDL's software renderer.
// Never a crash, a hang or a sanitizer report, whatever the buffers hold.
//
// The input is read as a recipe rather than copied raw, because a raw copy
// almost never gets past the magic word: a few header choices, then records
// filled from the input (floats by their bit patterns, so NaN, infinities and
// huge values all come up), then any number of raw word patches anywhere in
// the three buffers.
#include <SDL3/SDL_log.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/frame/frame_submit.h"
#include "gfx/contract/frame_validate.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"

namespace {

int32_t g_i32[GFX_CMD_I32_WORDS];
float g_f32[GFX_CMD_F32_FLOATS];
uint8_t g_u8[GFX_CMD_U8_BYTES];

// Reading past the end yields zero instead of failing, so a short input still builds a whole
// frame: the counts it never reached come out as 0. Only the patch loop asks more().
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // The first byte is the lowest, whatever the host's byte order: 01 02 00 00 gives 0x0201, or
    // 513.
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t(byte()) << (8 * i);
        return w;
    }
    float f32() {
        const uint32_t w = word();
        float f;
        memcpy(&f, &w, sizeof f);
        return f;
    }
    // Mostly small finite values, sometimes any bit pattern.
    float coordinate() {
        // One value of this byte in eight takes the raw bit pattern. The rest give a signed byte
        // times 4 plus a fraction: 0x81 then 0xFE is -2 * 4 + 129/256, about -7.496. An exhausted
        // input reads 0 here and gives 0.0.
        const uint8_t how = byte();
        if ((how & 7) == 0) return f32();
        return static_cast<float>(static_cast<int8_t>(byte())) * 4.0f + static_cast<float>(how) / 256.0f;
    }
};

// Runs its body once per process. The metrics are filled in by hand to match the 320 by 180
// surface, which must outlive the renderer drawing into it.
void set_up_renderer() {
    static bool done = false;
    if (done) return;
    done = true;
    SDL_SetLogOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    SDL_Surface* const surface = SDL_CreateSurface(320, 180, SDL_PIXELFORMAT_ARGB8888);
    GfxState* const g = gfx_state();
    g->renderer = SDL_CreateSoftwareRenderer(surface);
    g->presentation.logical_width = 320;
    g->presentation.logical_height = 180;
    g->metrics.logical_width = 320;
    g->metrics.logical_height = 180;
    g->metrics.native_width = 320;
    g->metrics.native_height = 180;
    g->metrics.drawable_width = 320;
    g->metrics.drawable_height = 180;
    g->restore_state = RESTORE_READY;
    g->surface_generation = 1;
    g->renderer_generation = 1;
}

// Bytes are taken in a fixed order, so what a byte means depends on the counts read before it.
// Clearing first keeps records of the previous input out of this frame.
void build_frame(Input& in) {
    memset(g_i32, 0, sizeof g_i32);
    memset(g_f32, 0, sizeof g_f32);
    const uint8_t head = in.byte();
    g_i32[GFX_HDR_MAGIC] = GFX_CONTRACT_MAGIC;
    g_i32[GFX_HDR_VERSION] = (head & 1) ? GFX_CONTRACT_VERSION : GFX_CONTRACT_VERSION_PREVIOUS;
    // Bit 0 picked the version; bits 1 and 2 are the flags, so a head of 5 means the current
    // version with flags 2.
    g_i32[GFX_HDR_FLAGS] = (head >> 1) & 3;
    for (int32_t i = 0; i < GFX_CLEAR_FLOATS; ++i) g_f32[i] = in.coordinate();

    const int32_t lines = in.byte() % 48;
    const int32_t rects = in.byte() % 48;
    const int32_t instances = in.byte() % 16;
    const int32_t runs = in.byte() % 8;
    const int32_t texts = in.byte() % 8;
    const int32_t clips = in.byte() % 8;
    const int32_t text_bytes = in.byte();
    g_i32[GFX_HDR_LINE_COUNT] = lines;
    g_i32[GFX_HDR_RECT_COUNT] = rects;
    g_i32[GFX_HDR_INSTANCE_COUNT] = instances;
    g_i32[GFX_HDR_RUN_COUNT] = runs;
    g_i32[GFX_HDR_TEXT_COUNT] = texts;
    g_i32[GFX_HDR_CLIP_COUNT] = clips;
    g_i32[GFX_HDR_TEXT_BYTES] = text_bytes;
    for (int32_t i = 0; i < lines; ++i) {
        for (int32_t k = 0; k < GFX_POOL_SLOT_FLOATS; ++k) g_f32[gfx_line_f32(i) + k] = in.coordinate();
    }
    for (int32_t j = 0; j < rects; ++j) {
        for (int32_t k = 0; k < GFX_POOL_SLOT_FLOATS; ++k) g_f32[gfx_rect_f32(j) + k] = in.coordinate();
    }
    for (int32_t k = 0; k < instances; ++k) {
        g_i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = 1 + in.byte();
        g_i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR] = static_cast<int32_t>(in.word());
        // Every float starts at 1, then only the position and rotation below take input, so the
        // other fields stay plain unless a patch hits them.
        for (int32_t f = 0; f < GFX_INSTANCE_FLOATS; ++f) g_f32[gfx_instance_f32(k) + f] = 1.0f;
        g_f32[gfx_instance_f32(k) + GFX_INSTANCE_X] = in.coordinate();
        g_f32[gfx_instance_f32(k) + GFX_INSTANCE_ROTATION] = in.coordinate();
    }
    for (int32_t r = 0; r < runs; ++r) {
        // Runs stay inside the instances: with 10 of them and a first of 7, the count is 1 to 3.
        // With none, the guards avoid a modulo by zero and the run still claims one instance.
        const int32_t first = instances > 0 ? in.byte() % instances : 0;
        g_i32[gfx_run_i32(r) + GFX_RUN_FIRST] = first;
        g_i32[gfx_run_i32(r) + GFX_RUN_COUNT] = instances > first ? 1 + in.byte() % (instances - first) : 1;
        // Gives -1 to clips - 1; the added one also keeps the divisor above zero when there are no
        // clips.
        g_i32[gfx_run_i32(r) + GFX_RUN_CLIP] = static_cast<int32_t>(in.byte() % (clips + 1)) - 1;
    }
    for (int32_t t = 0; t < texts; ++t) {
        const uint8_t kind = in.byte();
        g_i32[gfx_text_i32(t) + GFX_TEXT_FONT] = kind & 3;
        // Bit 2 selects a negative offset, -1 to -256, with zero length. Otherwise the offset
        // stays within text_bytes but the length may run past it: 250 plus 15 against 255.
        g_i32[gfx_text_i32(t) + GFX_TEXT_OFFSET] = (kind & 4) ? -static_cast<int32_t>(1 + in.byte()) : in.byte() % (text_bytes + 1);
        g_i32[gfx_text_i32(t) + GFX_TEXT_LENGTH] = (kind & 4) ? 0 : in.byte() % 16;
    }
    for (int32_t c = 0; c < clips; ++c) {
        for (int32_t k = 0; k < GFX_CLIP_FLOATS; ++k) g_f32[gfx_clip_f32(c) + k] = in.coordinate();
    }
    const int32_t order = in.byte() % 96;
    g_i32[GFX_HDR_ORDER_COUNT] = order;
    // Indexed by order kind, 1 to 6, so slot 0 is never read. With 3 rects, a byte of 45 gives
    // kind 4 and index 5 % 3 = 2.
    const int32_t limits[7] = {1, lines, runs, texts, rects, clips, 1};
    for (int32_t n = 0; n < order; ++n) {
        const uint8_t b = in.byte();
        const int32_t kind = 1 + b % 6;
        // A kind with no records still gets index 0, so an order entry can name a record the
        // header does not count.
        const int32_t limit = limits[kind] > 0 ? limits[kind] : 1;
        g_i32[gfx_order_i32(n)] = gfx_order_entry(kind, kind == ORDER_CLIP_POP ? 0 : (b >> 3) % limit);
    }
    // Raw patches: region, element, value.
    while (in.more()) {
        // A patch takes eight bytes, with zeros filling a short tail, so the loop always ends. The
        // modulo keeps each write inside its buffer, and region 0 aims at the header alone, which
        // patches across the whole word buffer would seldom hit.
        const uint8_t region = in.byte();
        const uint32_t index = in.byte() | uint32_t(in.byte()) << 8 | uint32_t(in.byte()) << 16;
        const uint32_t value = in.word();
        switch (region % 4) {
            case 0: g_i32[index % GFX_HEADER_WORDS] = static_cast<int32_t>(value); break;
            case 1: g_i32[index % GFX_CMD_I32_WORDS] = static_cast<int32_t>(value); break;
            case 2: memcpy(&g_f32[index % GFX_CMD_F32_FLOATS], &value, sizeof value); break;
            default: g_u8[index % GFX_CMD_U8_BYTES] = static_cast<uint8_t>(value); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_renderer();
    Input in{data, size};
    build_frame(in);
    const int32_t code = gfx_validate_frame(g_i32, g_f32);
    const uint32_t trace = gfx_trace_frame(g_i32, g_f32, g_u8);
    // Traps only when a refused frame has a nonzero trace; a valid frame whose trace is 0 passes.
    if ((code == 0) != (trace != 0) && trace != 0) __builtin_trap();  // an invalid frame has no trace
    // Either buffer may be missing.
    if (size > 0 && data[0] == 0xFF) {
        gfx_submit_frame(nullptr, g_f32, g_u8);
        gfx_submit_frame(g_i32, nullptr, nullptr);
    }
    // Submitted whatever validation returned, so refused frames go through this call too. The byte
    // tested also feeds the first clear value.
    gfx_submit_frame(g_i32, g_f32, (size > 1 && data[1] == 0xFF) ? nullptr : g_u8);
    return 0;
}
