// Fonts on the dummy video driver's software renderer, loaded from the
// system's DejaVu fonts (the build's setup installs them).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"

inline const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu";
// Relative asset paths: they resolve under the asset root, the folder above.
inline const char* const kSans = "DejaVuSans.ttf";
inline const char* const kSerif = "DejaVuSerif.ttf";

// Writes the font that tests/support/make_hostile_font.py makes with these
// arguments, so the unit tests and the black-box tests share its bytes.
inline bool make_hostile_font(const std::string& out, const char* args) {
    const std::string command = "python3 '" + std::string(WOLDRUN_SOURCE_DIR) +
                                "/tests/support/make_hostile_font.py' '" + out + "' " + args;
    return std::system(command.c_str()) == 0;
}

// The system file of a font named by its relative asset path.
inline std::string dejavu_file(const char* name) {
    std::string path = kDejaVuDir;
    path.append("/").append(name);
    return path;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KAVRIN_ENABLE_TEST_INPUT");
        unsetenv("KAVRIN_TEST_FONT_REBUILD_FAILURES");
        setenv("KAVRIN_ASSET_ROOT", kDejaVuDir, 1);
        testing::internal::CaptureStderr();
        ASSERT_EQ(gfx_init(800, 600, "font test"), 1);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(read_bytes(dejavu_file(kSans)).empty()) << "fonts-dejavu-core is missing";
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
        unsetenv("KAVRIN_ENABLE_TEST_INPUT");
        unsetenv("KAVRIN_TEST_FONT_REBUILD_FAILURES");
    }

    // The drawable fit the next bake reads, for a 1600 by 720 logical view,
    // and every font marked for a rebake as a density change does.
    static void set_fit(float w, float h) {
        DisplayMetrics* m = &gfx_state()->metrics;
        m->logical_width = 1600;
        m->logical_height = 720;
        m->drawable_fit = GfxRectF{0.0f, 0.0f, w, h};
        gfx_fonts_mark_rebuild();
    }

    // Loads with the log captured; the log goes to *log when given.
    static int32_t load(const char* path, int32_t size, std::string* log = nullptr) {
        testing::internal::CaptureStderr();
        const int32_t h = kavrin_load_font(path, size);
        const std::string out = testing::internal::GetCapturedStderr();
        if (log != nullptr) *log = out;
        return h;
    }

    static const FontSlot* slot_of(int32_t handle) { return gfx_font_slot(gfx_font_from_handle(handle)); }
};
