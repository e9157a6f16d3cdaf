#include "gfx/primitives/soft_blend.h"

#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gfx/primitives/render_grid.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

GfxSoftBlendStats g_stats;
bool g_use_avx2 = true;  // off: the 128-bit lanes alone, for tests

// p / 255 cut toward zero, for p up to 255 * 255: the renderer's own
// ((p + 1) + ((p + 1) >> 8)) >> 8 is the same there.
inline uint32_t cut_255(uint32_t p) { return (p + 1 + (p >> 8)) >> 8; }

inline uint32_t channel(uint32_t pixel, int32_t k) { return (pixel >> (8 * k)) & 0xffu; }

// A texel's channels modulated as the renderer's modulated copy modulates
// them (`m`: blue, green, red, alpha, as the bytes lie), with `premultiply`
// each colour share then times the modulated alpha.
inline uint32_t modulated_texel(uint32_t texel, const uint32_t m[4], bool premultiply) {
    const uint32_t a = cut_255(channel(texel, 3) * m[3]);
    uint32_t out = a << 24;
    for (int32_t k = 0; k < 3; ++k) {
        const uint32_t c = cut_255(channel(texel, k) * m[k]);
        out |= (premultiply ? cut_255(c * a) : c) << (8 * k);
    }
    return out;
}

}  // namespace

void gfx_soft_fill_row_portable(uint32_t* row, int32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                GfxSoftBlend blend, bool alpha) {
    if (blend != SOFT_BLEND_CUT) {
        // A picture of one texel's colour, blended texel by texel.
        const uint32_t texel = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                               static_cast<uint32_t>(g) << 8 | b;
        for (int32_t i = 0; i < n; ++i) gfx_soft_blend_row_portable(row + i, &texel, 1, blend, alpha);
        return;
    }
    const uint32_t inv = 255u - a;
    // The colour's own share, cut once for the whole rectangle as the
    // renderer does; the alpha channel takes the alpha itself.
    const uint32_t share[4] = {cut_255(static_cast<uint32_t>(b) * a), cut_255(static_cast<uint32_t>(g) * a),
                               cut_255(static_cast<uint32_t>(r) * a), a};
    for (int32_t i = 0; i < n; ++i) {
        uint32_t out = 0;
        for (int32_t k = 0; k < (alpha ? 4 : 3); ++k) out |= (cut_255(inv * channel(row[i], k)) + share[k]) << (8 * k);
        row[i] = out;
    }
}

void gfx_soft_blend_row_portable(uint32_t* row, const uint32_t* texels, int32_t n, GfxSoftBlend blend, bool alpha) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t s = texels[i];
        const uint32_t a = s >> 24;
        // A wholly transparent texel leaves the pixel's channels as they
        // were in every one of the formulas; the pixel is left whole.
        if (a == 0) continue;
        uint32_t out = 0;
        for (int32_t k = 0; k < (alpha ? 4 : 3); ++k) {
            const uint32_t c = k == 3 ? 255u : channel(s, k);
            const uint32_t d = channel(row[i], k);
            const uint32_t v = blend == SOFT_BLEND_CUT     ? cut_255(c * a) + cut_255((255u - a) * d)
                               : blend == SOFT_BLEND_VECTOR ? cut_255(c * a + (255u - a) * d)
                                                            : std::min(channel(s, k) + cut_255((255u - a) * d), 255u);
            out |= v << (8 * k);
        }
        if (!alpha && blend == SOFT_BLEND_VECTOR) out |= 0xff000000u;
        row[i] = out;
    }
}


#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define WOLDRUN_SOFT_AVX2 1

namespace {

// The same lanes eight pixels at a time, on processors that have AVX2.
__attribute__((target("avx2"))) inline __m256i cut_lanes8(__m256i p) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(p, one), _mm256_srli_epi16(p, 8)), 8);
}

template <GfxSoftBlend kBlend>
__attribute__((target("avx2"))) inline __m256i blend_half8(__m256i s, __m256i d) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    if (kBlend == SOFT_BLEND_PREMULTIPLIED) {
        // The texel's lanes are its shares already, its alpha lane the alpha.
        return _mm256_add_epi16(s, cut_lanes8(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), a), d)));
    }
    const __m256i c = _mm256_or_si256(s, _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i p1 = _mm256_mullo_epi16(c, a);
    const __m256i p2 = _mm256_mullo_epi16(inv, d);
    if (kBlend == SOFT_BLEND_CUT) return _mm256_add_epi16(cut_lanes8(p1), cut_lanes8(p2));
    return cut_lanes8(_mm256_add_epi16(p1, p2));
}

