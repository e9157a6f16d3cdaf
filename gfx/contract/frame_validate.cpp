// Frame validation and the contract trace.
//
// The checks run in a fixed order (header, counts, sprite runs, sprite
// instances, text spans, order list) and the first failure decides, so a
// frame with several faults always reports the same one.
#include "gfx/contract/frame_validate.h"

#include <bit>
#include <cmath>

#include "gfx/contract/render_contract.h"

namespace {

int32_t clamp_count(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Runs before counts_excessive, whose subtraction from the pool size relies on the line count not
// being negative.
bool counts_negative(const int32_t* h) {
    const int32_t words[] = {GFX_HDR_LINE_COUNT, GFX_HDR_INSTANCE_COUNT, GFX_HDR_TEXT_COUNT,
                             GFX_HDR_TEXT_BYTES,  GFX_HDR_RECT_COUNT,     GFX_HDR_ORDER_COUNT,
                             GFX_HDR_CLIP_COUNT,  GFX_HDR_RUN_COUNT};
    for (const int32_t w : words) {
        if (h[w] < 0) return true;
    }
    return false;
}

// Lines and rectangles share one pool. The line limit is tested first, so the remainder is never
// negative: 9990 lines leave room for 10 rectangles.
bool counts_excessive(const int32_t* h) {
    const int32_t lines = h[GFX_HDR_LINE_COUNT];
    return lines > GFX_MAX_LINES || h[GFX_HDR_RECT_COUNT] > GFX_MAX_POOL_SLOTS - lines ||
           h[GFX_HDR_INSTANCE_COUNT] > GFX_MAX_INSTANCES || h[GFX_HDR_TEXT_COUNT] > GFX_MAX_TEXTS ||
           h[GFX_HDR_TEXT_BYTES] > GFX_MAX_TEXT_BYTES || h[GFX_HDR_CLIP_COUNT] > GFX_MAX_CLIPS ||
           h[GFX_HDR_RUN_COUNT] > GFX_MAX_RUNS || h[GFX_HDR_ORDER_COUNT] > GFX_MAX_ORDER;
}

// Comparing count with instances - first avoids the overflow that first + count could have. With
// 10 instances and first = 8, a count of 2 passes and 3 fails. An empty run is refused, and so is
// a non-zero value in any reserved word.
bool run_valid(const int32_t* run, int32_t instances, int32_t clips) {
    const int32_t first = run[GFX_RUN_FIRST];
    const int32_t count = run[GFX_RUN_COUNT];
    const int32_t clip = run[GFX_RUN_CLIP];
    if (first < 0 || count <= 0 || first > instances || count > instances - first) return false;
    if (clip != -1 && (clip < 0 || clip >= clips)) return false;
    return run[GFX_RUN_MATERIAL] == 0 && run[GFX_RUN_BLEND] == 0 && run[GFX_RUN_FILTER] == 0 &&
           run[GFX_RUN_PASS] == 0 && run[GFX_RUN_FLAGS] == 0;
}

// The finite check must cover the floats before the comparisons, because a NaN scale would pass
// the != 0 tests and an infinite width would pass > 0.
bool instance_valid(const int32_t* words, const float* f) {
    if (words[GFX_INSTANCE_HANDLE] == 0 || words[GFX_INSTANCE_RESERVED] != 0) return false;
    for (int32_t i = 0; i < GFX_INSTANCE_FLOATS; ++i) {
        if (!std::isfinite(f[i])) return false;
    }
    const float sw = f[GFX_INSTANCE_SRC_W];
    const float sh = f[GFX_INSTANCE_SRC_H];
    // The source width and height must be both zero or both positive; one zero alone is refused.
    // Scales may be negative but not zero.
    return f[GFX_INSTANCE_W] > 0.0f && f[GFX_INSTANCE_H] > 0.0f && f[GFX_INSTANCE_SRC_X] >= 0.0f &&
           f[GFX_INSTANCE_SRC_Y] >= 0.0f && sw >= 0.0f && sh >= 0.0f &&
           (sw == 0.0f) == (sh == 0.0f) && f[GFX_INSTANCE_SCALE_X] != 0.0f &&
           f[GFX_INSTANCE_SCALE_Y] != 0.0f;
}

// With 10 text bytes, a span at offset 4 may be 5 long, leaving byte 9 for the terminator; a
// length of 6 fails. A negative offset names a cached text and must have length 0.
bool text_valid(const int32_t* words, int32_t text_bytes) {
    const int32_t offset = words[GFX_TEXT_OFFSET];
    const int32_t length = words[GFX_TEXT_LENGTH];
    if (offset >= 0) {
        // The span must leave room for the NUL the writer puts after it.
        return length >= 0 && offset < text_bytes && length < text_bytes - offset;
    }
    // A cached handle is read by negating the offset, and INT32_MIN has no positive counterpart in
    // 32 bits.
    return offset != INT32_MIN && length == 0;
}

// Walks the order list once, checking each index against its own count and tracking clip depth. It
// needs counts that have already passed, since they bound both the walk and the comparisons.
int32_t check_order(const int32_t* cmd_i32) {
    const int32_t* const h = cmd_i32;
    const int32_t n = h[GFX_HDR_ORDER_COUNT];
    int32_t depth = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = cmd_i32[gfx_order_i32(i)];
        // Division truncates toward zero, so -1 would split into kind 0 and index -1. Refusing
        // negatives here means only the upper bound of the index needs testing below.
        if (e < 0) return CONTRACT_INVALID_ORDER_REFERENCE;
        // For example, 32773 = 2 * 16384 + 5, which is sprite run 5.
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        switch (kind) {
            case ORDER_LINE:
                if (index >= h[GFX_HDR_LINE_COUNT]) return CONTRACT_INVALID_ORDER_REFERENCE;
                break;
            case ORDER_SPRITE_RUN:
                if (index >= h[GFX_HDR_RUN_COUNT]) return CONTRACT_INVALID_ORDER_REFERENCE;
                break;
            case ORDER_TEXT:
                if (index >= h[GFX_HDR_TEXT_COUNT]) return CONTRACT_INVALID_ORDER_REFERENCE;
                break;
            case ORDER_RECT:
                if (index >= h[GFX_HDR_RECT_COUNT]) return CONTRACT_INVALID_ORDER_REFERENCE;
                break;
            case ORDER_CLIP_PUSH:
                if (index >= h[GFX_HDR_CLIP_COUNT]) return CONTRACT_INVALID_ORDER_REFERENCE;
                depth += 1;
                // A push that goes too deep is reported as a bad reference; the clip stack code is
                // kept for pushes and pops that do not pair up.
                if (depth > GFX_MAX_CLIP_DEPTH) return CONTRACT_INVALID_ORDER_REFERENCE;
                break;
            case ORDER_CLIP_POP:
                if (index != 0) return CONTRACT_INVALID_ORDER_REFERENCE;
                // A pop with nothing pushed.
                if (depth == 0) return CONTRACT_INVALID_CLIP_STACK;
                depth -= 1;
                break;
            default:
                return CONTRACT_INVALID_ORDER_REFERENCE;
        }
    }
    // A push still open at the end of the list also makes the frame invalid.
    return depth != 0 ? CONTRACT_INVALID_CLIP_STACK : CONTRACT_VALID;
}

// ---- Trace ------------------------------------------------------------------

struct Trace {
    // The running digest. Every step mixes into the previous value, so the order of the elements
    // counts as well as their contents.
    uint32_t h = 0xCCF7ED9Du;
    // Tags use a different multiplier from data bytes, so a tag is not mixed like a byte of the
    // same value.
    void tag(uint32_t t) { h = (h ^ t) * 0x502C3F11u; }
    void byte(uint8_t b) { h = (h ^ b) * 16777619u; }
    void word(uint32_t w) {
        // Takes the low byte first by shifting, so the digest does not depend on host byte order:
        // 0x01020304 is mixed as 04, 03, 02, 01.
        for (int32_t i = 0; i < 4; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
    }
    void words(const int32_t* w, int32_t n) {
        for (int32_t i = 0; i < n; ++i) word(static_cast<uint32_t>(w[i]));
    }
    void floats(const float* f, int32_t n) {
        // Mixes the bit pattern, not the numeric value, so 0.0f and -0.0f give different digests.
        for (int32_t i = 0; i < n; ++i) word(std::bit_cast<uint32_t>(f[i]));
    }
};

// Marks what kind of element follows, so a line and a rectangle with the same eight floats are
// told apart. Changing a value changes the digest of frames that use it.
enum TraceTag : uint32_t {
    TAG_CLEAR = 1,
    TAG_LINE = 2,
    TAG_INSTANCE = 3,
    TAG_CACHED_TEXT = 4,
    TAG_TEXT = 5,
    TAG_COMPLETE = 6,
    TAG_RECT = 7,
    TAG_CLIP_PUSH = 8,
    TAG_CLIP_POP = 9,
    TAG_RUN = 10,
};

// Borrows the three buffers and carries the digest through the walk. Apart from the byte check in
// text, its methods do not test their indices, so the caller must keep them below the counts in n.
struct TraceFrame {
    const int32_t* i32;
    const float* f32;
    const uint8_t* u8;
    GfxFrameCounts n;
    Trace t;

