// Shared fixture of the world drawing tests: a bound game state with an
// open command frame, and a decoder that reads the frame back in painter's
// order. The worlds themselves are built with tests/support/world_fixture.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/contract/render_contract.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"
#include "tests/support/world_fixture.h"

namespace draw_test {

// Order-list kinds of the command contract.
constexpr int32_t kLine = ORDER_LINE;
constexpr int32_t kRun = ORDER_SPRITE_RUN;
constexpr int32_t kText = ORDER_TEXT;
constexpr int32_t kRect = ORDER_RECT;

// One command of the frame. Lines: x1, y1, x2, y2, r, g, b, a. Rects: x, y,
// w, h, r, g, b, a. Texts: x, y, r, g, b, a and the text. Runs: the
// instances they draw.
struct SpriteInstance {
    int32_t handle = 0;
    uint32_t colour = 0;
    float f[GFX_INSTANCE_FLOATS] = {};  // x, y, w, h, sx, sy, sw, sh, ox, oy, scale x, scale y, rotation
};

struct Command {
    int32_t kind = 0;
    float f[8] = {};
    std::string text;
    std::vector<SpriteInstance> sprites;
};

inline int32_t header(int32_t word) { return gfx_cmd_i32[word]; }

inline std::vector<Command> frame_commands() {
    std::vector<Command> out;
    const int32_t n = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t entry = gfx_cmd_i32[gfx_order_i32(i)];
        Command c;
        c.kind = entry / GFX_ORDER_KIND_SCALE;
        const int32_t index = entry % GFX_ORDER_KIND_SCALE;
        if (c.kind == kLine) {
            for (int k = 0; k < GFX_POOL_SLOT_FLOATS; ++k) c.f[k] = gfx_cmd_f32[gfx_line_f32(index) + k];
        } else if (c.kind == kRect) {
            for (int k = 0; k < GFX_POOL_SLOT_FLOATS; ++k) c.f[k] = gfx_cmd_f32[gfx_rect_f32(index) + k];
        } else if (c.kind == kText) {
            for (int k = 0; k < GFX_TEXT_FLOATS; ++k) c.f[k] = gfx_cmd_f32[gfx_text_f32(index) + k];
            const int32_t offset = gfx_cmd_i32[gfx_text_i32(index) + GFX_TEXT_OFFSET];
            const int32_t length = gfx_cmd_i32[gfx_text_i32(index) + GFX_TEXT_LENGTH];
            if (offset >= 0) c.text.assign(reinterpret_cast<const char*>(&gfx_cmd_u8[offset]), length);
        } else if (c.kind == kRun) {
            const int32_t start = gfx_cmd_i32[gfx_run_i32(index) + GFX_RUN_FIRST];
            const int32_t count = gfx_cmd_i32[gfx_run_i32(index) + GFX_RUN_COUNT];
            for (int32_t s = start; s < start + count; ++s) {
                SpriteInstance si;
                si.handle = gfx_cmd_i32[gfx_instance_i32(s) + GFX_INSTANCE_HANDLE];
                si.colour = static_cast<uint32_t>(gfx_cmd_i32[gfx_instance_i32(s) + GFX_INSTANCE_COLOUR]);
                for (int k = 0; k < GFX_INSTANCE_FLOATS; ++k) si.f[k] = gfx_cmd_f32[gfx_instance_f32(s) + k];
                c.sprites.push_back(si);
            }
        }
        out.push_back(c);
    }
    return out;
}

// The kinds of the frame's commands as letters (L line, R rect, T text,
// S sprite run), so a painter's order reads as one string.
inline std::string kinds(const std::vector<Command>& cmds) {
    std::string s;
    for (const Command& c : cmds) s += c.kind == kLine ? 'L' : c.kind == kRect ? 'R' : c.kind == kText ? 'T' : 'S';
    return s;
}

inline std::vector<Command> only(const std::vector<Command>& cmds, int32_t kind) {
    std::vector<Command> out;
    for (const Command& c : cmds) {
        if (c.kind == kind) out.push_back(c);
    }
    return out;
}

inline std::vector<std::string> texts(const std::vector<Command>& cmds) {
    std::vector<std::string> out;
    for (const Command& c : cmds) {
        if (c.kind == kText) out.push_back(c.text);
    }
    return out;
}

// Expects the floats of a command to be exactly these values.
inline void expect_floats(const Command& c, std::initializer_list<float> want) {
    int k = 0;
    for (const float w : want) {
        EXPECT_EQ(bits(c.f[k]), bits(w)) << "float " << k << ": got " << c.f[k] << ", want " << w;
        ++k;
    }
}

// Expects the destination box (x, y, w, h) of a sprite instance.
inline void expect_box(const SpriteInstance& s, float x, float y, float w, float h) {
    EXPECT_EQ(bits(s.f[0]), bits(x)) << "x " << s.f[0];
    EXPECT_EQ(bits(s.f[1]), bits(y)) << "y " << s.f[1];
    EXPECT_EQ(bits(s.f[2]), bits(w)) << "w " << s.f[2];
    EXPECT_EQ(bits(s.f[3]), bits(h)) << "h " << s.f[3];
}

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_reset();
        state_globals_reset();
        guest_entry_table().bind();
        gfx_frame_begin();
    }
    void TearDown() override { registry_reset(); }

    // A fresh frame with the world left as it is.
    static void restart_frame() {
        gfx_frame_end(0);
        gfx_frame_begin();
    }
};

}  // namespace draw_test