// The first `count` (0..8) of eight lanes, for the loads and stores of a
// row's last few pixels: the lanes past the row are neither read nor
// written.
__attribute__((target("avx2"))) inline __m256i first_lanes(int32_t count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

template <GfxSoftBlend kBlend>
__attribute__((target("avx2"))) inline __m256i blend_lanes8(__m256i s, __m256i d, __m256i keep, __m256i unused,
                                                            __m256i clear) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = blend_half8<kBlend>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = blend_half8<kBlend>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    const __m256i out = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), keep), unused);
    return _mm256_blendv_epi8(out, d, clear);
}

template <GfxSoftBlend kBlend>
__attribute__((target("avx2"))) int32_t blend_avx2(uint32_t* row, const uint32_t* texels, int32_t n, bool alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep = alpha ? _mm256_set1_epi32(-1) : _mm256_set1_epi32(0x00ffffff);
    const __m256i unused = !alpha && kBlend == SOFT_BLEND_VECTOR ? _mm256_set1_epi32(static_cast<int32_t>(0xff000000u))
                                                                  : zero;
    const __m256i opaque = _mm256_set1_epi32(255);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
        // Eight wholly transparent texels (much of a turned sprite's box)
        // leave the pixels as they are.
        if (_mm256_movemask_epi8(clear) == -1) continue;
        // Eight opaque texels (a sprite's inside) come out as they are in
        // every formula: written without reading the pixels under them.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), opaque)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_or_si256(_mm256_and_si256(s, keep), unused));
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), blend_lanes8<kBlend>(s, d, keep, unused, clear));
    }
    if (i < n) {
        // The last few pixels in the same lanes, the rest of them masked
        // off (a masked texel reads as transparent, and is not written).
        const __m256i lanes = first_lanes(n - i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(texels + i), lanes);
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
        if (_mm256_movemask_epi8(clear) != -1) {
            const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i), lanes);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row + i), lanes, blend_lanes8<kBlend>(s, d, keep, unused, clear));
        }
        i = n;
    }
    return i;
}

__attribute__((target("avx2"))) inline __m256i fill_lanes8(__m256i d, __m256i share, __m256i inv16, __m256i keep) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(cut_lanes8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inv16)), share);
    const __m256i hi = _mm256_add_epi16(cut_lanes8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inv16)), share);
    return _mm256_and_si256(_mm256_packus_epi16(lo, hi), keep);
}

__attribute__((target("avx2"))) int32_t fill_avx2(uint32_t* row, int32_t n, __m128i share4, uint32_t inv, bool alpha) {
    const __m256i keep = alpha ? _mm256_set1_epi32(-1) : _mm256_set1_epi32(0x00ffffff);
    const __m256i share = _mm256_broadcastsi128_si256(share4);
    const __m256i inv16 = _mm256_set1_epi16(static_cast<int16_t>(inv));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), fill_lanes8(d, share, inv16, keep));
    }
    if (i < n) {
        const __m256i lanes = first_lanes(n - i);
        const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + i), lanes);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + i), lanes, fill_lanes8(d, share, inv16, keep));
        i = n;
    }
    return i;
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace
#endif

#if defined(__SSE2__)
namespace {

// Two pixels at a time in 16-bit lanes (blue, green, red, alpha of each):
// every product is at most 255 * 255 and every sum below 2^16, so the
// lanes compute the scalar formulas exactly.
inline __m128i cut_lanes(__m128i p) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p, one), _mm_srli_epi16(p, 8)), 8);
}

// The alpha of each of the two pixels in all four of its lanes.
inline __m128i alpha_lanes(__m128i s) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff); }

template <GfxSoftBlend kBlend>
inline __m128i blend_half(__m128i s, __m128i d) {
    const __m128i a = alpha_lanes(s);
    if (kBlend == SOFT_BLEND_PREMULTIPLIED) {
        return _mm_add_epi16(s, cut_lanes(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d)));
    }
    // The alpha lane blends a colour of 255: out = a + share of the old alpha.
    const __m128i c = _mm_or_si128(s, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i p1 = _mm_mullo_epi16(c, a);
    const __m128i p2 = _mm_mullo_epi16(inv, d);
    if (kBlend == SOFT_BLEND_CUT) return _mm_add_epi16(cut_lanes(p1), cut_lanes(p2));
    return cut_lanes(_mm_add_epi16(p1, p2));
}

