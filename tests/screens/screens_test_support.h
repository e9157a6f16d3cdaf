// Shared pieces of the screen tests: a bound game with a throw-away
// preference folder, fake fonts and sprites behind the host services,
// scripted host frames, and a reader that turns one drawn frame back into
// its commands in painter's order.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gfx/contract/render_contract.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/entry_table.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/guest_services.h"
#include "host/registry.h"
#include "../host/temp_pref_folder.h"

// Kept in a namespace of their own: other test helpers of the same names
// live in the same binary.
namespace screens_test {

inline uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

// ---- Fake resources ---------------------------------------------------------
// Fonts: handle = size (so a test can tell which font drew a text), unless
// the size is in `missing_font_sizes`; a text is 10 px per byte wide in a
// live font. Sprites: a handle per path (its index in `sprite_paths` + 1),
// unless the path is in `missing_sprites`. Labels: handle 1, 40 x 20.
struct FakeResources {
    static inline std::set<int32_t> missing_font_sizes;
    static inline std::set<std::string> missing_sprites;
    static inline bool all_fonts_missing = false;
    static inline bool all_sprites_missing = false;
    static inline std::vector<std::string> sprite_paths;  // every load, in order
    static inline std::vector<std::pair<int32_t, int32_t>> sprite_sizes;
    static inline std::vector<std::string> labels;        // every baked label text

    static void reset() {
        missing_font_sizes.clear();
        missing_sprites.clear();
        all_fonts_missing = false;
        all_sprites_missing = false;
        sprite_paths.clear();
        sprite_sizes.clear();
        labels.clear();
    }
    static int32_t load_sprite(const char* path, int32_t w, int32_t h) {
        sprite_paths.push_back(path);
        sprite_sizes.emplace_back(w, h);
        if (all_sprites_missing || missing_sprites.count(path) != 0) return 0;
        return static_cast<int32_t>(sprite_paths.size());
    }
    static void release_sprite(int32_t) {}
    static int32_t load_font(const char*, int32_t size) {
        if (all_fonts_missing || missing_font_sizes.count(size) != 0) return 0;
        return size;
    }
    static float text_width(int32_t font, const char* text) {
        if (font <= 0) return 0.0f;
        return 10.0f * static_cast<float>(std::string(text).size());
    }
    static int32_t cache_text(int32_t, const char* text) {
        labels.push_back(text);
        return 1;
    }
    static float cached_width(int32_t) { return 40.0f; }
    static float cached_height(int32_t) { return 20.0f; }
    static GuestResourceOps ops() {
        return GuestResourceOps{load_sprite, release_sprite, load_font, text_width,
                                cache_text, cached_width, cached_height};
    }
};

// ---- Host frames --------------------------------------------------------------
// The lanes a live frame would carry: a ready 1600 by 720 display, pointer 0
// and the four keys the game reads. Each call of `write` fills host_i32 and
// host_f32 for one tick.
struct HostFrameScript {
    int32_t pointer_count = 1;
    float x = 800.0f, y = 400.0f;
    float dx = 0.0f, dy = 0.0f;
    bool down = false, went_down = false, went_up = false;
    std::set<int32_t> keys;
    bool quit = false;
    bool display_ready = true;

