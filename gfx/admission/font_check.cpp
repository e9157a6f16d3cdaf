#include "gfx/admission/font_check.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kFirstChar = 32;
constexpr int32_t kLastChar = 126;
// The baker allocates an outline's vertices at once; real glyphs have a
// few hundred.
constexpr int64_t kMaxOutlineVertices = 1 << 20;
constexpr int32_t kGlyphSlots = 65536;

// stb_truetype expands a compound glyph by expanding every component
// anew, each time it is reached, and appending each one copies the whole
// array built so far; nothing in it is shared or bounded. So a glyph's
// expansion is bounded here before anything expands it, on four counts,
// each from the glyph graph with every glyph's figures kept once:
//   visits      its own lookup and every component's, as often as each is
//               reached (a fan-out of empty glyphs is all calls, no vertices)
//   components  the component records of one compound glyph
//   copies      vertices the appends move: for components c1..ck of V(c)
//               vertices, the sum over j of V(c1) + ... + V(cj), plus what
//               each component's own expansion moves
//   depth       the longest chain of components from a character's glyph,
//               on every path (a glyph kept after a shallow first visit is
//               still refused when reached deeper)
// Measured over characters 32 to 126 and, for margin, over every glyph of
// the packaged Cinzel and Lato and the installed DejaVu (22 faces) and
// Lato (18 faces): the largest are, characters then all glyphs, visits 4
// and 11, components 3 and 8, copies 99 and 561, depth 1 and 4. The
// budgets sit 90 times above the whole-font visits, 8 times above its
// components (21 times above the characters'), 470 times above its copies
// and twice its depth (a bound that is cheap either way, and the one this
// check always had); at them, one expansion of all 95 characters asks for
// at most 97,280 lookups and 25 million vertex moves, well under a second.
constexpr uint64_t kMaxGlyphVisits = 1024;
constexpr int32_t kMaxComponents = 64;
constexpr uint64_t kMaxGlyphCopies = 1u << 18;
constexpr int32_t kMaxComponentDepth = 8;