// The fourth byte of a row without an alpha channel, as each blend of the
// renderer leaves it.
inline __m128i unused_byte(GfxSoftBlend blend, bool alpha) {
    return !alpha && blend == SOFT_BLEND_VECTOR ? _mm_set1_epi32(static_cast<int32_t>(0xff000000u)) : _mm_setzero_si128();
}

template <GfxSoftBlend kBlend>
int32_t blend_vector(uint32_t* row, const uint32_t* texels, int32_t n, bool alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = alpha ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00ffffff);
    const __m128i unused = unused_byte(kBlend, alpha);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i lo = blend_half<kBlend>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = blend_half<kBlend>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), keep), unused);
        const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out)));
    }
    return i;
}

}  // namespace

void gfx_soft_fill_row(uint32_t* row, int32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t a, GfxSoftBlend blend,
                       bool alpha) {
    if (blend != SOFT_BLEND_CUT) {
        uint32_t texels[16];
        const uint32_t texel = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                               static_cast<uint32_t>(g) << 8 | b;
        for (uint32_t& t : texels) t = texel;
        for (int32_t i = 0; i < n; i += 16) gfx_soft_blend_row(row + i, texels, std::min(16, n - i), blend, alpha);
        return;
    }
    const uint32_t inv = 255u - a;
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = alpha ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00ffffff);
    const int16_t sb = static_cast<int16_t>(cut_255(static_cast<uint32_t>(b) * a));
    const int16_t sg = static_cast<int16_t>(cut_255(static_cast<uint32_t>(g) * a));
    const int16_t sr = static_cast<int16_t>(cut_255(static_cast<uint32_t>(r) * a));
    const int16_t sa = static_cast<int16_t>(a);
    const __m128i share = _mm_set_epi16(sa, sr, sg, sb, sa, sr, sg, sb);
    const __m128i inv16 = _mm_set1_epi16(static_cast<int16_t>(inv));
    int32_t i = 0;
#if defined(WOLDRUN_SOFT_AVX2)
    if (g_use_avx2 && has_avx2()) i = fill_avx2(row, n, share, inv, alpha);
#endif
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i lo = _mm_add_epi16(cut_lanes(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inv16)), share);
        const __m128i hi = _mm_add_epi16(cut_lanes(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inv16)), share);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_and_si128(_mm_packus_epi16(lo, hi), keep));
    }
    gfx_soft_fill_row_portable(row + i, n - i, r, g, b, a, blend, alpha);
}

void gfx_soft_blend_row(uint32_t* row, const uint32_t* texels, int32_t n, GfxSoftBlend blend, bool alpha) {
    int32_t done = 0;
#if defined(WOLDRUN_SOFT_AVX2)
    if (g_use_avx2 && has_avx2()) {
        done = blend == SOFT_BLEND_CUT      ? blend_avx2<SOFT_BLEND_CUT>(row, texels, n, alpha)
               : blend == SOFT_BLEND_VECTOR ? blend_avx2<SOFT_BLEND_VECTOR>(row, texels, n, alpha)
                                            : blend_avx2<SOFT_BLEND_PREMULTIPLIED>(row, texels, n, alpha);
    }
#endif
    row += done;
    texels += done;
    n -= done;
    done = blend == SOFT_BLEND_CUT      ? blend_vector<SOFT_BLEND_CUT>(row, texels, n, alpha)
           : blend == SOFT_BLEND_VECTOR ? blend_vector<SOFT_BLEND_VECTOR>(row, texels, n, alpha)
                                        : blend_vector<SOFT_BLEND_PREMULTIPLIED>(row, texels, n, alpha);
    gfx_soft_blend_row_portable(row + done, texels + done, n - done, blend, alpha);
}
#else
void gfx_soft_fill_row(uint32_t* row, int32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t a, GfxSoftBlend blend,
                       bool alpha) {
    gfx_soft_fill_row_portable(row, n, r, g, b, a, blend, alpha);
}

void gfx_soft_blend_row(uint32_t* row, const uint32_t* texels, int32_t n, GfxSoftBlend blend, bool alpha) {
    gfx_soft_blend_row_portable(row, texels, n, blend, alpha);
}
#endif

