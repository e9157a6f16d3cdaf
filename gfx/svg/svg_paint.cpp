// Paints and opacities read as their blending: only what is surely opaque
// counts as opaque.
#include "gfx/svg/svg_paint.h"

#include "gfx/svg/svg_scale.h"
#include "gfx/svg/svg_text.h"

uint8_t svg_paint_blend(std::string_view v) {
    if (svg_equals_ci(v, "currentColor")) return kSvgBlendCurrent;
    if (!v.empty() && v[0] == '#') {
        for (const char c : v.substr(1)) {
            const char l = svg_lower(c);
            if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return kSvgBlendTranslucent;
        }
        return v.size() == 4 || v.size() == 7 ? kSvgBlendOpaque : kSvgBlendTranslucent;
    }
    if (v.size() > 4 && (svg_equals_ci(v.substr(0, 4), "rgb(") || svg_equals_ci(v.substr(0, 4), "hsl("))) {
        size_t commas = 0;
        for (const char c : v) {
            if (c == '/') return kSvgBlendTranslucent;
            commas += c == ',' ? 1 : 0;
        }
        return commas >= 3 ? kSvgBlendTranslucent : kSvgBlendOpaque;
    }
    if (v.empty() || svg_is_any_of(v, {"transparent", "inherit", "initial", "unset", "revert"})) {
        return kSvgBlendTranslucent;
    }
    for (const char c : v) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return kSvgBlendTranslucent;
    }
    return kSvgBlendOpaque;
}

uint8_t svg_opacity_blend(std::string_view v) {
    SvgLength l{};
    if (!svg_parse_length(v, &l)) return kSvgBlendTranslucent;
    if (l.kind == SVG_LENGTH_USER && l.value >= 1.0) return kSvgBlendOpaque;
    if (l.kind == SVG_LENGTH_PERCENT && l.value >= 100.0) return kSvgBlendOpaque;
    return kSvgBlendTranslucent;
}

uint8_t svg_dearer(uint8_t a, uint8_t b) { return a > b ? a : b; }