    void write() const {
        for (int32_t i = 0; i < host_lane::kI32Lanes; ++i) host_i32[i] = 0;
        for (int32_t i = 0; i < host_lane::kF32Lanes; ++i) host_f32[i] = 0.0f;
        host_i32[host_lane::kTickHz] = 60;
        host_i32[host_lane::kScreenWidthPx] = display_ready ? 1600 : 0;
        host_i32[host_lane::kScreenHeightPx] = display_ready ? 720 : 0;
        host_i32[host_lane::kQuitRequested] = quit ? 1 : 0;
        host_i32[host_lane::kPointerCount] = pointer_count;
        host_i32[host_lane::pointer_i32(0, host_lane::kPointerIsDown)] = down ? 1 : 0;
        host_i32[host_lane::pointer_i32(0, host_lane::kPointerWentDown)] = went_down ? 1 : 0;
        host_i32[host_lane::pointer_i32(0, host_lane::kPointerWentUp)] = went_up ? 1 : 0;
        host_f32[host_lane::pointer_f32(0, host_lane::kPointerXLogical)] = x;
        host_f32[host_lane::pointer_f32(0, host_lane::kPointerYLogical)] = y;
        host_f32[host_lane::pointer_f32(0, host_lane::kPointerDxLogical)] = dx;
        host_f32[host_lane::pointer_f32(0, host_lane::kPointerDyLogical)] = dy;
        host_f32[host_lane::kLogicalWidth] = 1600.0f;
        host_f32[host_lane::kLogicalHeight] = 720.0f;
        for (int32_t k : keys) host_i32[host_lane::kKeysFirst + k] = 1;
    }
};

// ---- Drawn frames -------------------------------------------------------------

struct DrawnCommand {
    int32_t kind = 0;      // ORDER_LINE, ORDER_RECT, ORDER_TEXT, ORDER_SPRITE_RUN
    float f[8] = {};       // line x1 y1 x2 y2 r g b a; rect x y w h r g b a; text x y r g b a
    int32_t font = 0;      // texts
    std::string text;      // texts (empty for a label)
    int32_t label = 0;     // labels: the cached text handle
    int32_t sprite = 0;    // runs: the first instance's handle
    int32_t instances = 0; // runs: the instance count
};

// The frame in the command buffers, command by command in order.
inline std::vector<DrawnCommand> read_frame() {
    std::vector<DrawnCommand> out;
    const int32_t n = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    for (int32_t e = 0; e < n; ++e) {
        const int32_t entry = gfx_cmd_i32[gfx_order_i32(e)];
        DrawnCommand c;
        c.kind = entry / GFX_ORDER_KIND_SCALE;
        const int32_t index = entry % GFX_ORDER_KIND_SCALE;
        if (c.kind == ORDER_LINE) {
            for (int32_t k = 0; k < 8; ++k) c.f[k] = gfx_cmd_f32[gfx_line_f32(index) + k];
        } else if (c.kind == ORDER_RECT) {
            for (int32_t k = 0; k < 8; ++k) c.f[k] = gfx_cmd_f32[gfx_rect_f32(index) + k];
        } else if (c.kind == ORDER_TEXT) {
            c.font = gfx_cmd_i32[gfx_text_i32(index) + GFX_TEXT_FONT];
            const int32_t offset = gfx_cmd_i32[gfx_text_i32(index) + GFX_TEXT_OFFSET];
            const int32_t length = gfx_cmd_i32[gfx_text_i32(index) + GFX_TEXT_LENGTH];
            if (offset >= 0) {
                for (int32_t b = 0; b < length; ++b) c.text.push_back(static_cast<char>(gfx_cmd_u8[offset + b]));
            } else {
                c.label = -offset;
            }
            for (int32_t k = 0; k < 6; ++k) c.f[k] = gfx_cmd_f32[gfx_text_f32(index) + k];
        } else if (c.kind == ORDER_SPRITE_RUN) {
            const int32_t first = gfx_cmd_i32[gfx_run_i32(index) + GFX_RUN_FIRST];
            c.instances = gfx_cmd_i32[gfx_run_i32(index) + GFX_RUN_COUNT];
            c.sprite = gfx_cmd_i32[gfx_instance_i32(first) + GFX_INSTANCE_HANDLE];
            for (int32_t k = 0; k < 4; ++k) c.f[k] = gfx_cmd_f32[gfx_instance_f32(first) + k];
        }
        out.push_back(c);
    }
    return out;
}

// Draws with `draw` into a fresh frame and reads it back.
template <typename Draw>
std::vector<DrawnCommand> capture(Draw draw) {
    gfx_frame_begin();
    draw();
    EXPECT_EQ(gfx_frame_end(0), 0);
    return read_frame();
}

inline const DrawnCommand* find_text(const std::vector<DrawnCommand>& frame, const std::string& text) {
    for (const DrawnCommand& c : frame) {
        if (c.kind == ORDER_TEXT && c.text == text) return &c;
    }
    return nullptr;
}

// Every command's floats equal (as bits) to the expected ones.
inline void expect_floats(const DrawnCommand& c, int32_t kind, std::vector<float> expected,
                          const std::string& what) {
    EXPECT_EQ(c.kind, kind) << what;
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(bits(c.f[k]), bits(expected[k])) << what << " float " << k << ": " << c.f[k] << " vs " << expected[k];
    }
}

// ---- The bound game -------------------------------------------------------------

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_reset();
        state_globals_reset();
        FakeResources::reset();
        const GuestResourceOps ops = FakeResources::ops();
        guest_set_resource_ops(&ops);
        entries_.bind();
    }
    void TearDown() override {
        guest_set_resource_ops(nullptr);
        registry_reset();
    }

    int32_t main_entry() { return entries_.main(); }
    // One host frame: the scripted lanes, the tick, then the render.
    int32_t frame(const HostFrameScript& script) {
        script.write();
        const int32_t tick = entries_.tick();
        if (tick != 0) return tick;
        return entries_.render();
    }
    // Ticks (and renders) until loading is over.
    void finish_loading(HostFrameScript script = {}) {
        script.pointer_count = 0;
        for (int32_t i = 0; i < 21; ++i) frame(script);
    }
    // A second start of the game over the same preference folder.
    void relaunch() {
        registry_reset();
        state_globals_reset();
        entries_.bind();
        ASSERT_EQ(main_entry(), 0);
    }
    void relaunch_to_menu() {
        relaunch();
        finish_loading();
    }
    // A press and release of pointer 0 at (x, y) over two frames.
    void click(float x, float y) {
        HostFrameScript s;
        s.x = x, s.y = y, s.down = true, s.went_down = true;
        frame(s);
        s.down = false, s.went_down = false, s.went_up = true;
        frame(s);
    }
    // A key pressed in one frame and released in the next.
    void tap(int32_t scancode) {
        HostFrameScript s;
        s.pointer_count = 0;
        s.keys = {scancode};
        frame(s);
        s.keys.clear();
        frame(s);
    }

    TempPrefFolder prefs_;
    EntryTable entries_ = guest_entry_table();
};

}  // namespace screens_test
