// The dearest sprites the SVG check admits, drawn as the game draws a
// sprite: the check, librsvg's parse and cairo's drawing, each row at
// 1600 x 720 and again at the largest raster the game bakes. Each
// iteration is one svg_rasterize_data. peak_rss_mb is the process's peak,
// so a row's own is read with it run alone
// (--benchmark_filter=^BM_SvgDraw/1600x720/row/).
// The documents follow the check's budgets, found by the check at start-up:
// while a budget lets a row cost minutes, that row takes minutes here too,
// so run such rows alone. n is the size the row was built to.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <vector>

#include "tests/gfx/dearest_svgs.h"
#include "gfx/decoder/svg_raster.h"

namespace {

const std::vector<DearestSvg>& rows() {
    static const std::vector<DearestSvg> all = dearest_svgs();
    return all;
}

double peak_rss_mb() {
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KB
}

void BM_SvgDraw(benchmark::State& state, size_t row) {
    const DearestSvg& svg = rows()[row];
    const std::string& doc = svg.document;
    int32_t drawn = 0;
    for (auto _ : state) {
        uint8_t* pixels = nullptr;
        int32_t w = 0;
        int32_t h = 0;
        drawn = svg_rasterize_data(reinterpret_cast<const uint8_t*>(doc.data()), doc.size(), svg.raster.width,
                                   svg.raster.height, &pixels, &w, &h);
        free(pixels);
    }
    // A document cairo gives up on (its memory or its numbers run out) is
    // still timed: drawn says whether a picture came back.
    state.counters["drawn"] = drawn;
    state.counters["n"] = static_cast<double>(svg.n);
    state.counters["bytes"] = static_cast<double>(doc.size());
    state.counters["peak_rss_mb"] = peak_rss_mb();
}

// One iteration a row: the dearest rows take seconds each.
const bool g_registered = [] {
    for (size_t i = 0; i < rows().size(); ++i) {
        benchmark::RegisterBenchmark(("BM_SvgDraw/" + rows()[i].name).c_str(), BM_SvgDraw, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
