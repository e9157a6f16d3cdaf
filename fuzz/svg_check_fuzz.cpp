// libFuzzer target: arbitrary bytes through the SVG sprite check, which
// stands between the asset root and librsvg. Never a crash, a hang or a
// sanitizer report. librsvg is called only for the size of a small
// document the check admits, which is then fitted into rasters as the bake
// fits it: what the document declares is never converted out of range.
// What the check says must also hold together: an admitted document
// is within every budget, a refused one names a reason, and the same bytes
// always get the same answer, and drawn on a raster it is admitted only
// within the drawn budgets, which on the largest raster admit the less of
// what costs the raster's area; what matching its style sheets costs is
// counted whole before the raster is known.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/svg/svg_check.h"

#include "gfx/decoder/svg_raster.h"

namespace {

// Kept to small documents: their size is all that is asked of librsvg,
// and parsing a large one would slow every other input down.
constexpr size_t kMaxSizedBytes = 4096;

// The fit of what librsvg reads of the document, into rasters of the sizes
// a sprite is baked at: the drawn box is whole pixels inside the raster
// and its scales are numbers, or the document is refused with a word for
// exactly the sizes past the float range (or at nothing).
void fit_as_baked(const uint8_t* data, size_t size) {
    double width = 0.0;
    double height = 0.0;
    double view_scale = 1.0;
    if (!svg_picture_size(data, size, &width, &height, &view_scale)) return;
    const bool in_range = width >= FLT_MIN && width <= FLT_MAX && height >= FLT_MIN && height <= FLT_MAX;
    static constexpr int32_t kBoxes[][2] = {{1, 1}, {64, 64}, {1600, 720}, {6100, 2745}, {1, 16384}};
    for (const auto& box : kBoxes) {
        const SvgRasterFit fit = svg_raster_fit(width, height, view_scale, box[0], box[1]);
        if ((fit.status == SVG_FIT_OK) != in_range) abort();
        if (fit.status != SVG_FIT_OK) {
            if (svg_fit_refusal(fit.status) == nullptr) abort();
            continue;
        }
        const SvgPlacement& p = fit.placement;
        if (p.drawn_width < 1 || p.drawn_width > box[0] || p.drawn_height < 1 || p.drawn_height > box[1]) abort();
        if (!(p.offset_x >= 0.0f) || !(p.offset_y >= 0.0f)) abort();
        const bool scales = fit.scale_x > 0.0 && std::isfinite(fit.scale_x) && fit.scale_y > 0.0 &&
                            std::isfinite(fit.scale_y);
        if (!scales) abort();
    }
}

}  // namespace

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
    if (first.admitted && size <= kMaxSizedBytes) fit_as_baked(data, size);
    return 0;
}
