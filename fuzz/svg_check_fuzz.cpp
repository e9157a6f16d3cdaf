// libFuzzer target: arbitrary bytes through the SVG sprite check, which
// stands between the asset root and librsvg. Never a crash, a hang or a
// sanitizer report; librsvg itself is not called, so what is fuzzed is the
// check alone. What it says must also hold together: an admitted document
// is within every budget, a refused one names a reason, and the same bytes
// always get the same answer, and drawn on a raster it is admitted only
// within the drawn budgets, which on the largest raster admit the less of
// what costs the raster's area; what matching its style sheets costs is
// counted whole before the raster is known.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/svg/svg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SvgCheck first = gfx_svg_check(data, size);
    if (first.admitted) {
        const SvgCost& c = first.cost;
        if (first.reason != nullptr || c.elements == 0 || c.elements > kSvgMaxElements || c.stops > kSvgMaxStops ||
            c.path_commands > kSvgMaxPathCommands || c.layers > kSvgMaxLayers || c.depth == 0 ||
            c.depth > kSvgMaxDepth || !(c.stroke_width >= 0.0) || c.coverings < c.elements ||
            c.coverings > kSvgMaxElements || !(c.css_work >= 0.0 && c.css_work <= kSvgMaxCssMatchWork)) {
            abort();
        }
    } else if (first.reason == nullptr || first.reason[0] == '\0') {
        abort();
    }
    // Drawn on a raster, a document is admitted only if it is alone, and
    // then within the drawn budgets too.
    const SvgCheck drawn = gfx_svg_check_drawn(data, size, 1.0, 1600, 720);
    if (drawn.admitted && (!first.admitted || !(drawn.cost.scan_work <= kSvgMaxScanWork) ||
                           !(drawn.cost.clip_work <= kSvgMaxClipWork) || !(drawn.cost.stroke_width <= 1755.0))) {
        abort();
    }
    if (!drawn.admitted && (drawn.reason == nullptr || drawn.reason[0] == '\0')) abort();
    // Matching is paid while librsvg parses, before the raster is known:
    // the check before the parse counts all of it.
    if (drawn.admitted && drawn.cost.css_work != first.cost.css_work) abort();
    if (drawn.admitted && !(drawn.cost.share >= 0.0 && drawn.cost.share <= 1.0)) abort();
    // On the largest raster a sprite is baked at, what costs the raster's
    // area is admitted the fewer: about 14.5 times 1600 x 720.
    const SvgCheck large = gfx_svg_check_drawn(data, size, 6100.0 / 1600.0, 6100, 2745);
    const double area = 6100.0 * 2745.0 / (1600.0 * 720.0);
    if (large.admitted && (!first.admitted || !(large.cost.share <= 1.0) ||
                           !(static_cast<double>(large.cost.layers) * area <= kSvgMaxLayers) ||
                           !(static_cast<double>(large.cost.coverings) * area <= kSvgMaxElements) ||
                           !(large.cost.clip_work * area <= kSvgMaxClipWork))) {
        abort();
    }
    if (!large.admitted && (large.reason == nullptr || large.reason[0] == '\0')) abort();
    const SvgCheck again = gfx_svg_check(data, size);
    if (again.admitted != first.admitted || (first.reason != nullptr && strcmp(again.reason, first.reason) != 0) ||
        memcmp(&again.cost, &first.cost, sizeof first.cost) != 0) {
        abort();
    }
    return 0;
}
