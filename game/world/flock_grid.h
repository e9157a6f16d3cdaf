// A scratch bucket grid over sheep positions, for finding the few sheep near
// a point without testing every pair. It only narrows a search: callers test
// each candidate exactly as they would without it, so the grid changes which
// pairs are looked at, never what a pair gives.
//
// Buckets are squares of `cell` px from the world origin; positions outside
// the covered area fall into the edge buckets, so a bucket may hold more
// than its square, never less. Two positions whose coordinates both differ
// by at most cell - 1 lie in the same or adjacent buckets.
//
// The buckets are packed one after another in row-major order, each with its
// slots ascending and their positions beside them: the buckets of one row
// from column a to column b are a single span (flock_grid_span), scanned
// without chasing links.
//
// Only the box of buckets from the members' first to last column and row
// has its starts counted and summed; every bucket outside it is empty, so
// its start follows from the box's edge. Building the grid thus costs what
// the flock and the ground it covers cost, not what the field does.
#pragma once

#include <cstdint>

#include "game/world/world_model.h"
#include "guest_runtime/maths.h"

// Beyond this magnitude (or for NaN and infinities) the rounding of a
// coordinate divided by the cell size is no longer negligible against the
// margin above; a caller that meets such a position searches everything.
constexpr float kFlockGridSafeCoordinate = 65536.0f;

struct FlockGrid {
    // Room for 24 px buckets over the largest fields.
    static constexpr int32_t kMaxColumns = 128;
    static constexpr int32_t kMaxRows = 80;
    float cell = 1.0f;
    int32_t columns = 1;
    int32_t rows = 1;
    // The box that holds every member: its first column and row and its
    // size in buckets (0 by 0 when there are no members).
    int32_t box_column = 0;
    int32_t box_row = 0;
    int32_t box_columns = 0;
    int32_t box_rows = 0;
    int32_t total = 0;                          // packed entries
    // Lane-parallel scans may read a whole group of lanes past a span's
    // end: the packed entries have that many more, slot -1 at (0, 0).
    static constexpr int32_t kLanePad = 8;
    // First packed entry of each bucket of the box, row-major; the last is
    // the total.
    int32_t start[kMaxColumns * kMaxRows + 1];
    int32_t slot[kSheepCapacity + kLanePad];    // packed entries: the sheep's slot (-1 beyond the last)
    float x[kSheepCapacity + kLanePad];         // and its position, copied bit for bit
    float y[kSheepCapacity + kLanePad];
};

// The packed entries of one row's buckets from column x0 to x1: first .. end.
struct FlockGridSpan {
    int32_t first;
    int32_t end;
};

// True when x is a finite value of safe magnitude.
bool flock_grid_safe(float x);

// Buckets every slot s below `count` for which `member(s)` holds, at (xs[s],
// ys[s]). Within a bucket the slots are listed in ascending order. The box
// reaches `margin` buckets beyond the members' on every side (within the
// grid), so that a search that far around a member stays inside it. False
// (and nothing usable) when a member's position is not safe.
template <typename Member>
bool flock_grid_build(FlockGrid& grid, float cell, int32_t margin, const float* xs, const float* ys, int32_t count,
                      Member member);

// Bucket column and row of a position (inline: every search asks them for
// every sheep).
inline int32_t flock_grid_column(const FlockGrid& grid, float x) {
    return clamp_i32(f32_to_i32_sat(x / grid.cell), 0, grid.columns - 1);
}

inline int32_t flock_grid_row(const FlockGrid& grid, float y) {
    return clamp_i32(f32_to_i32_sat(y / grid.cell), 0, grid.rows - 1);
}

// Sets the grid's size for the current field.
void flock_grid_size(FlockGrid& grid, float cell);

// The packed entries before bucket (column, row) in row-major order; column
// may be `columns`, the end of the row. Rows above the box hold nothing
// before them, rows below it everything; within the box's rows, columns
// left of it start where its first does and columns right of it where the
// next row does, which is where the box's row stride leads.
inline int32_t flock_grid_before(const FlockGrid& grid, int32_t column, int32_t row) {
    if (row < grid.box_row) return 0;
    if (row >= grid.box_row + grid.box_rows) return grid.total;
    const int32_t c = clamp_i32(column - grid.box_column, 0, grid.box_columns);
    return grid.start[(row - grid.box_row) * grid.box_columns + c];
}

inline FlockGridSpan flock_grid_span(const FlockGrid& grid, int32_t row, int32_t x0, int32_t x1) {
    return FlockGridSpan{flock_grid_before(grid, x0, row), flock_grid_before(grid, x1 + 1, row)};
}