namespace {

// Where the renderer draws, as a canvas opened in a held stretch found it.
struct HeldPlace {
    int32_t held;           // 1 while a stretch holds it
    int32_t found;          // 1 once an open in it found the place
    SDL_Renderer* renderer;
    SDL_Surface* surface;
    SDL_Rect viewport;      // in the surface's pixels
};

HeldPlace g_held;

// The surface and the viewport in its pixels; false when the renderer
// draws elsewhere or into pixels of another format.
bool find_place(SDL_Renderer* renderer, SDL_Surface** surface_out, SDL_Rect* viewport_out) {
    if (!gfx_software_grid(renderer)) return false;
    // A window's renderer draws into the window's surface; one made on a
    // surface of its own names it.
    SDL_Window* const window = SDL_GetRenderWindow(renderer);
    SDL_Surface* const surface =
        window != nullptr ? SDL_GetWindowSurface(window)
                          : static_cast<SDL_Surface*>(SDL_GetPointerProperty(SDL_GetRendererProperties(renderer),
                                                                             SDL_PROP_RENDERER_SURFACE_POINTER, nullptr));
    if (surface == nullptr || surface->pixels == nullptr ||
        (surface->format != SDL_PIXELFORMAT_XRGB8888 && surface->format != SDL_PIXELFORMAT_ARGB8888)) {
        return false;
    }
    // The renderer's viewport in the window's pixels, as it places and
    // cuts every draw: the logical view's corner, reaching to the window's
    // edge unless a viewport is set.
    SDL_Rect viewport{};
    SDL_FRect fit{0.0f, 0.0f, 0.0f, 0.0f};
    int lw = 0;
    int lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    if (!SDL_GetRenderViewport(renderer, &viewport) || !SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode)) {
        return false;
    }
    if (mode != SDL_LOGICAL_PRESENTATION_DISABLED && !SDL_GetRenderLogicalPresentationRect(renderer, &fit)) return false;
    viewport.x += static_cast<int>(fit.x);
    viewport.y += static_cast<int>(fit.y);
    *surface_out = surface;
    *viewport_out = viewport;
    return true;
}

}  // namespace

void gfx_soft_canvas_hold(bool hold) { g_held = HeldPlace{hold ? 1 : 0, 0, nullptr, nullptr, SDL_Rect{}}; }

bool gfx_soft_canvas_open(SDL_Renderer* renderer, GfxSoftCanvas* canvas) {
    *canvas = GfxSoftCanvas{};
    if (renderer == nullptr || SDL_GetRenderTarget(renderer) != nullptr) return false;
    SDL_Surface* surface = nullptr;
    SDL_Rect viewport{};
    if (g_held.held && g_held.found && g_held.renderer == renderer) {
        surface = g_held.surface;
        viewport = g_held.viewport;
    } else {
        if (!find_place(renderer, &surface, &viewport)) return false;
        if (g_held.held) g_held = HeldPlace{1, 1, renderer, surface, viewport};
    }
    SDL_Rect clip = viewport;
    if (SDL_RenderClipEnabled(renderer)) {
        SDL_Rect c{};
        if (!SDL_GetRenderClipRect(renderer, &c)) return false;
        c.x += viewport.x;
        c.y += viewport.y;
        if (!SDL_GetRectIntersection(&viewport, &c, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    }
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    if (!SDL_GetRectIntersection(&bounds, &clip, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    // Everything queued before lands first.
    if (!SDL_FlushRenderer(renderer)) return false;
    if (SDL_MUSTLOCK(surface) && !SDL_LockSurface(surface)) return false;
    *canvas = GfxSoftCanvas{surface, viewport.x, viewport.y, clip, surface->format == SDL_PIXELFORMAT_ARGB8888};
    return true;
}

void gfx_soft_canvas_close(GfxSoftCanvas* canvas) {
    if (canvas->surface != nullptr && SDL_MUSTLOCK(canvas->surface)) SDL_UnlockSurface(canvas->surface);
    *canvas = GfxSoftCanvas{};
}

namespace {

uint32_t* row_of(const GfxSoftCanvas& canvas, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(canvas.surface->pixels) +
                                       static_cast<ptrdiff_t>(y) * canvas.surface->pitch) +
           x;
}

// The rows a layer blends over lie a pitch apart in a window's pixels that
// seldom stay in the cache between two layers: each row's first touch
// would wait for memory on its own. The lines of a few rows ahead are asked
// for before they are blended, so that those waits overlap.
constexpr int64_t kRowsAhead = 4;

// The lines of `bytes` bytes from `first`, to be written (the pixels) or
// only read (the texels).
template <int kWrite>
void prefetch_span(const void* first, int64_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(first);
    const uint8_t* const end = p + bytes;
    for (; p < end; p += 64) __builtin_prefetch(p, kWrite, 3);
    __builtin_prefetch(end - 1, kWrite, 3);
}

}  // namespace

void gfx_soft_fill(const GfxSoftCanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t r,
                   uint8_t g, uint8_t b, uint8_t a, GfxSoftBlend blend) {
    if (canvas.surface == nullptr) return;
    const SDL_Rect& c = canvas.clip;
    const int64_t x0 = std::max<int64_t>(static_cast<int64_t>(left) + canvas.offset_x, c.x);
    const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(top) + canvas.offset_y, c.y);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(right) + canvas.offset_x, static_cast<int64_t>(c.x) + c.w);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(bottom) + canvas.offset_y, static_cast<int64_t>(c.y) + c.h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t y = y0; y < std::min(y1, y0 + kRowsAhead); ++y) {
        prefetch_span<1>(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(y)), (x1 - x0) * 4);
    }
    for (int64_t y = y0; y < y1; ++y) {
        if (y + kRowsAhead < y1) {
            prefetch_span<1>(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(y + kRowsAhead)), (x1 - x0) * 4);
        }
        gfx_soft_fill_row(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(y)),
                          static_cast<int32_t>(x1 - x0), r, g, b, a, blend, canvas.alpha);
    }
    g_stats.fills += 1;
}