    void line(int32_t i) {
        t.tag(TAG_LINE);
        t.floats(&f32[gfx_line_f32(i)], GFX_POOL_SLOT_FLOATS);
    }
    void rect(int32_t j) {
        t.tag(TAG_RECT);
        t.floats(&f32[gfx_rect_f32(j)], GFX_POOL_SLOT_FLOATS);
    }
    // Mixes the run's own words and then each instance it covers. An instance shared by two runs
    // is mixed twice, and one that no run covers does not affect the digest.
    void run(int32_t r) {
        const int32_t* const words = &i32[gfx_run_i32(r)];
        t.tag(TAG_RUN);
        t.words(words, GFX_RUN_WORDS);
        // Validation has already held first + count to the instance count, so the loop bound
        // cannot overflow.
        const int32_t first = words[GFX_RUN_FIRST];
        const int32_t count = words[GFX_RUN_COUNT];
        for (int32_t k = first; k < first + count; ++k) {
            t.tag(TAG_INSTANCE);
            t.words(&i32[gfx_instance_i32(k)], GFX_INSTANCE_WORDS);
            t.floats(&f32[gfx_instance_f32(k)], GFX_INSTANCE_FLOATS);
        }
    }
    // The entry's words and floats are mixed even when its characters are not, as for a cached
    // text or a null byte buffer.
    void text(int32_t e) {
        const int32_t* const words = &i32[gfx_text_i32(e)];
        const int32_t offset = words[GFX_TEXT_OFFSET];
        const int32_t length = words[GFX_TEXT_LENGTH];
        t.tag(offset < 0 ? TAG_CACHED_TEXT : TAG_TEXT);
        t.words(words, GFX_TEXT_WORDS);
        t.floats(&f32[gfx_text_f32(e)], GFX_TEXT_FLOATS);
        if (u8 != nullptr && length > 0 && offset >= 0 && offset < n.text_bytes &&
            length < n.text_bytes - offset) {
            // The terminator after the span is not mixed.
            for (int32_t b = 0; b < length; ++b) t.byte(u8[offset + b]);
        }
    }
    void clip_push(int32_t c) {
        t.tag(TAG_CLIP_PUSH);
        t.floats(&f32[gfx_clip_f32(c)], GFX_CLIP_FLOATS);
    }
};

}  // namespace

// Each stage depends on the ones before it. The version fixes the layout, the count limits keep
// every element position inside its buffer, and only then are runs, instances, texts and order
// entries read.
int32_t gfx_validate_frame(const int32_t* cmd_i32, const float* cmd_f32) {
    if (cmd_i32 == nullptr) return CONTRACT_MISSING_I32_BUFFER;
    if (cmd_f32 == nullptr) return CONTRACT_MISSING_F32_BUFFER;
    const int32_t* const h = cmd_i32;
    if (h[GFX_HDR_MAGIC] != GFX_CONTRACT_MAGIC) return CONTRACT_INVALID_MAGIC;
    // The previous version passes too and goes through the same checks as the current one.
    if (h[GFX_HDR_VERSION] != GFX_CONTRACT_VERSION && h[GFX_HDR_VERSION] != GFX_CONTRACT_VERSION_PREVIOUS) {
        return CONTRACT_UNSUPPORTED_VERSION;
    }
    if (counts_negative(h)) return CONTRACT_NEGATIVE_COUNT;
    if (counts_excessive(h)) return CONTRACT_EXCESSIVE_COUNT;

    const int32_t instances = h[GFX_HDR_INSTANCE_COUNT];
    for (int32_t r = 0; r < h[GFX_HDR_RUN_COUNT]; ++r) {
        // A run is checked only against the counts, so the instances it names can be examined
        // afterwards in a single pass.
        if (!run_valid(&cmd_i32[gfx_run_i32(r)], instances, h[GFX_HDR_CLIP_COUNT])) {
            return CONTRACT_INVALID_SPRITE_RUN;
        }
    }
    // Every instance below the count, covered by a run or not: the drawer
    // never needs to know which ones it may meet.
    for (int32_t k = 0; k < instances; ++k) {
        if (!instance_valid(&cmd_i32[gfx_instance_i32(k)], &cmd_f32[gfx_instance_f32(k)])) {
            return CONTRACT_INVALID_SPRITE_INSTANCE;
        }
    }
    for (int32_t t = 0; t < h[GFX_HDR_TEXT_COUNT]; ++t) {
        if (!text_valid(&cmd_i32[gfx_text_i32(t)], h[GFX_HDR_TEXT_BYTES])) {
            return CONTRACT_INVALID_TEXT_SPAN;
        }
    }
    // Comes last because an order entry only refers to elements, and those have been checked by
    // now.
    return check_order(cmd_i32);
}

// CONTRACT_VALID has no case of its own and so also gets the default text; callers should ask only
// about failures.
const char* gfx_contract_failure_name(int32_t code) {
    switch (code) {
        case CONTRACT_MISSING_I32_BUFFER: return "missing_i32_buffer";
        case CONTRACT_MISSING_F32_BUFFER: return "missing_f32_buffer";
        case CONTRACT_INVALID_MAGIC: return "invalid_magic";
        case CONTRACT_UNSUPPORTED_VERSION: return "unsupported_version";
        case CONTRACT_NEGATIVE_COUNT: return "negative_count";
        case CONTRACT_EXCESSIVE_COUNT: return "excessive_count";
        case CONTRACT_INVALID_TEXT_SPAN: return "invalid_text_span";
        case CONTRACT_INVALID_ORDER_REFERENCE: return "invalid_order_reference";
        case CONTRACT_INVALID_CLIP_STACK: return "invalid_clip_stack";
        case CONTRACT_INVALID_SPRITE_RUN: return "invalid_sprite_run";
        case CONTRACT_INVALID_SPRITE_INSTANCE: return "invalid_sprite_instance";
        default: return "unknown_validation_failure";
    }
}

// Groups the codes more coarsely than the name does: the missing buffers, the magic and the
// version share one stage, and both count failures share another.
const char* gfx_contract_failure_stage(int32_t code) {
    switch (code) {
        case CONTRACT_MISSING_I32_BUFFER:
        case CONTRACT_MISSING_F32_BUFFER:
        case CONTRACT_INVALID_MAGIC:
        case CONTRACT_UNSUPPORTED_VERSION: return "command_header";
        case CONTRACT_NEGATIVE_COUNT:
        case CONTRACT_EXCESSIVE_COUNT: return "command_counts";
        case CONTRACT_INVALID_TEXT_SPAN: return "text_span";
        case CONTRACT_INVALID_ORDER_REFERENCE: return "order_reference";
        case CONTRACT_INVALID_CLIP_STACK: return "clip_stack";
        case CONTRACT_INVALID_SPRITE_RUN: return "sprite_run";
        case CONTRACT_INVALID_SPRITE_INSTANCE: return "sprite_instance";
        default: return "none";
    }
}

// Reads the header without validating it, so the pointer must not be null. Negative counts become
// 0 and large ones drop to their limit.
GfxFrameCounts gfx_clamp_frame_counts(const int32_t* h) {
    GfxFrameCounts n;
    n.lines = clamp_count(h[GFX_HDR_LINE_COUNT], GFX_MAX_LINES);
    // Uses the clamped line count, so lines must be set first. With 9000 lines, a request for 3000
    // rectangles becomes 1000.
    n.rects = clamp_count(h[GFX_HDR_RECT_COUNT], GFX_MAX_POOL_SLOTS - n.lines);
    n.instances = clamp_count(h[GFX_HDR_INSTANCE_COUNT], GFX_MAX_INSTANCES);
    n.texts = clamp_count(h[GFX_HDR_TEXT_COUNT], GFX_MAX_TEXTS);
    n.text_bytes = clamp_count(h[GFX_HDR_TEXT_BYTES], GFX_MAX_TEXT_BYTES);
    n.clips = clamp_count(h[GFX_HDR_CLIP_COUNT], GFX_MAX_CLIPS);
    n.order = clamp_count(h[GFX_HDR_ORDER_COUNT], GFX_MAX_ORDER);
    n.runs = clamp_count(h[GFX_HDR_RUN_COUNT], GFX_MAX_RUNS);
    return n;
}

// Validates first, so the walk below can follow the indices stored in the buffers. cmd_u8 may be
// null, which leaves the text characters out of the digest.
uint32_t gfx_trace_frame(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8) {
    if (gfx_validate_frame(cmd_i32, cmd_f32) != CONTRACT_VALID) return 0;
    TraceFrame f{cmd_i32, cmd_f32, cmd_u8, gfx_clamp_frame_counts(cmd_i32), Trace{}};
    const int32_t flags = cmd_i32[GFX_HDR_FLAGS];
    // The clear colour counts only when the frame asks for a clear; otherwise changing it leaves
    // the digest alone.
    if ((flags & GFX_FRAME_CLEAR) != 0) {
        f.t.tag(TAG_CLEAR);
        f.t.floats(&cmd_f32[GFX_F32_CLEAR_BASE], GFX_CLEAR_FLOATS);
    }
    // With no order list, elements follow a fixed sequence by kind: lines, rectangles, runs,
    // texts. Clip rectangles are not mixed here, because pushes and pops exist only as order
    // entries.
    if (f.n.order == 0) {
        for (int32_t i = 0; i < f.n.lines; ++i) f.line(i);
        for (int32_t j = 0; j < f.n.rects; ++j) f.rect(j);
        for (int32_t r = 0; r < f.n.runs; ++r) f.run(r);
        for (int32_t e = 0; e < f.n.texts; ++e) f.text(e);
    } else {
        for (int32_t i = 0; i < f.n.order; ++i) {
            const int32_t e = cmd_i32[gfx_order_i32(i)];
            // A valid frame has no negative entries and its indices are in range, so nothing is
            // skipped here or in the tests below.
            if (e < 0) continue;
            const int32_t kind = e / GFX_ORDER_KIND_SCALE;
            const int32_t index = e % GFX_ORDER_KIND_SCALE;
            if (kind == ORDER_LINE && index < f.n.lines) f.line(index);
            else if (kind == ORDER_RECT && index < f.n.rects) f.rect(index);
            else if (kind == ORDER_SPRITE_RUN && index < f.n.runs) f.run(index);
            else if (kind == ORDER_TEXT && index < f.n.texts) f.text(index);
            else if (kind == ORDER_CLIP_PUSH && index < f.n.clips) f.clip_push(index);
            else if (kind == ORDER_CLIP_POP && index == 0) f.t.tag(TAG_CLIP_POP);
        }
    }
    // Mixed last, so a finished frame and an unfinished one with the same contents are told apart.
    if ((flags & GFX_FRAME_COMPLETE) != 0) f.t.tag(TAG_COMPLETE);
    return f.t.h;
}