// True when the buckets from (x0, y0) to (x1, y1), cut to the grid, all lie
// in the box.
inline bool flock_grid_box_holds(const FlockGrid& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return max_i32(x0, 0) >= grid.box_column && max_i32(y0, 0) >= grid.box_row &&
           min_i32(x1, grid.columns - 1) < grid.box_column + grid.box_columns &&
           min_i32(y1, grid.rows - 1) < grid.box_row + grid.box_rows;
}

// flock_grid_span for a row and columns inside the box, without the tests,
// in two steps so that a search reads the row's place once: starts[base + c]
// is the start of bucket c of the row, and the start after its column x1 is
// the next one in the box's row-major order, the first of the next row when
// x1 is the box's last column.
inline int32_t flock_grid_row_base(const FlockGrid& grid, int32_t row) {
    return (row - grid.box_row) * grid.box_columns - grid.box_column;
}

inline FlockGridSpan flock_grid_span_at(const FlockGrid& grid, int32_t row_base, int32_t x0, int32_t x1) {
    return FlockGridSpan{grid.start[row_base + x0], grid.start[row_base + x1 + 1]};
}

// --- Lane-parallel span scans ------------------------------------------------
// W lanes of f32 (4 on every target, 8 inside functions built for AVX2),
// each lane doing exactly the scalar operations.

template <int W>
struct FlockLanes {
    typedef float Lanes __attribute__((vector_size(4 * W)));
    typedef int32_t Mask __attribute__((vector_size(4 * W)));
};

// The lanes of a mask as bits, lane 0 lowest.
[[gnu::always_inline]] inline uint32_t flock_lane_bits(const FlockLanes<4>::Mask& m) {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<uint32_t>(__builtin_ia32_movmskps(__builtin_bit_cast(FlockLanes<4>::Lanes, m)));
#else
    uint32_t bits = 0;
    for (int l = 0; l < 4; ++l) bits |= (m[l] != 0 ? 1u : 0u) << l;
    return bits;
#endif
}

[[gnu::always_inline]] inline uint32_t flock_lane_bits(const FlockLanes<8>::Mask& m) {
    FlockLanes<4>::Mask low;
    FlockLanes<4>::Mask high;
    __builtin_memcpy(&low, &m, sizeof low);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&m) + sizeof low, sizeof high);
    return flock_lane_bits(low) | (flock_lane_bits(high) << 4);
}

// The squared distances from (vx, vy) of the W packed entries from p on,
// (px - x)^2 + (py - y)^2 with each product rounded before the sum, as
// distance_squared gives them, into *d; their slots into *slots.
// Out-parameters, not a returned vector: an 8-lane value crossing a call
// would change its ABI where AVX is not enabled.
template <int W>
[[gnu::always_inline]] inline void flock_grid_block_squares(const FlockGrid& grid, int32_t p,
                                                            const typename FlockLanes<W>::Lanes& vx,
                                                            const typename FlockLanes<W>::Lanes& vy,
                                                            typename FlockLanes<W>::Lanes* d,
                                                            typename FlockLanes<W>::Mask* slots) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    Lanes px;
    Lanes py;
    __builtin_memcpy(&px, grid.x + p, sizeof px);
    __builtin_memcpy(&py, grid.y + p, sizeof py);
    __builtin_memcpy(slots, grid.slot + p, sizeof *slots);
    const Lanes dx = px - vx;
    const Lanes dy = py - vy;
    const Lanes xx = dx * dx;
    const Lanes yy = dy * dy;
    *d = xx + yy;
}

// The entries of a span with a slot above `after` whose squared distance
// from (x, y) is below `below` and at most `at_most`, in span order (-1 for
// every entry): their packed indices and squared
// distances into hit_entry and hit_d (room for the span's length); returns
// how many. The square is the one distance_squared gives, (px - x)^2 +
// (py - y)^2 with each product rounded before the sum (the differences'
// signs do not matter to it), and a NaN one is never a hit. Lanes past the
// span's end read the padding and are left out.
template <int W>
[[gnu::always_inline]] inline int32_t flock_grid_span_hits(const FlockGrid& grid, FlockGridSpan span, float x, float y,
                                                           int32_t after, float below, float at_most,
                                                           int32_t* hit_entry, float* hit_d) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const Lanes vx = Lanes{} + x;
    const Lanes vy = Lanes{} + y;
    const Lanes vbelow = Lanes{} + below;
    const Lanes vat_most = Lanes{} + at_most;
    const Mask vafter = Mask{} + after;
    Mask lane;
    for (int l = 0; l < W; ++l) lane[l] = l;
    int32_t n = 0;
    for (int32_t p = span.first; p < span.end; p += W) {
        Lanes d;
        Mask slots;
        flock_grid_block_squares<W>(grid, p, vx, vy, &d, &slots);
        const Mask in_span = (lane + p) < span.end;
        const Mask takes = (d < vbelow) & (d <= vat_most) & in_span & (slots > vafter);
        uint32_t bits = flock_lane_bits(takes);
        while (bits != 0) {
            const int l = __builtin_ctz(bits);
            hit_entry[n] = p + l;
            hit_d[n] = d[l];
            n = n + 1;
            bits &= bits - 1;
        }
    }
    return n;
}