void gfx_soft_blend(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy, int32_t x,
                    int32_t y, int32_t w, int32_t h, GfxSoftBlend blend) {
    if (canvas.surface == nullptr || pixels == nullptr || w <= 0 || h <= 0) return;
    const SDL_Rect& c = canvas.clip;
    const int64_t dx = static_cast<int64_t>(x) + canvas.offset_x;
    const int64_t dy = static_cast<int64_t>(y) + canvas.offset_y;
    const int64_t x0 = std::max<int64_t>(dx, c.x);
    const int64_t y0 = std::max<int64_t>(dy, c.y);
    const int64_t x1 = std::min<int64_t>(dx + w, static_cast<int64_t>(c.x) + c.w);
    const int64_t y1 = std::min<int64_t>(dy + h, static_cast<int64_t>(c.y) + c.h);
    if (x1 <= x0 || y1 <= y0) return;
    const auto texels_of = [&](int64_t row) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                 static_cast<ptrdiff_t>(sy + (row - dy)) * pitch) +
               (sx + (x0 - dx));
    };
    for (int64_t row = y0; row < std::min(y1, y0 + kRowsAhead); ++row) {
        prefetch_span<1>(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(row)), (x1 - x0) * 4);
        prefetch_span<0>(texels_of(row), (x1 - x0) * 4);
    }
    for (int64_t row = y0; row < y1; ++row) {
        if (row + kRowsAhead < y1) {
            prefetch_span<1>(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(row + kRowsAhead)), (x1 - x0) * 4);
            prefetch_span<0>(texels_of(row + kRowsAhead), (x1 - x0) * 4);
        }
        gfx_soft_blend_row(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(row)), texels_of(row),
                           static_cast<int32_t>(x1 - x0), blend, canvas.alpha);
    }
    g_stats.blends += 1;
}

void gfx_soft_copy(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy, int32_t x,
                   int32_t y, int32_t w, int32_t h) {
    if (canvas.surface == nullptr || pixels == nullptr || w <= 0 || h <= 0) return;
    const SDL_Rect& c = canvas.clip;
    const int64_t dx = static_cast<int64_t>(x) + canvas.offset_x;
    const int64_t dy = static_cast<int64_t>(y) + canvas.offset_y;
    const int64_t x0 = std::max<int64_t>(dx, c.x);
    const int64_t y0 = std::max<int64_t>(dy, c.y);
    const int64_t x1 = std::min<int64_t>(dx + w, static_cast<int64_t>(c.x) + c.w);
    const int64_t y1 = std::min<int64_t>(dy + h, static_cast<int64_t>(c.y) + c.h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t row = y0; row < y1; ++row) {
        const uint8_t* const from = static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(sy + (row - dy)) * pitch +
                                    (sx + (x0 - dx)) * 4;
        memcpy(row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(row)), from,
               static_cast<size_t>(x1 - x0) * 4);
    }
    g_stats.blends += 1;
}

