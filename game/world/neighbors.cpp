#include "game/world/neighbors.h"

#include "game/world/flock_grid.h"
#include "game/world/neighbor_candidates.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr float kNeighborRadiusSq = 19600.0f;  // 140 px

constexpr float kCellWidth = 80.0f;
constexpr float kCellHeight = 75.0f;
constexpr float kGridTop = 96.0f;

// Buckets of 24 px searched six around: every sheep whose coordinates both
// lie within 143 px of another's is in that block, and a sheep farther than
// 141 px on either axis is beyond the radius however the sums round. Small
// buckets let a crowded flock's search, whose ten lie close, read only the
// few rings that last tick's list says can hold them.
constexpr float kSearchCell = 24.0f;
constexpr int32_t kSearchReach = 6;
// Below this many sheep testing every pair costs less than keeping
// candidates across ticks.
constexpr int32_t kKeptFrom = 4;

void build_grid(int32_t flock) {
    for (int32_t c = 0; c < kGridCells; ++c) app_world_grid_head[c] = -1;
    for (int32_t i = 0; i < flock; ++i) {
        const int32_t cx = clamp_i32(f32_to_i32_sat(app_world_sheep_x[i] / kCellWidth), 0, kGridColumns - 1);
        const int32_t cy =
            clamp_i32(f32_to_i32_sat((app_world_sheep_y[i] - kGridTop) / kCellHeight), 0, kGridRows - 1);
        const int32_t cell = cx + cy * kGridColumns;
        app_world_grid_next[i] = app_world_grid_head[cell];
        app_world_grid_head[cell] = i;
        app_world_neighbor_count[i] = 0;
    }
}

// One sheep's list while it is built: slots with their squared distances
// and identities.
struct NeighborList {
    int32_t count = 0;
    float bound = kNeighborRadiusSq;  // a sheep farther than this cannot be among the ten
    int32_t slot[kNeighborSlots];
    int32_t identity[kNeighborSlots];
    float dist[kNeighborSlots];
};

// The list's order: nearer first, then the lower identity, then the lower
// slot. Built from the candidates in slot order, a new sheep goes after
// every entry of equal distance and identity; comparing slots last gives the
// same order whatever order the candidates come in.
bool precedes(float d, int32_t id, int32_t k, const NeighborList& list, int32_t p) {
    if (d != list.dist[p]) return d < list.dist[p];
    if (id != list.identity[p]) return id < list.identity[p];
    return k < list.slot[p];
}

// Inserts k before the first entry it precedes; a full list drops its last.
// The new entry goes in at the end and moves down past every entry it
// precedes: the list is in order, so it stops where the first of them was.
// Most newcomers come late in a search and stop at once, and the one-slot
// moves leave no block copy for the compiler to turn into a memmove call.
void insert_neighbor(NeighborList& list, int32_t k, float d) {
    const int32_t id = app_world_sheep_identity[k];
    int32_t p = list.count;
    if (p == kNeighborSlots) {
        if (!precedes(d, id, k, list, kNeighborSlots - 1)) return;
        p = kNeighborSlots - 1;
    } else {
        list.count = list.count + 1;
    }
    while (p > 0 && precedes(d, id, k, list, p - 1)) {
        list.slot[p] = list.slot[p - 1];
        list.identity[p] = list.identity[p - 1];
        list.dist[p] = list.dist[p - 1];
        p = p - 1;
    }
    list.slot[p] = k;
    list.identity[p] = id;
    list.dist[p] = d;
}

// The same two differences, two products and sum as distance_squared, here
// so that the compiler can keep them in registers.
float squared_distance(float xj, float yj, int32_t k) {
    const float dx = xj - app_world_sheep_x[k];
    const float dy = yj - app_world_sheep_y[k];
    const float xx = dx * dx;
    const float yy = dy * dy;
    return xx + yy;
}

void consider(NeighborList& list, int32_t j, float xj, float yj, int32_t k) {
    if (k == j || app_world_sheep_settled[k]) return;
    const float d = squared_distance(xj, yj, k);
    if (!(d < kNeighborRadiusSq)) return;
    // Most candidates of a crowded flock fail at the end of a full list.
    if (list.count == kNeighborSlots && d > list.dist[kNeighborSlots - 1]) return;
    insert_neighbor(list, k, d);
}

void store_list(int32_t j, const NeighborList& list) {
    app_world_neighbor_count[j] = list.count;
    for (int32_t p = 0; p < list.count; ++p) app_world_neighbor_ids[j * kNeighborSlots + p] = list.slot[p];
}