// Lowers each lane of *least to the squared distances from (x, y) of the
// span's entries in that lane whose slot is above `after`, each square as in
// flock_grid_span_hits; a NaN square never wins. As no square is -0, the
// least of many spans is the same whichever lane and order each came in, so
// a search carries the lanes over all its spans and takes their least once
// (flock_lanes_least).
template <int W>
[[gnu::always_inline]] inline void flock_grid_span_least(const FlockGrid& grid, FlockGridSpan span, float x, float y,
                                                         int32_t after, typename FlockLanes<W>::Lanes* least) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const Lanes vx = Lanes{} + x;
    const Lanes vy = Lanes{} + y;
    const Mask vafter = Mask{} + after;
    Lanes low = *least;
    Mask lane;
    for (int l = 0; l < W; ++l) lane[l] = l;
    for (int32_t p = span.first; p < span.end; p += W) {
        Lanes d;
        Mask slots;
        flock_grid_block_squares<W>(grid, p, vx, vy, &d, &slots);
        const Mask takes = ((lane + p) < span.end) & (slots > vafter) & (d < low);
        low = takes ? d : low;
    }
    *least = low;
}

// The least of `best` and the lanes.
template <int W>
[[gnu::always_inline]] inline float flock_lanes_least(const typename FlockLanes<W>::Lanes& least, float best) {
    for (int l = 0; l < W; ++l) {
        if (least[l] < best) best = least[l];
    }
    return best;
}

template <typename Member>
bool flock_grid_build(FlockGrid& grid, float cell, int32_t margin, const float* xs, const float* ys, int32_t count,
                      Member member) {
    flock_grid_size(grid, cell);
    // Each member's column and row, and then its bucket's index in the box;
    // bucket -1 for a slot that is no member.
    int32_t column[kSheepCapacity];
    int32_t row[kSheepCapacity];
    int32_t bucket[kSheepCapacity];
    int32_t c0 = grid.columns;
    int32_t c1 = -1;
    int32_t r0 = grid.rows;
    int32_t r1 = -1;
    for (int32_t s = 0; s < count; ++s) {
        bucket[s] = -1;
        if (!member(s)) continue;
        if (!flock_grid_safe(xs[s]) || !flock_grid_safe(ys[s])) return false;
        bucket[s] = 0;
        column[s] = flock_grid_column(grid, xs[s]);
        row[s] = flock_grid_row(grid, ys[s]);
        c0 = min_i32(c0, column[s]);
        c1 = max_i32(c1, column[s]);
        r0 = min_i32(r0, row[s]);
        r1 = max_i32(r1, row[s]);
    }
    if (c1 < 0) {
        c0 = 0;
        r0 = 0;
    } else {
        c0 = max_i32(c0 - margin, 0);
        r0 = max_i32(r0 - margin, 0);
        c1 = min_i32(c1 + margin, grid.columns - 1);
        r1 = min_i32(r1 + margin, grid.rows - 1);
    }
    grid.box_column = c0;
    grid.box_row = r0;
    grid.box_columns = c1 - c0 + 1;  // 0 by 0 without members
    grid.box_rows = r1 - r0 + 1;
    const int32_t buckets = grid.box_columns * grid.box_rows;
    int32_t cursor[FlockGrid::kMaxColumns * FlockGrid::kMaxRows];
    for (int32_t b = 0; b <= buckets; ++b) grid.start[b] = 0;
    // Counted into the entry after each bucket's, then summed into starts.
    for (int32_t s = 0; s < count; ++s) {
        if (bucket[s] < 0) continue;
        bucket[s] = (column[s] - grid.box_column) + (row[s] - grid.box_row) * grid.box_columns;
        grid.start[bucket[s] + 1] = grid.start[bucket[s] + 1] + 1;
    }
    for (int32_t b = 0; b < buckets; ++b) {
        grid.start[b + 1] = grid.start[b + 1] + grid.start[b];
        cursor[b] = grid.start[b];
    }
    grid.total = grid.start[buckets];
    for (int32_t p = grid.total; p < grid.total + FlockGrid::kLanePad; ++p) {
        grid.slot[p] = -1;
        grid.x[p] = 0.0f;
        grid.y[p] = 0.0f;
    }
    // Ascending slots, each at its bucket's end: every bucket lists ascending.
    for (int32_t s = 0; s < count; ++s) {
        if (bucket[s] < 0) continue;
        const int32_t n = cursor[bucket[s]];
        cursor[bucket[s]] = n + 1;
        grid.slot[n] = s;
        grid.x[n] = xs[s];
        grid.y[n] = ys[s];
    }
    return true;
}
