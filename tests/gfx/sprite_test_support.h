// Pictures and a renderer for the sprite tests: one asset root per test
// process (a temporary folder published in KAVRIN_ASSET_ROOT before the
// first resolve fixes it), PNG and SVG files written by the tests, and SDL's
// software renderer over a surface the tests read back.
#pragma once

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/atlas.h"
#include "gfx/device/gfx_state.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/sprites/sprites.h"
#include "tests/gfx/test_frame.h"
#include "tests/support/temp_dir.h"

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// The process's asset root, made on first use and removed at exit.
inline const std::string& test_asset_root() {
    static const std::string root = [] {
        const std::string r = process_temp_dir("woldrun-sprites");
        setenv("KAVRIN_ASSET_ROOT", r.c_str(), 1);
        gfx_init_asset_root();
        return r;
    }();
    return root;
}

// The file of asset path "/assets/<rest>" on disk.
inline std::string asset_file(const std::string& rest) { return test_asset_root() + "/assets/" + rest; }

inline void write_text_file(const std::string& file, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A w x h PNG whose pixel (x, y) is colour(x, y).
inline void write_png(const std::string& file, int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& colour) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    SDL_Surface* const s = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(s, nullptr);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* const row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int32_t x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            row[x * 4 + 0] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
    ASSERT_TRUE(IMG_SavePNG(s, file.c_str())) << SDL_GetError();
    SDL_DestroySurface(s);
}

inline void write_solid_png(const std::string& file, int32_t w, int32_t h, Rgba c) {
    write_png(file, w, h, [c](int32_t, int32_t) { return c; });
}

// An SVG of the given own size filled with one opaque rectangle.
inline std::string solid_svg(int32_t w, int32_t h, const char* fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + fill + "\"/></svg>";
}

// The frame's whole order list drawn by the batch walk, as the drawer walks
// it (only sprite runs and rectangles are drawn).
inline void draw_batches(TestFrame& f) {
    const int32_t order = f.word(GFX_HDR_ORDER_COUNT);
    int32_t i = 0;
    while (i < order) {
        const int32_t next = gfx_draw_batch(f.i32.data(), f.f32.data(), i, order, f.word(GFX_HDR_RECT_COUNT),
                                            f.word(GFX_HDR_RUN_COUNT));
        i = next > i ? next : i + 1;
    }
}

// The drawing state of a w x h picture drawn one logical unit to a pixel,
// ready to draw: sprite raster ratio 1/1, nothing to restore.
inline void ready_to_draw(int32_t w, int32_t h) {
    GfxState* const g = gfx_state();
    g->presentation.logical_width = w;
    g->presentation.logical_height = h;
    g->metrics.logical_width = w;
    g->metrics.logical_height = h;
    g->sprite_raster_ratio = GfxRatio{1, 1};
    g->restore_state = RESTORE_READY;
    g->surface_generation = 1;
    g->renderer_generation = 1;
    g->drawing_allowed = 1;
}

// A hidden window (sprites load only with one) and the software renderer
// over a kW x kH surface (or the size a derived fixture sets in its
// constructor), logical size equal to the surface, sprite raster
// ratio 1/1 unless a test sets another.
class SpriteRendererTest : public ::testing::Test {
protected:
    static constexpr int32_t kW = 96;
    static constexpr int32_t kH = 64;
    int32_t width_ = kW;
    int32_t height_ = kH;
    // The renderer's surface in the window's own pixel format instead of
    // ARGB8888, as the window surface the game draws into is.
    bool surface_like_window_ = false;

    void SetUp() override {
        test_asset_root();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        *gfx_state() = GfxState{};
        GfxState* const g = gfx_state();
        g->window = SDL_CreateWindow("sprites", width_, height_, SDL_WINDOW_HIDDEN);
        ASSERT_NE(g->window, nullptr) << SDL_GetError();
        const SDL_PixelFormat window_format = SDL_GetWindowPixelFormat(g->window);
        surface_ = SDL_CreateSurface(width_, height_,
                                     surface_like_window_ && window_format != SDL_PIXELFORMAT_UNKNOWN
                                         ? window_format
                                         : SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        g->renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(g->renderer, nullptr);
        ready_to_draw(width_, height_);
    }
    void TearDown() override {
        gfx_sprites_release_all();
        gfx_atlas_reset();
        gfx_draw_state_clear();
        GfxState* const g = gfx_state();
        if (g->renderer != nullptr) SDL_DestroyRenderer(g->renderer);
        if (g->window != nullptr) SDL_DestroyWindow(g->window);
        if (surface_ != nullptr) SDL_DestroySurface(surface_);
        *gfx_state() = GfxState{};
        SDL_Quit();
    }

    Rgba at(int32_t x, int32_t y) {
        SDL_FlushRenderer(gfx_state()->renderer);
        Rgba p{};
        SDL_ReadSurfacePixel(surface_, x, y, &p.r, &p.g, &p.b, &p.a);
        return p;
    }
    void clear_black() {
        SDL_Renderer* const r = gfx_state()->renderer;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }

    SDL_Surface* surface_ = nullptr;
};

// Log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        SDL_GetLogOutputFunction(&previous_, &previous_data_);
        SDL_SetLogOutputFunction(
            [](void* data, int, SDL_LogPriority, const char* message) {
                static_cast<std::vector<std::string>*>(data)->push_back(message);
            },
            &lines);
    }
    ~LogCapture() { SDL_SetLogOutputFunction(previous_, previous_data_); }
    int32_t count_starting(const std::string& prefix) const {
        int32_t n = 0;
        for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> lines;

private:
    SDL_LogOutputFunction previous_ = nullptr;
    void* previous_data_ = nullptr;
};
