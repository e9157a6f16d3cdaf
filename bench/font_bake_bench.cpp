// A font's bake at one size is bounded: a font whose bake would explode is
// counted and refused in milliseconds, and the count adds little to the
// bake of a real font at the largest rasters the game uses. The file's
// check before it is measured too, on compound glyphs and on Cinzel. Each case runs
// what the loader runs for one size: the fit, count and bake of every side
// it tries, from its first side up to 4096.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/text/font_bake_cost.h"
#include "gfx/text/font_bake_fit.h"
#include "gfx/admission/font_check.h"
#include "gfx/text/fonts.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A font written by the tests' script with these arguments, read back.
std::vector<uint8_t> hostile_font(const char* args) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec) / ("woldrun-bench-bake-" + std::to_string(getpid()));
    fs::create_directories(dir, ec);
    const std::string out = (dir / "font.ttf").string();
    const std::string command = "python3 '" + std::string(WOLDRUN_SOURCE_DIR) +
                                "/tests/support/make_hostile_font.py' '" + out + "' " + args;
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) bytes = read_file(out);
    fs::remove_all(dir, ec);
    return bytes;
}

// The loader's bake of one size: 1 baked, 0 refused or too large.
int32_t bake_one_size(const std::vector<uint8_t>& font, const stbtt_fontinfo* info, int32_t raster,
                      int32_t first_side, std::vector<uint8_t>* bitmap) {
    FontBakeCost cost{};
    stbtt_bakedchar baked[kFontCharCount];
    for (int32_t side = first_side; side <= kFontAtlasMax; side *= 2) {
        const FontBakeFit fit =
            gfx_font_bake_fit(info, static_cast<float>(raster), side, kFontFirstChar, kFontCharCount, nullptr);
        if (fit == FONT_BAKE_OUT_OF_RANGE) return 0;
        if (fit == FONT_BAKE_TOO_WIDE) continue;
        if (!gfx_font_bake_within_budget(info, static_cast<float>(raster), side, kFontFirstChar, kFontCharCount,
                                         &cost)) {
            return 0;
        }
        bitmap->resize(static_cast<size_t>(side) * side);
        if (stbtt_BakeFontBitmap(font.data(), 0, static_cast<float>(raster), bitmap->data(), side, side,
                                 kFontFirstChar, kFontCharCount, baked) > 0) {
            return 1;
        }
    }
    return 0;
}

void run(benchmark::State& state, const std::vector<uint8_t>& font, int32_t raster, int32_t first_side) {
    stbtt_fontinfo info{};
    if (font.empty() || !stbtt_InitFont(&info, font.data(), 0)) {
        state.SkipWithError("font missing");
        return;
    }
    std::vector<uint8_t> bitmap;
    int32_t baked = 0;
    for (auto _ : state) baked = bake_one_size(font, &info, raster, first_side, &bitmap);
    state.counters["baked"] = baked;
}

// The body font at twice its logical size, as the hostile fonts replace it.
void BM_BakeHostile(benchmark::State& state, const char* args) {
    const std::vector<uint8_t> font = hostile_font(args);
    run(state, font, 36, 1024);
}
BENCHMARK_CAPTURE(BM_BakeHostile, tall_curves_2000, "--points 2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakeHostile, tall_curves_20000, "--points 20000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakeHostile, tall_curves_65535_em, "--points 65535 --normal-height")
    ->Unit(benchmark::kMillisecond);
// A space wider than any atlas: refused by its box, never baked.
BENCHMARK_CAPTURE(BM_BakeHostile, wide_box_space, "--box 11111 278 --box-on-space")->Unit(benchmark::kMillisecond);

// The packaged heading font at its largest: logical 96 at ratio 8 starts at
// a 2048 atlas and grows to 4096.
void BM_BakeCinzelLargest(benchmark::State& state) {
    static const std::vector<uint8_t> font = read_file(std::string(WOLDRUN_BINARY_DIR) + "/app/assets/cinzel.ttf");
    run(state, font, 768, 2048);
}
BENCHMARK(BM_BakeCinzelLargest)->Unit(benchmark::kMillisecond);

// The file's check, which runs before anything of stb_truetype's: compound
// glyphs that stb_truetype would expand for minutes or for ever are
// refused in microseconds, and a real font's walk stays as cheap.
void run_check(benchmark::State& state, const std::vector<uint8_t>& font) {
    if (font.empty()) {
        state.SkipWithError("font missing");
        return;
    }
    int32_t sound = 0;
    for (auto _ : state) sound = gfx_font_file_is_sound(font.data(), static_cast<int64_t>(font.size()));
    state.counters["sound"] = sound;
}

void BM_CheckHostile(benchmark::State& state, const char* args) { run_check(state, hostile_font(args)); }
BENCHMARK_CAPTURE(BM_CheckHostile, fan_out_8, "--fan-out 8")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CheckHostile, wide_60000, "--wide 60000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CheckHostile, doubling, "--doubling")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CheckHostile, accented, "--accented")->Unit(benchmark::kMicrosecond);

void BM_CheckCinzel(benchmark::State& state) {
    run_check(state, read_file(std::string(WOLDRUN_BINARY_DIR) + "/app/assets/cinzel.ttf"));
}
BENCHMARK(BM_CheckCinzel)->Unit(benchmark::kMicrosecond);

}  // namespace