void gfx_soft_blend_modulated(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy,
                              int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t modulate[4]) {
    if (canvas.surface == nullptr || pixels == nullptr || w <= 0 || h <= 0) return;
    const uint32_t m[4] = {modulate[2], modulate[1], modulate[0], modulate[3]};  // blue first, as the bytes lie
    // A band of rows at a time: the band's texels modulated into a buffer,
    // then blended as premultiplied ones.
    constexpr int32_t kChunk = 64;
    uint32_t buffer[kChunk];
    const SDL_Rect& c = canvas.clip;
    const int64_t dx = static_cast<int64_t>(x) + canvas.offset_x;
    const int64_t dy = static_cast<int64_t>(y) + canvas.offset_y;
    const int64_t x0 = std::max<int64_t>(dx, c.x);
    const int64_t y0 = std::max<int64_t>(dy, c.y);
    const int64_t x1 = std::min<int64_t>(dx + w, static_cast<int64_t>(c.x) + c.w);
    const int64_t y1 = std::min<int64_t>(dy + h, static_cast<int64_t>(c.y) + c.h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t row = y0; row < y1; ++row) {
        const uint32_t* const texels = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                                         static_cast<ptrdiff_t>(sy + (row - dy)) * pitch) +
                                       (sx + (x0 - dx));
        uint32_t* const out = row_of(canvas, static_cast<int32_t>(x0), static_cast<int32_t>(row));
        for (int64_t i = 0; i < x1 - x0; i += kChunk) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(kChunk, x1 - x0 - i));
            for (int32_t k = 0; k < n; ++k) {
                const uint32_t t = texels[i + k];
                buffer[k] = (t >> 24) == 0 ? 0u : modulated_texel(t, m, true);
            }
            gfx_soft_blend_row(out + i, buffer, n, SOFT_BLEND_PREMULTIPLIED, canvas.alpha);
        }
    }
    g_stats.blends += 1;
}

GfxSoftBlendStats gfx_soft_blend_stats() { return g_stats; }

void gfx_soft_blend_allow_wide(bool allow) { g_use_avx2 = allow; }

SDL_Texture* gfx_soft_readable_copy(SDL_Renderer* renderer, SDL_Texture* target, const uint8_t* modulate,
                                    bool premultiply) {
    if (renderer == nullptr || target == nullptr) return nullptr;
    SDL_Texture* const previous = SDL_GetRenderTarget(renderer);
    if (previous == target || !SDL_SetRenderTarget(renderer, target)) return nullptr;
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    SDL_SetRenderTarget(renderer, previous);
    if (read == nullptr) return nullptr;
    if (read->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* const converted = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(read);
        read = converted;
        if (read == nullptr) return nullptr;
    }
    if (modulate != nullptr || premultiply) {
        const uint8_t none[4] = {255, 255, 255, 255};
        const uint8_t* const mod = modulate != nullptr ? modulate : none;
        const uint32_t m[4] = {mod[2], mod[1], mod[0], mod[3]};  // blue first, as the bytes lie
        for (int32_t y = 0; y < read->h; ++y) {
            uint32_t* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(read->pixels) +
                                                              static_cast<ptrdiff_t>(y) * read->pitch);
            for (int32_t x = 0; x < read->w; ++x) row[x] = modulated_texel(row[x], m, premultiply);
        }
    }
    SDL_Texture* copy = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, read->w, read->h);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_SCALEMODE_LINEAR;
    if (copy != nullptr && (!SDL_GetTextureBlendMode(target, &blend) ||
                            !SDL_SetTextureBlendMode(copy, premultiply ? SDL_BLENDMODE_BLEND_PREMULTIPLIED : blend) ||
                            !SDL_GetTextureScaleMode(target, &scale) || !SDL_SetTextureScaleMode(copy, scale) ||
                            !SDL_UpdateTexture(copy, nullptr, read->pixels, read->pitch))) {
        SDL_DestroyTexture(copy);
        copy = nullptr;
    }
    SDL_DestroySurface(read);
    if (copy != nullptr) SDL_DestroyTexture(target);
    return copy;
}