// a + b, held at the largest value rather than wrapped.
uint64_t add_saturating(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// A byte range of the file; every read is checked against it.
struct Span {
    const uint8_t* bytes;
    uint64_t begin;
    uint64_t end;  // one past the last byte

    bool has(uint64_t at, uint64_t n) const { return at >= begin && at <= end && n <= end - at; }
    uint32_t u8(uint64_t at, bool* ok) const {
        if (!has(at, 1)) return *ok = false, 0;
        return bytes[at];
    }
    uint32_t u16(uint64_t at, bool* ok) const {
        if (!has(at, 2)) return *ok = false, 0;
        return (static_cast<uint32_t>(bytes[at]) << 8) | bytes[at + 1];
    }
    int32_t s16(uint64_t at, bool* ok) const { return static_cast<int16_t>(u16(at, ok)); }
    uint32_t u32(uint64_t at, bool* ok) const {
        if (!has(at, 4)) return *ok = false, 0;
        return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
               (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
    }
};

struct Font {
    const uint8_t* bytes;
    uint64_t size;
    Span file;
    Span cmap, head, hhea, hmtx, loca, glyf, maxp;
    uint32_t index_map;  // file offset of the chosen cmap subtable, as the loader computes it
    int32_t num_glyphs;
    int32_t long_metrics;  // numberOfHMetrics
    int32_t loca_format;
};

// The first table of that tag, as the loader finds it; its whole extent
// must lie in the file.
bool find_table(Font* f, const char* tag, Span* out) {
    bool ok = true;
    const uint32_t tables = f->file.u16(4, &ok);
    for (uint32_t t = 0; ok && t < tables; ++t) {
        const uint64_t record = 12 + 16 * static_cast<uint64_t>(t);
        if (!f->file.has(record, 16)) return false;
        if (memcmp(f->bytes + record, tag, 4) != 0) continue;
        const uint64_t offset = f->file.u32(record + 8, &ok);
        const uint64_t length = f->file.u32(record + 12, &ok);
        // Offset 0 reads as "no table" to the loader.
        if (!ok || offset == 0 || !f->file.has(offset, length)) return false;
        *out = Span{f->bytes, offset, offset + length};
        return true;
    }
    return false;
}

// The loader keeps the last encoding record it understands; its offset is
// added to the cmap table's in 32 bits, as the loader adds it.
bool choose_index_map(Font* f) {
    bool ok = true;
    const uint64_t cmap = f->cmap.begin;
    const uint32_t records = f->cmap.u16(cmap + 2, &ok);
    if (!ok || !f->cmap.has(cmap + 4, 8 * static_cast<uint64_t>(records))) return false;
    f->index_map = 0;
    for (uint32_t i = 0; i < records; ++i) {
        const uint64_t record = cmap + 4 + 8 * static_cast<uint64_t>(i);
        const uint32_t platform = f->cmap.u16(record, &ok);
        const uint32_t encoding = f->cmap.u16(record + 2, &ok);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (unicode) f->index_map = static_cast<uint32_t>(cmap) + f->cmap.u32(record + 4, &ok);
    }
    return ok && f->index_map != 0 && f->cmap.has(f->index_map, 2);
}

// The glyph the loader's lookup gives a character, every read of that
// lookup checked against the cmap table; -1 when a read would leave it or
// the subtable's format is one the lookup does not handle.
int64_t glyph_for(const Font& f, int32_t cp) {
    const Span& c = f.cmap;
    const uint32_t map = f.index_map;
    bool ok = true;
    const uint32_t format = c.u16(map, &ok);
    int64_t glyph = -1;
    if (format == 0) {
        const int32_t bytes = static_cast<int32_t>(c.u16(map + 2, &ok));
        glyph = cp < bytes - 6 ? c.u8(map + 6 + static_cast<uint64_t>(cp), &ok) : 0;
    } else if (format == 6) {
        const uint32_t first = c.u16(map + 6, &ok);
        const uint32_t count = c.u16(map + 8, &ok);
        const uint32_t u = static_cast<uint32_t>(cp);
        glyph = u >= first && u < first + count ? c.u16(map + 10 + (u - first) * 2, &ok) : 0;
    } else if (format == 4) {
        // The loader's binary search, in its own integer widths.
        const uint16_t segcount = static_cast<uint16_t>(c.u16(map + 6, &ok) >> 1);
        uint16_t search_range = static_cast<uint16_t>(c.u16(map + 8, &ok) >> 1);
        uint16_t entry_selector = static_cast<uint16_t>(c.u16(map + 10, &ok));
        const uint16_t range_shift = static_cast<uint16_t>(c.u16(map + 12, &ok) >> 1);
        const uint32_t end_count = map + 14;
        uint32_t search = end_count;
        if (static_cast<uint32_t>(cp) >= c.u16(search + range_shift * 2u, &ok)) search += range_shift * 2u;
        search -= 2;
        // entrySelector counts the halvings; more than 16 halve nothing.
        while (ok && entry_selector) {
            search_range >>= 1;
            const uint32_t end = c.u16(search + search_range * 2u, &ok);
            if (static_cast<uint32_t>(cp) > end) search += search_range * 2u;
            --entry_selector;
        }
        search += 2;
        const uint16_t item = static_cast<uint16_t>((search - end_count) >> 1);
        const uint32_t start = c.u16(map + 14 + segcount * 2u + 2 + 2u * item, &ok);
        const uint32_t last = c.u16(end_count + 2u * item, &ok);
        if (static_cast<uint32_t>(cp) < start || static_cast<uint32_t>(cp) > last) {
            glyph = 0;
        } else {
            const uint32_t offset = c.u16(map + 14 + segcount * 6u + 2 + 2u * item, &ok);
            if (offset == 0) {
                glyph = static_cast<uint16_t>(cp + c.s16(map + 14 + segcount * 4u + 2 + 2u * item, &ok));
            } else {
                glyph = c.u16(offset + (static_cast<uint32_t>(cp) - start) * 2 + map + 14 + segcount * 6u + 2 +
                                  2u * item,
                              &ok);
            }
        }
    } else if (format == 12 || format == 13) {
        const uint32_t groups = c.u32(map + 12, &ok);
        // The search may visit any group, so all of them must be there.
        if (!ok || !c.has(map + 16, 12 * static_cast<uint64_t>(groups))) return -1;
        int64_t low = 0;
        int64_t high = static_cast<int32_t>(groups);
        glyph = 0;
        while (low < high) {
            const int64_t mid = low + ((high - low) >> 1);
            const uint64_t at = map + 16 + static_cast<uint64_t>(mid) * 12;
            const uint32_t start_char = c.u32(at, &ok);
            const uint32_t end_char = c.u32(at + 4, &ok);
            if (static_cast<uint32_t>(cp) < start_char) {
                high = mid;
            } else if (static_cast<uint32_t>(cp) > end_char) {
                low = mid + 1;
            } else {
                const uint32_t start_glyph = c.u32(at + 8, &ok);
                // The loader returns the sum as an int.
                glyph = format == 12 ? static_cast<int32_t>(start_glyph + static_cast<uint32_t>(cp) - start_char)
                                     : static_cast<int32_t>(start_glyph);
                break;
            }
        }
    }
    return ok ? glyph : -1;
}

// The loca range of a glyph: begin and end offsets in the file, as the
// loader computes them (begin == end is an empty glyph). false when loca
// or glyf does not hold it.
bool glyph_range(const Font& f, int64_t glyph, uint64_t* begin, uint64_t* end) {
    bool ok = true;
    uint64_t g1 = 0;
    uint64_t g2 = 0;
    if (f.loca_format == 0) {
        g1 = f.loca.u16(f.loca.begin + static_cast<uint64_t>(glyph) * 2, &ok) * 2u;
        g2 = f.loca.u16(f.loca.begin + static_cast<uint64_t>(glyph) * 2 + 2, &ok) * 2u;
    } else {
        g1 = f.loca.u32(f.loca.begin + static_cast<uint64_t>(glyph) * 4, &ok);
        g2 = f.loca.u32(f.loca.begin + static_cast<uint64_t>(glyph) * 4 + 4, &ok);
    }
    if (!ok || g1 > g2 || g2 > f.glyf.end - f.glyf.begin) return false;
    *begin = f.glyf.begin + g1;
    *end = f.glyf.begin + g2;
    return true;
}

struct OutlineCheck {
    // Per glyph: 0 not seen, 1 being checked (a component cycle), 2 sound.
    uint8_t state[kGlyphSlots];
    int64_t vertices[kGlyphSlots];  // at most this many vertices in its outline
    double extent[kGlyphSlots];     // no coordinate of its outline is larger in magnitude
    uint64_t visits[kGlyphSlots];   // lookups its expansion makes, its own included
    uint64_t copies[kGlyphSlots];   // vertices its expansion moves between arrays
    int32_t height[kGlyphSlots];    // components below it on its longest chain; 0 for a simple glyph
};

// The figures of one compound glyph's expansion, summed over its
// components in their order.
struct Expansion {
    int64_t vertices;
    uint64_t visits;
    uint64_t copies;
    int32_t height;
    int32_t components;
};

bool check_outline(const Font& f, int64_t glyph, int32_t depth, OutlineCheck* c);

// The flags of the next point: a flag byte, or the last one again while
// its repeat count lasts.
void next_flags(const Span& g, uint64_t* at, uint32_t* flags, uint32_t* repeat, bool* ok) {
    if (*repeat > 0) {
        --*repeat;
        return;
    }
    *flags = g.u8((*at)++, ok);
    if (*flags & 8) *repeat = g.u8((*at)++, ok);
}

// A simple outline: its contours, instructions, flags and coordinates all
// within the glyph's own bytes, end points strictly increasing (the baker
// sizes its vertex array by the contour count and the last end point), and
// no contour that starts off the curve without a second point.
bool check_simple(const Span& g, int32_t contours, int64_t* vertices, double* extent) {
    bool ok = true;
    const uint64_t ends = g.begin + 10;
    int64_t last = -1;
    int64_t contour_start = 0;
    for (int32_t k = 0; k < contours; ++k) {
        const int64_t end = g.u16(ends + 2 * static_cast<uint64_t>(k), &ok);
        if (!ok || end <= last) return false;
        last = end;
    }
    const int64_t points = last + 1;
    const uint64_t instructions = g.u16(ends + 2 * static_cast<uint64_t>(contours), &ok);
    uint64_t at = ends + 2 * static_cast<uint64_t>(contours) + 2 + instructions;
    if (!ok || !g.has(at, 0)) return false;
    // Flags, with their repeats, then how many coordinate bytes they ask.
    uint64_t x_bytes = 0;
    uint64_t y_bytes = 0;
    const uint64_t flags_begin = at;
    uint32_t flags = 0;
    uint32_t repeat = 0;
    for (int64_t i = 0; i < points; ++i) {
        next_flags(g, &at, &flags, &repeat, &ok);
        if (!ok) return false;
        x_bytes += (flags & 2) ? 1 : ((flags & 16) ? 0 : 2);
        y_bytes += (flags & 4) ? 1 : ((flags & 32) ? 0 : 2);
    }
    if (!g.has(at, x_bytes + y_bytes)) return false;
    // Coordinates as the baker accumulates them (16 bits), for their
    // extent; and the contours that start off the curve.
    const uint64_t x_at_begin = at;
    uint64_t xa = x_at_begin;
    uint64_t ya = x_at_begin + x_bytes;
    int32_t x = 0;
    int32_t y = 0;
    double largest = 0.0;
    uint64_t fa = flags_begin;
    repeat = 0;
    int32_t contour = 0;
    int64_t next_end = g.u16(ends, &ok);
    bool contour_first = true;
    for (int64_t i = 0; i < points; ++i) {
        next_flags(g, &fa, &flags, &repeat, &ok);
        if (flags & 2) {
            const int32_t d = static_cast<int32_t>(g.u8(xa++, &ok));
            x += (flags & 16) ? d : -d;
        } else if (!(flags & 16)) {
            x += static_cast<int16_t>(g.u16(xa, &ok));
            xa += 2;
        }
        if (flags & 4) {
            const int32_t d = static_cast<int32_t>(g.u8(ya++, &ok));
            y += (flags & 32) ? d : -d;
        } else if (!(flags & 32)) {
            y += static_cast<int16_t>(g.u16(ya, &ok));
            ya += 2;
        }
        x = static_cast<int16_t>(x);
        y = static_cast<int16_t>(y);
        largest = std::fmax(largest, std::fmax(std::fabs(static_cast<double>(x)), std::fabs(static_cast<double>(y))));
        if (contour_first) {
            contour_start = i;
            // A contour that starts off the curve takes its start from the
            // point after; that point must be its own.
            if (!(flags & 1) && next_end == contour_start) return false;
            contour_first = false;
        }
        if (i == next_end && ++contour < contours) {
            next_end = g.u16(ends + 2 * static_cast<uint64_t>(contour), &ok);
            contour_first = true;
        }
    }
    if (!ok) return false;
    *vertices = points + 2 * static_cast<int64_t>(contours);
    *extent = largest;
    return true;
}

// Adds a component's expansion to its compound glyph's: the component's
// own work, then the append, which moves every vertex gathered so far.
bool add_component(const OutlineCheck& c, int64_t component, Expansion* e) {
    e->visits = add_saturating(e->visits, c.visits[component]);
    e->copies = add_saturating(e->copies, c.copies[component]);
    if (c.vertices[component] > 0) {
        e->vertices += c.vertices[component];
        e->copies = add_saturating(e->copies, static_cast<uint64_t>(e->vertices));
    }
    if (c.height[component] + 1 > e->height) e->height = c.height[component] + 1;
    return e->vertices <= kMaxOutlineVertices && e->visits <= kMaxGlyphVisits && e->copies <= kMaxGlyphCopies;
}

// A compound outline: every component placed by x and y offsets (the baker
// cannot place by matching points), its transform within the file, its
// glyph sound, the transformed coordinates within 16 bits, and its
// expansion within the budgets above.
bool check_compound(const Font& f, const Span& g, int32_t depth, OutlineCheck* c, Expansion* out,
                    double* extent) {
    bool ok = true;
    uint64_t at = g.begin + 10;
    Expansion total{0, 1, 0, 0, 0};
    double largest = 0.0;
    for (bool more = true; more;) {
        const uint32_t flags = g.u16(at, &ok);
        const uint32_t component = g.u16(at + 2, &ok);
        at += 4;
        if (!ok || !(flags & 2)) return false;
        double e = 0.0;
        double fy = 0.0;
        if (flags & 1) {
            e = g.s16(at, &ok);
            fy = g.s16(at + 2, &ok);
            at += 4;
        } else {
            e = static_cast<int8_t>(g.u8(at, &ok));
            fy = static_cast<int8_t>(g.u8(at + 1, &ok));
            at += 2;
        }
        float mtx[4] = {1, 0, 0, 1};
        if (flags & (1u << 3)) {
            mtx[0] = mtx[3] = static_cast<float>(g.s16(at, &ok)) / 16384.0f;
            at += 2;
        } else if (flags & (1u << 6)) {
            mtx[0] = static_cast<float>(g.s16(at, &ok)) / 16384.0f;
            mtx[3] = static_cast<float>(g.s16(at + 2, &ok)) / 16384.0f;
            at += 4;
        } else if (flags & (1u << 7)) {
            for (int32_t k = 0; k < 4; ++k) mtx[k] = static_cast<float>(g.s16(at + 2 * k, &ok)) / 16384.0f;
            at += 8;
        }
        if (!ok || !g.has(at, 0)) return false;
        more = (flags & (1u << 5)) != 0;
        if (++total.components > kMaxComponents) return false;
        // A component past the glyph count is drawn as nothing, but it is
        // still looked up.
        if (static_cast<int32_t>(component) >= f.num_glyphs) {
            if (++total.visits > kMaxGlyphVisits) return false;
            continue;
        }
        if (!check_outline(f, component, depth + 1, c) || !add_component(*c, component, &total)) return false;
        const double b = c->extent[component];
        const double m = std::sqrt(static_cast<double>(mtx[0]) * mtx[0] + static_cast<double>(mtx[1]) * mtx[1]);
        const double n = std::sqrt(static_cast<double>(mtx[2]) * mtx[2] + static_cast<double>(mtx[3]) * mtx[3]);
        // A little room for the baker's single-precision rounding.
        const double px = m * ((std::fabs(mtx[0]) + std::fabs(mtx[2])) * b + std::fabs(e)) * 1.001 + 1.0;
        const double py = n * ((std::fabs(mtx[1]) + std::fabs(mtx[3])) * b + std::fabs(fy)) * 1.001 + 1.0;
        if (px > 32767.0 || py > 32767.0) return false;
        largest = std::fmax(largest, std::fmax(px, py));
    }
    *out = total;
    *extent = largest;
    return true;
}

// A glyph reached depth components below a character's glyph: sound, and
// its longest chain below it within the depth bound from there. A glyph
// already found sound is not walked again, but its chain is still measured
// against the depth it is reached at now.
bool check_outline(const Font& f, int64_t glyph, int32_t depth, OutlineCheck* c) {
    if (glyph < 0 || glyph >= f.num_glyphs) return false;
    if (c->state[glyph] == 2) return depth + c->height[glyph] <= kMaxComponentDepth;
    if (c->state[glyph] == 1 || depth > kMaxComponentDepth) return false;
    c->state[glyph] = 1;
    uint64_t begin = 0;
    uint64_t end = 0;
    if (!glyph_range(f, glyph, &begin, &end)) return false;
    Expansion e{0, 1, 0, 0, 0};
    double extent = 0.0;
    if (begin != end) {
        const Span g{f.bytes, begin, end};
        bool ok = true;
        const int32_t contours = g.s16(begin, &ok);
        const int32_t x_min = g.s16(begin + 2, &ok);
        const int32_t y_min = g.s16(begin + 4, &ok);
        const int32_t x_max = g.s16(begin + 6, &ok);
        const int32_t y_max = g.s16(begin + 8, &ok);
        // The baker sizes a glyph's bitmap from its box.
        if (!ok || x_min > x_max || y_min > y_max) return false;
        if (contours > 0 && !check_simple(g, contours, &e.vertices, &extent)) return false;
        if (contours < 0 && !check_compound(f, g, depth, c, &e, &extent)) return false;
    }
    c->state[glyph] = 2;
    c->vertices[glyph] = e.vertices;
    c->extent[glyph] = extent;
    c->visits[glyph] = e.visits;
    c->copies[glyph] = e.copies;
    c->height[glyph] = e.height;
    return true;
}

// The advance and side bearing reads of a glyph's metrics.
bool metrics_fit(const Font& f, int64_t glyph) {
    const uint64_t h = f.hmtx.begin;
    const uint64_t n = static_cast<uint64_t>(f.long_metrics);
    if (static_cast<uint64_t>(glyph) < n) return f.hmtx.has(h + 4 * static_cast<uint64_t>(glyph), 4);
    return f.hmtx.has(h + 4 * (n - 1), 2) && f.hmtx.has(h + 4 * n + 2 * (static_cast<uint64_t>(glyph) - n), 2);
}

OutlineCheck g_outlines;

}  // namespace

int32_t gfx_font_file_is_sound(const uint8_t* bytes, int64_t size) {
    if (bytes == nullptr || size < 12) return 0;
    Font f{};
    f.bytes = bytes;
    f.size = static_cast<uint64_t>(size);
    f.file = Span{bytes, 0, f.size};
    bool ok = true;
    // TrueType outlines only: the loader's CFF reader follows its offsets
    // with no bound at all.
    const uint32_t version = f.file.u32(0, &ok);
    if (version != 0x00010000u && version != 0x74727565u) return 0;  // 'true'
    const uint64_t tables = f.file.u16(4, &ok);
    if (!f.file.has(12, 16 * tables)) return 0;
    for (uint64_t t = 0; t < tables; ++t) {
        const uint64_t record = 12 + 16 * t;
        if (!f.file.has(f.file.u32(record + 8, &ok), f.file.u32(record + 12, &ok))) return 0;
    }
    if (!find_table(&f, "cmap", &f.cmap) || !find_table(&f, "head", &f.head) || !find_table(&f, "hhea", &f.hhea) ||
        !find_table(&f, "hmtx", &f.hmtx) || !find_table(&f, "loca", &f.loca) || !find_table(&f, "glyf", &f.glyf) ||
        !find_table(&f, "maxp", &f.maxp)) {
        return 0;
    }
    f.loca_format = static_cast<int32_t>(f.head.u16(f.head.begin + 50, &ok));
    f.num_glyphs = static_cast<int32_t>(f.maxp.u16(f.maxp.begin + 4, &ok));
    const int32_t ascent = f.hhea.s16(f.hhea.begin + 4, &ok);
    const int32_t descent = f.hhea.s16(f.hhea.begin + 6, &ok);
    f.hhea.s16(f.hhea.begin + 8, &ok);  // the line gap
    f.long_metrics = static_cast<int32_t>(f.hhea.u16(f.hhea.begin + 34, &ok));
    // A font without height has no pixel scale; without long metrics the
    // last advance lies before the table.
    if (!ok || f.loca_format > 1 || ascent - descent <= 0 || f.long_metrics < 1 || !choose_index_map(&f)) return 0;

    OutlineCheck* const c = &g_outlines;
    memset(c->state, 0, sizeof c->state);
    for (int32_t cp = kFirstChar; cp <= kLastChar; ++cp) {
        const int64_t glyph = glyph_for(f, cp);
        if (glyph < 0 || glyph >= f.num_glyphs || !metrics_fit(f, glyph)) return 0;
        if (!check_outline(f, glyph, 0, c)) return 0;
    }
    return 1;
}