// The buckets x0 .. x1 of a row, whose place in the box is `base` when
// InBox.
template <bool InBox>
[[gnu::always_inline]] inline FlockGridSpan row_span(const FlockGrid& grid, int32_t row, int32_t base, int32_t x0,
                                                     int32_t x1) {
    if constexpr (InBox) {
        return flock_grid_span_at(grid, base, x0, x1);
    } else {
        return flock_grid_span(grid, row, x0, x1);
    }
}

// The rings of buckets around a sheep that can hold one of its ten: a sheep
// in ring r is more than (r - 1) x 24 - 1 px away on one axis, so with a
// pixel to spare for rounding, ring r >= 2 is needed only while the list's
// bound reaches (r - 1) x 24 - 2 px.
int32_t search_reach(float bound) {
    int32_t reach = 1;
    while (reach < kSearchReach) {
        const float edge = static_cast<float>(reach) * kSearchCell - 2.0f;
        if (bound < edge * edge) break;
        reach = reach + 1;
    }
    return reach;
}

// Scratch for one search's hits: the block holds each member once, so at
// most the whole flock.
struct SpanHits {
    int32_t entry[kSheepCapacity];
    float d[kSheepCapacity];
};

// Up to this many hits a list is taken by ranking every hit against all the
// others side by side, which costs no mispredicted branch; a search with
// more (a sheep with no usable bound from last tick in a crowd) inserts them
// one by one. Either way the list is the ten that precede all others.
constexpr int32_t kRankedUpTo = 32;

// A search's hits other than the sheep itself, padded to whole lanes.
struct RankedHits {
    alignas(32) float d[kRankedUpTo + 8];
    alignas(32) int32_t identity[kRankedUpTo + 8];
    alignas(32) int32_t slot[kRankedUpTo + 8];
};

// Each hit's place in the list is the number of hits that precede it (see
// precedes: no two hits share a slot, so the places are distinct); the ten
// with places 0 to 9 are the list. The places of W hits are counted side by
// side, one lane each, against each hit in turn.
template <int W>
[[gnu::always_inline]] inline void rank_hits(NeighborList& list, RankedHits& r, int32_t m) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const int32_t padded = (m + W - 1) / W * W;
    // One group of lanes past the hits, whatever of it the last group reads:
    // stored whole, as small loops here would become library calls.
    const Lanes zero_d = Lanes{};
    const Mask zero = Mask{};
    __builtin_memcpy(r.d + m, &zero_d, sizeof zero_d);
    __builtin_memcpy(r.identity + m, &zero, sizeof zero);
    __builtin_memcpy(r.slot + m, &zero, sizeof zero);
    for (int32_t h = 0; h < padded; h += W) {
        Lanes dh;
        Mask ih;
        Mask sh;
        __builtin_memcpy(&dh, r.d + h, sizeof dh);
        __builtin_memcpy(&ih, r.identity + h, sizeof ih);
        __builtin_memcpy(&sh, r.slot + h, sizeof sh);
        Mask place = Mask{};
        for (int32_t o = 0; o < m; ++o) {
            const Lanes d = Lanes{} + r.d[o];
            const Mask id = Mask{} + r.identity[o];
            const Mask slot = Mask{} + r.slot[o];
            const Mask precede = (d < dh) | ((d == dh) & ((id < ih) | ((id == ih) & (slot < sh))));
            place = place - precede;
        }
        const int32_t lanes = min_i32(W, m - h);
        for (int32_t l = 0; l < lanes; ++l) {
            const int32_t at = place[l];
            if (at < kNeighborSlots) {
                list.slot[at] = r.slot[h + l];
                list.identity[at] = r.identity[h + l];
                list.dist[at] = r.d[h + l];
            }
        }
    }
    list.count = min_i32(m, kNeighborSlots);
}

// Every bucket within `reach` of (cx, cy), one span per row: the packed
// entries of a row's buckets lie side by side. The order the candidates come
// in does not change the list (see precedes). A sheep beyond the list's
// bound, which stays fixed for the search, could not enter it.
//
// InBox: the whole block lies in the grid's box (always so around a member),
// and its spans are read without the tests for buckets outside the box.
template <int W, bool InBox>
[[gnu::always_inline]] inline void search_block(const FlockGrid& grid, NeighborList& list, SpanHits& hits,
                                                RankedHits& ranked, int32_t j,
                                                int32_t cx, int32_t cy, int32_t reach) {
    const float xj = app_world_sheep_x[j];
    const float yj = app_world_sheep_y[j];
    const int32_t x0 = max_i32(cx - reach, 0);
    const int32_t x1 = min_i32(cx + reach, grid.columns - 1);
    const int32_t y0 = max_i32(cy - reach, 0);
    const int32_t y1 = min_i32(cy + reach, grid.rows - 1);
    int32_t n = 0;
    for (int32_t by = y0; by <= y1; ++by) {
        const int32_t base = InBox ? flock_grid_row_base(grid, by) : 0;
        const FlockGridSpan span = row_span<InBox>(grid, by, base, x0, x1);
        n = n + flock_grid_span_hits<W>(grid, span, xj, yj, -1, kNeighborRadiusSq, list.bound, hits.entry + n,
                                        hits.d + n);
    }
    if (n <= kRankedUpTo) {
        int32_t m = 0;
        for (int32_t h = 0; h < n; ++h) {
            const int32_t k = grid.slot[hits.entry[h]];
            if (k == j) continue;
            ranked.d[m] = hits.d[h];
            ranked.identity[m] = app_world_sheep_identity[k];
            ranked.slot[m] = k;
            m = m + 1;
        }
        rank_hits<W>(list, ranked, m);
        return;
    }
    for (int32_t h = 0; h < n; ++h) {
        const int32_t k = grid.slot[hits.entry[h]];
        if (k == j) continue;
        const float d = hits.d[h];
        // Most candidates of a crowded flock fail at the end of a full list.
        if (list.count == kNeighborSlots && d > list.dist[kNeighborSlots - 1]) continue;
        insert_neighbor(list, k, d);
    }
}

}  // namespace

int32_t neighbor_list_length(int32_t i) {
    if (i < 0 || i >= kSheepCapacity) return 0;
    return clamp_i32(app_world_neighbor_count[i], 0, kNeighborSlots);
}

void build_neighbor_lists_every_pair() {
    const int32_t flock = world_sheep_limit();
    build_grid(flock);
    for (int32_t j = 0; j < flock; ++j) {
        NeighborList list;
        for (int32_t k = 0; k < flock; ++k) consider(list, j, app_world_sheep_x[j], app_world_sheep_y[j], k);
        store_list(j, list);
    }
}

void build_neighbor_lists() {
    const int32_t flock = world_sheep_limit();
    if (flock < kKeptFrom) {
        build_neighbor_lists_every_pair();
        return;
    }
    int32_t counts[kSheepCapacity];
    int32_t cells[kSheepCapacity];
    if (!neighbor_candidates_lists(flock, counts, cells)) {
        // Positions no bound holds: the buckets take what they can.
        build_neighbor_lists_bucketed();
        return;
    }
    // The grid as build_grid fills it, from the cells found on lanes.
    for (int32_t c = 0; c < kGridCells; ++c) app_world_grid_head[c] = -1;
    for (int32_t i = 0; i < flock; ++i) {
        app_world_grid_next[i] = app_world_grid_head[cells[i]];
        app_world_grid_head[cells[i]] = i;
        app_world_neighbor_count[i] = counts[i];
    }
}

namespace {

// Every sheep's list from the buckets, on lanes of W.
template <int W>
[[gnu::always_inline]] inline void search_lists(const FlockGrid& search, const float* bounds, int32_t flock) {
    SpanHits hits;
    RankedHits ranked;
    for (int32_t j = 0; j < flock; ++j) {
        NeighborList list;
        list.bound = bounds[j];
        const int32_t cx = flock_grid_column(search, app_world_sheep_x[j]);
        const int32_t cy = flock_grid_row(search, app_world_sheep_y[j]);
        const int32_t reach = search_reach(list.bound);
        // A settled sheep may stand beyond the free flock's box.
        if (flock_grid_box_holds(search, cx - reach, cy - reach, cx + reach, cy + reach)) {
            search_block<W, true>(search, list, hits, ranked, j, cx, cy, reach);
        } else {
            search_block<W, false>(search, list, hits, ranked, j, cx, cy, reach);
        }
        store_list(j, list);
    }
}

void search_lists_portable(const FlockGrid& search, const float* bounds, int32_t flock) {
    search_lists<4>(search, bounds, flock);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void search_lists_wide(const FlockGrid& search, const float* bounds, int32_t flock) {
    search_lists<8>(search, bounds, flock);
}
#else
void search_lists_wide(const FlockGrid& search, const float* bounds, int32_t flock) {
    search_lists<4>(search, bounds, flock);
}
#endif

}  // namespace

void build_neighbor_lists_bucketed() {
    const int32_t flock = world_sheep_limit();
    FlockGrid search;
    const bool bucketed = flock_grid_build(search, kSearchCell, kSearchReach, app_world_sheep_x, app_world_sheep_y,
                                           flock, [](int32_t s) { return !app_world_sheep_settled[s]; });
    if (!bucketed) {
        build_neighbor_lists_every_pair();
        return;
    }
    // Last tick's lists give each sheep a bound before build_grid clears
    // the counts.
    float bounds[kSheepCapacity];
    neighbor_list_bounds(flock, bounds);
    build_grid(flock);
    if (maths_lanes() == MathsLanes::wide) {
        search_lists_wide(search, bounds, flock);
    } else {
        search_lists_portable(search, bounds, flock);
    }
}
