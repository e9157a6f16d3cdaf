#include "game/world/separation.h"

#include <bit>

#include "game/world/flock_grid.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr int32_t kMaxPasses = 8;
constexpr float kOverlapSq = 576.0f;    // 24 px
constexpr float kNearBandSq = 784.0f;   // 28 px
constexpr float kOverlapDistance = 24.0f;
// Below this squared distance two intents coincide and part by identity.
constexpr float kCoincidentSq = 0.0001f;
// A little extra so that a resolved pair does not stay exactly at 24 px.
constexpr float kPushExtra = 0.001f;
constexpr float kOverlapDamping = 0.5f;
constexpr float kNearDamping = 0.25f;
// A constraint that moves an intent by more than this keeps the passes going.
constexpr float kSettleEpsilon = 0.0001f;
constexpr float kInfinity = __builtin_inff();

bool takes_part(int32_t i) {
    return app_world_sheep_active[i] && !app_world_sheep_settled[i];
}

// What relaxing a pair did.
enum class PairEffect { none, velocities, overlap };

// The offset from i to j and its square, as relax_pair reads them.
struct PairOffset {
    float dx;
    float dy;
    float e;
};

inline PairOffset pair_offset(int32_t i, int32_t j) {
    const float dx = app_world_intents_x[j] - app_world_intents_x[i];
    const float dy = app_world_intents_y[j] - app_world_intents_y[i];
    return PairOffset{dx, dy, dx * dx + dy * dy};
}

// A pair this far apart (or not a number apart) is left as it is.
inline bool pair_out_of_reach(const PairOffset& o) {
    return !(o.e < kNearBandSq);
}

// The root of a pair's square and the unit offset along which relax_pair
// moves it: what it computes first, taken apart so that many pairs' roots
// can be taken side by side. nx and ny are read only when the two do not
// coincide.
struct PairGeometry {
    float dx;
    float dy;
    float e;
    float d;
    float nx;
    float ny;
};

inline PairGeometry pair_geometry(const PairOffset& o) {
    const float d = sqrt_newton(o.e);
    return PairGeometry{o.dx, o.dy, o.e, d, o.dx / d, o.dy / d};
}

// One pair (i before j in slot order) at geometry g of pair_offset(i, j).
PairEffect relax_pair(int32_t i, int32_t j, const PairGeometry& g) {
    const float e = g.e;
    if (e < kOverlapSq) {
        const float d = g.d;
        float nx;
        float ny;
        if (e > kCoincidentSq) {
            nx = g.nx;
            ny = g.ny;
        } else {
            nx = app_world_sheep_identity[i] < app_world_sheep_identity[j] ? 1.0f : -1.0f;
            ny = 0.0f;
        }
        const float push = (kOverlapDistance - d) * 0.5f + kPushExtra;
        const float px = nx * push;
        const float py = ny * push;
        app_world_intents_x[i] = app_world_intents_x[i] - px;
        app_world_intents_y[i] = app_world_intents_y[i] - py;
        app_world_intents_x[j] = px + app_world_intents_x[j];
        app_world_intents_y[j] = py + app_world_intents_y[j];
        const float rel = (app_world_intents_vx[j] - app_world_intents_vx[i]) * nx +
                          (app_world_intents_vy[j] - app_world_intents_vy[i]) * ny;
        if (rel < 0.0f) {
            const float tx = nx * rel * kOverlapDamping;
            const float ty = ny * rel * kOverlapDamping;
            app_world_intents_vx[i] = tx + app_world_intents_vx[i];
            app_world_intents_vy[i] = ty + app_world_intents_vy[i];
            app_world_intents_vx[j] = app_world_intents_vx[j] - tx;
            app_world_intents_vy[j] = app_world_intents_vy[j] - ty;
        }
        return PairEffect::overlap;
    }
    if (kOverlapSq < e && e < kNearBandSq) {
        const float nx = g.nx;
        const float ny = g.ny;
        const float rel = (app_world_intents_vx[j] - app_world_intents_vx[i]) * nx +
                          (app_world_intents_vy[j] - app_world_intents_vy[i]) * ny;
        if (rel < 0.0f) {
            const float tx = nx * rel * kNearDamping;
            const float ty = ny * rel * kNearDamping;
            app_world_intents_vx[i] = tx + app_world_intents_vx[i];
            app_world_intents_vy[i] = ty + app_world_intents_vy[i];
            app_world_intents_vx[j] = app_world_intents_vx[j] - tx;
            app_world_intents_vy[j] = app_world_intents_vy[j] - ty;
            return PairEffect::velocities;
        }
    }
    return PairEffect::none;
}

// Every pair from (i0, j0) on, in slot order: j0 for i0, then every later
// i with all its later j. Marks the sheep a pair changed in `touched`.
bool pairs_every_pair_from(int32_t flock, int32_t i0, int32_t j0, uint8_t* touched) {
    bool moved = false;
    for (int32_t i = i0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        for (int32_t j = i == i0 ? j0 : i + 1; j < flock; ++j) {
            if (!takes_part(j)) continue;
            const PairOffset offset = pair_offset(i, j);
            if (pair_out_of_reach(offset)) continue;
            const PairEffect effect = relax_pair(i, j, pair_geometry(offset));
            if (effect == PairEffect::none) continue;
            touched[i] = 1;
            touched[j] = 1;
            if (effect == PairEffect::overlap) moved = true;
        }
    }
    return moved;
}

// The pairs of a pass without testing the ones that cannot act. A pair acts
// only below 784 (28 px); buckets of 48 px hold, in the eight around a
// sheep's own, every sheep whose coordinates both lay within 47 px of its
// own when they were bucketed. Pushes move sheep while the pass runs, so
// each sheep's drift since then is tracked: while no sheep has drifted more
// than 9 px on either axis, a pair outside the block is still more than
// 29 px apart on one axis and would do nothing. A push beyond that budget
// re-buckets everyone where they stand and the pass goes on from the next
// pair. The pairs looked at, in the order looked at, thus include every one
// that acts, and every result is the every-pair result bit for bit.
constexpr float kPairCell = 48.0f;
constexpr float kDriftBudget = 9.0f;
// Re-bucketing more often than this in one pass (sheep piled on one spot)
// hands the rest of the pass to the every-pair loop.
constexpr int32_t kMaxRebuilds = 16;
// Below this many sheep testing every pair costs less than bucketing them.
constexpr int32_t kBucketedFrom = 48;
constexpr int32_t kMarkWords = (kSheepCapacity + 63) / 64;
// Room for the candidate lists kept from pass to pass; a crowd that needs
// more gathers the rest afresh in every pass.
constexpr int32_t kCandidatePool = 12288;
// Room for the pairs in reach at the start of a pass; the sheep beyond it
// take their roots one pair at a time.
constexpr int32_t kNearPairCapacity = 2048;
// While at most this many sheep have been pushed in a pass, a sheep's pairs
// are read from the near pairs and the pushed sheep alone.
constexpr int32_t kShiftedListCapacity = 16;

// The pairs in reach when a pass starts, in the order the pass meets them,
// with each pair's offset and square: their roots are independent of each
// other, so they are taken side by side before the pass. A pair whose two
// sheep have not moved since still has that geometry, bit for bit.
struct NearPairs {
    int32_t count = 0;
    int32_t complete_below = 0;  // every in-reach pair of a sheep below this slot is listed
    int32_t first[kSheepCapacity];  // sheep i's pairs, ascending j: first[i] .. end[i]
    int32_t end[kSheepCapacity];
    int32_t j[kNearPairCapacity];
    float dx[kNearPairCapacity];
    float dy[kNearPairCapacity];
    float e[kNearPairCapacity];
    float d[kNearPairCapacity];
};

struct PairSearch {
    FlockGrid grid;
    bool bucketed = false;  // the grid stands for this tick's intents
    bool stale = false;     // a constraint moved a sheep beyond the drift budget
    // The last pass pushed too many sheep for its near pairs to pay off: a
    // crowd pressed together, whose pairs are then taken one at a time.
    bool crowded = false;
    int32_t column[kSheepCapacity];  // bucket of each sheep when bucketed
    int32_t row[kSheepCapacity];
    float drift[kSheepCapacity];     // largest axis movement since then, summed
    int32_t order[kSheepCapacity];   // candidates of one sheep, ascending
    uint64_t mark[kMarkWords] = {};  // candidate slots while they are ordered
    // Each sheep's candidates stay the same until the next re-bucketing, so
    // they are gathered once and kept: pool[first[i]] .. for count[i].
    uint8_t kept[kSheepCapacity];
    int32_t first[kSheepCapacity];
    int32_t count[kSheepCapacity];
    int32_t pool_used = 0;
    int32_t pool[kCandidatePool];
    uint8_t touched[kSheepCapacity];  // changed by a pair since its last constraints
    uint8_t at_rest[kSheepCapacity];  // its constraints last left it unchanged
    uint8_t shifted[kSheepCapacity];  // pushed by a pair since the pass's near pairs were listed
    // The shifted sheep in ascending order while there are few of them.
    int32_t shifted_count = 0;
    int32_t shifted_list[kShiftedListCapacity];
    NearPairs near;
};

bool bucket_pairs(PairSearch& search, int32_t flock) {
    search.bucketed =
        flock_grid_build(search.grid, kPairCell, 0, app_world_intents_x, app_world_intents_y, flock,
                         [](int32_t s) { return takes_part(s); });
    search.stale = false;
    search.pool_used = 0;
    if (!search.bucketed) return false;
    for (int32_t s = 0; s < flock; ++s) {
        search.column[s] = flock_grid_column(search.grid, app_world_intents_x[s]);
        search.row[s] = flock_grid_row(search.grid, app_world_intents_y[s]);
        search.drift[s] = 0.0f;
        search.kept[s] = 0;
    }
    return true;
}

// The bucketed sheep of i's block with a slot of at least `from`, into
// `order` in ascending order; returns their number.
int32_t gather_candidates(PairSearch& search, int32_t i, int32_t from) {
    const FlockGrid& grid = search.grid;
    const int32_t x0 = max_i32(search.column[i] - 1, 0);
    const int32_t x1 = min_i32(search.column[i] + 1, grid.columns - 1);
    const int32_t y0 = max_i32(search.row[i] - 1, 0);
    const int32_t y1 = min_i32(search.row[i] + 1, grid.rows - 1);
    int32_t top = -1;
    for (int32_t by = y0; by <= y1; ++by) {
        const FlockGridSpan span = flock_grid_span(grid, by, x0, x1);
        for (int32_t p = span.first; p < span.end; ++p) {
            const int32_t k = grid.slot[p];
            if (k < from) continue;
            search.mark[k >> 6] |= uint64_t{1} << (k & 63);
            top = max_i32(top, k);
        }
    }
    int32_t n = 0;
    if (top < 0) return 0;
    for (int32_t w = from >> 6; w <= (top >> 6); ++w) {
        uint64_t word = search.mark[w];
        search.mark[w] = 0;
        while (word != 0) {
            search.order[n++] = w * 64 + __builtin_ctzll(word);
            word &= word - 1;
        }
    }
    return n;
}

// All of i's candidates (slots above i): kept ones, or gathered and kept.
const int32_t* candidates_of(PairSearch& search, int32_t i, int32_t& n) {
    if (search.kept[i]) {
        n = search.count[i];
        return &search.pool[search.first[i]];
    }
    n = gather_candidates(search, i, i + 1);
    if (search.pool_used + n > kCandidatePool) return search.order;
    search.first[i] = search.pool_used;
    search.count[i] = n;
    search.kept[i] = 1;
    for (int32_t c = 0; c < n; ++c) search.pool[search.pool_used + c] = search.order[c];
    search.pool_used = search.pool_used + n;
    return &search.pool[search.first[i]];
}

int32_t abs_i32(int32_t v) {
    return v < 0 ? -v : v;
}

float axis_drift(float x0, float y0, float x1, float y1) {
    return max_f32(abs_f32(x1 - x0), abs_f32(y1 - y0));
}

void take_near_roots(NearPairs& near) {
    for (int32_t t = 0; t < near.count; ++t) near.d[t] = near.e[t];
    sqrt_newton_n(near.d, near.count);
}

// Scratch for one span's hits: a span holds at most the whole flock.
struct SpanHits {
    int32_t entry[kSheepCapacity];
    float e[kSheepCapacity];
};

// The pairs in reach sheep by sheep, each sheep's whole block read from the
// spans and its later slots kept, for as many sheep as the room holds: the
// way a crowd too dense to list whole is listed.
template <int W>
[[gnu::always_inline]] inline void list_near_pairs_by_rows(PairSearch& search, int32_t flock) {
    NearPairs& near = search.near;
    const FlockGrid& grid = search.grid;
    near.count = 0;
    near.complete_below = flock;
    for (int32_t i = 0; i < flock; ++i) {
        near.first[i] = 0;
        near.end[i] = 0;
    }
    SpanHits hits;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        const float xi = app_world_intents_x[i];
        const float yi = app_world_intents_y[i];
        const int32_t x0 = max_i32(search.column[i] - 1, 0);
        const int32_t x1 = min_i32(search.column[i] + 1, grid.columns - 1);
        const int32_t y0 = max_i32(search.row[i] - 1, 0);
        const int32_t y1 = min_i32(search.row[i] + 1, grid.rows - 1);
        const int32_t first = near.count;
        for (int32_t by = y0; by <= y1; ++by) {
            const FlockGridSpan span = flock_grid_span(grid, by, x0, x1);
            const int32_t n = flock_grid_span_hits<W>(grid, span, xi, yi, i, kNearBandSq, kInfinity, hits.entry, hits.e);
            for (int32_t h = 0; h < n; ++h) {
                const int32_t q = hits.entry[h];
                const int32_t j = grid.slot[q];
                if (near.count == kNearPairCapacity) {
                    near.complete_below = i;
                    near.count = first;
                    take_near_roots(near);
                    return;
                }
                // Into place among this sheep's pairs, ascending j.
                int32_t m = near.count;
                while (m > first && near.j[m - 1] > j) {
                    near.j[m] = near.j[m - 1];
                    near.dx[m] = near.dx[m - 1];
                    near.dy[m] = near.dy[m - 1];
                    near.e[m] = near.e[m - 1];
                    m = m - 1;
                }
                near.j[m] = j;
                near.dx[m] = grid.x[q] - xi;
                near.dy[m] = grid.y[q] - yi;
                near.e[m] = hits.e[h];
                near.count = near.count + 1;
            }
        }
        near.first[i] = first;
        near.end[i] = near.count;
    }
    take_near_roots(near);
}

// Lists the pairs in reach among the intents as they stand, with their
// roots, on lanes of W, the positions copied afresh beside the buckets.
// Each pair of sheep in the same or adjacent buckets is read once, from the
// one packed first: the rest of its bucket with the bucket to the right (one
// span of its row) and the three buckets below (one span of the next row).
// The few in reach are then put in order: by their lower slot, then the
// higher. A crowd with more pairs in reach than the list holds is listed
// sheep by sheep, as far as the room goes.
template <int W>
[[gnu::always_inline]] inline void list_near_pairs_on(PairSearch& search, int32_t flock) {
    NearPairs& near = search.near;
    FlockGrid& grid = search.grid;
    search.shifted_count = 0;
    for (int32_t i = 0; i < flock; ++i) {
        search.shifted[i] = 0;
        near.end[i] = 0;  // counts of each sheep's pairs, first
    }
    for (int32_t p = 0; p < grid.total; ++p) {
        grid.x[p] = app_world_intents_x[grid.slot[p]];
        grid.y[p] = app_world_intents_y[grid.slot[p]];
    }
    SpanHits hits;
    // The pairs as found: lower slot, higher slot, square.
    int32_t found_i[kNearPairCapacity];
    int32_t found_j[kNearPairCapacity];
    float found_e[kNearPairCapacity];
    int32_t found = 0;
    for (int32_t p = 0; p < grid.total; ++p) {
        const int32_t a = grid.slot[p];
        const float xa = grid.x[p];
        const float ya = grid.y[p];
        const int32_t row = search.row[a];
        const int32_t x0 = max_i32(search.column[a] - 1, 0);
        const int32_t x1 = min_i32(search.column[a] + 1, grid.columns - 1);
        const FlockGridSpan spans[2] = {
            FlockGridSpan{p + 1, flock_grid_before(grid, x1 + 1, row)},
            row + 1 < grid.rows ? flock_grid_span(grid, row + 1, x0, x1) : FlockGridSpan{0, 0},
        };
        for (const FlockGridSpan& span : spans) {
            const int32_t n = flock_grid_span_hits<W>(grid, span, xa, ya, -1, kNearBandSq, kInfinity, hits.entry, hits.e);
            if (found + n > kNearPairCapacity) {
                list_near_pairs_by_rows<W>(search, flock);
                return;
            }
            for (int32_t h = 0; h < n; ++h) {
                const int32_t b = grid.slot[hits.entry[h]];
                found_i[found] = min_i32(a, b);
                found_j[found] = max_i32(a, b);
                found_e[found] = hits.e[h];
                near.end[found_i[found]] = near.end[found_i[found]] + 1;
                found = found + 1;
            }
        }
    }
    // Each sheep's pairs start where the lower slots' end, and are moved
    // into order of the higher slot as they are placed.
    int32_t at = 0;
    for (int32_t i = 0; i < flock; ++i) {
        near.first[i] = at;
        at = at + near.end[i];
        near.end[i] = near.first[i];
    }
    for (int32_t f = 0; f < found; ++f) {
        const int32_t i = found_i[f];
        const int32_t j = found_j[f];
        int32_t m = near.end[i];
        near.end[i] = m + 1;
        while (m > near.first[i] && near.j[m - 1] > j) {
            near.j[m] = near.j[m - 1];
            near.e[m] = near.e[m - 1];
            m = m - 1;
        }
        near.j[m] = j;
        near.e[m] = found_e[f];
    }
    for (int32_t i = 0; i < flock; ++i) {
        const float xi = app_world_intents_x[i];
        const float yi = app_world_intents_y[i];
        for (int32_t t = near.first[i]; t < near.end[i]; ++t) {
            near.dx[t] = app_world_intents_x[near.j[t]] - xi;
            near.dy[t] = app_world_intents_y[near.j[t]] - yi;
        }
    }
    near.count = found;
    near.complete_below = flock;
    take_near_roots(near);
}

void list_near_pairs_portable(PairSearch& search, int32_t flock) {
    list_near_pairs_on<4>(search, flock);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void list_near_pairs_wide(PairSearch& search, int32_t flock) {
    list_near_pairs_on<8>(search, flock);
}
#else
void list_near_pairs_wide(PairSearch& search, int32_t flock) {
    list_near_pairs_on<4>(search, flock);
}
#endif

void list_near_pairs(PairSearch& search, int32_t flock) {
    if (maths_lanes() == MathsLanes::wide) {
        list_near_pairs_wide(search, flock);
    } else {
        list_near_pairs_portable(search, flock);
    }
}

PairGeometry near_geometry(const NearPairs& near, int32_t t) {
    const float d = near.d[t];
    return PairGeometry{near.dx[t], near.dy[t], near.e[t], d, near.dx[t] / d, near.dy[t] / d};
}

void note_shifted(PairSearch& search, int32_t s) {
    if (search.shifted[s]) return;
    search.shifted[s] = 1;
    const int32_t n = search.shifted_count;
    if (n >= kShiftedListCapacity) {
        search.shifted_count = kShiftedListCapacity + 1;  // too many to list
        return;
    }
    int32_t p = n;
    while (p > 0 && search.shifted_list[p - 1] > s) {
        search.shifted_list[p] = search.shifted_list[p - 1];
        p = p - 1;
    }
    search.shifted_list[p] = s;
    search.shifted_count = n + 1;
}

// j is among i's candidates: a later sheep bucketed in i's block.
bool pair_candidate(const PairSearch& search, int32_t i, int32_t j) {
    return j > i && takes_part(j) && abs_i32(search.column[j] - search.column[i]) <= 1 &&
           abs_i32(search.row[j] - search.row[i]) <= 1;
}

enum class RowEnd { done, handed_over };

// Sheep i's pairs with the candidates from slot from_j on, in order, each
// with its listed geometry while neither sheep has been pushed since the
// pass's near pairs were listed, else afresh. After a push beyond the drift
// budget everyone is bucketed again; past too many of those the rest of the
// pass goes to the every-pair loop (handed_over).
RowEnd relax_row(PairSearch& search, int32_t flock, int32_t i, int32_t from_j, int32_t& rebuilds, bool& moved) {
    const NearPairs& near = search.near;
    int32_t count = 0;
    const int32_t* list = candidates_of(search, i, count);
    bool listed = i < near.complete_below && !search.shifted[i];
    int32_t t = near.first[i];
    for (int32_t c = 0; c < count; ++c) {
        const int32_t j = list[c];
        if (j < from_j) continue;
        PairGeometry geometry;
        if (listed && !search.shifted[j]) {
            // Both stand where the list saw them: the pair is in reach
            // exactly when it is listed.
            while (t < near.end[i] && near.j[t] < j) t = t + 1;
            if (t == near.end[i] || near.j[t] != j) continue;
            geometry = near_geometry(near, t);
        } else {
            const PairOffset offset = pair_offset(i, j);
            if (pair_out_of_reach(offset)) continue;
            geometry = pair_geometry(offset);
        }
        const float xi = app_world_intents_x[i];
        const float yi = app_world_intents_y[i];
        const float xj = app_world_intents_x[j];
        const float yj = app_world_intents_y[j];
        const PairEffect effect = relax_pair(i, j, geometry);
        if (effect == PairEffect::none) continue;
        search.touched[i] = 1;
        search.touched[j] = 1;
        if (effect != PairEffect::overlap) continue;
        moved = true;
        note_shifted(search, i);
        note_shifted(search, j);
        listed = false;
        search.drift[i] = search.drift[i] + axis_drift(xi, yi, app_world_intents_x[i], app_world_intents_y[i]);
        search.drift[j] = search.drift[j] + axis_drift(xj, yj, app_world_intents_x[j], app_world_intents_y[j]);
        if (search.drift[i] <= kDriftBudget && search.drift[j] <= kDriftBudget) continue;
        rebuilds = rebuilds + 1;
        if (rebuilds > kMaxRebuilds || !bucket_pairs(search, flock)) {
            search.bucketed = false;
            if (pairs_every_pair_from(flock, i, j + 1, search.touched)) moved = true;
            return RowEnd::handed_over;
        }
        // The rest of i's pairs in the new buckets; not kept, being only
        // the rest.
        count = gather_candidates(search, i, j + 1);
        list = search.order;
        c = -1;
    }
    return RowEnd::done;
}

// Sheep i's pairs while it has not been pushed and few others have: its
// listed pairs merged in slot order with its candidates among the pushed
// sheep, whose listed geometry no longer holds. Pairs that only damp
// velocities move nobody; at the first that overlaps, which pushes, the
// rest of the row goes to relax_row. Returns the slot relax_row starts
// from, or -1 when the row is done.
int32_t relax_row_listed(PairSearch& search, int32_t i) {
    const NearPairs& near = search.near;
    int32_t t = near.first[i];
    const int32_t t_end = near.end[i];
    int32_t s = 0;
    while (true) {
        while (s < search.shifted_count && !pair_candidate(search, i, search.shifted_list[s])) s = s + 1;
        const int32_t listed_j = t < t_end ? near.j[t] : kSheepCapacity;
        const int32_t shifted_j = s < search.shifted_count ? search.shifted_list[s] : kSheepCapacity;
        if (listed_j == kSheepCapacity && shifted_j == kSheepCapacity) return -1;
        int32_t j;
        PairGeometry geometry;
        if (listed_j < shifted_j && !search.shifted[listed_j]) {
            j = listed_j;
            geometry = near_geometry(near, t);
            t = t + 1;
        } else if (listed_j < shifted_j) {
            t = t + 1;  // a pushed sheep: taken up in its place among the shifted
            continue;
        } else {
            j = shifted_j;
            if (listed_j == shifted_j) t = t + 1;
            s = s + 1;
            const PairOffset offset = pair_offset(i, j);
            if (pair_out_of_reach(offset)) continue;
            geometry = pair_geometry(offset);
        }
        if (geometry.e < kOverlapSq) return j;
        if (relax_pair(i, j, geometry) == PairEffect::none) continue;
        search.touched[i] = 1;
        search.touched[j] = 1;
    }
}

bool pairs_bucketed(PairSearch& search, int32_t flock) {
    if ((!search.bucketed || search.stale) && !bucket_pairs(search, flock)) {
        return pairs_every_pair_from(flock, 0, 1, search.touched);
    }
    if (search.crowded) {
        // No near pairs: every row takes its pairs afresh.
        search.near.count = 0;
        search.near.complete_below = 0;
        search.shifted_count = 0;
        for (int32_t s = 0; s < flock; ++s) search.shifted[s] = 0;
    } else {
        list_near_pairs(search, flock);
    }
    bool moved = false;
    int32_t rebuilds = 0;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        int32_t from_j = i + 1;
        if (i < search.near.complete_below && !search.shifted[i] && search.shifted_count <= kShiftedListCapacity) {
            from_j = relax_row_listed(search, i);
            if (from_j < 0) continue;
        }
        if (relax_row(search, flock, i, from_j, rebuilds, moved) == RowEnd::handed_over) return moved;
    }
    search.crowded = search.shifted_count > kShiftedListCapacity;
    return moved;
}

// Constraints after a pass's pairs; true when one moved an intent noticeably.
// A sheep whose last constraints changed nothing, and which no pair has
// touched since, would come out of them unchanged again (they read only its
// intent and the world, which stands still during the passes): it is
// skipped, and so is one that the map shows is out of every constraint's
// reach.
bool constrain_all(int32_t flock, PairSearch& search, const ConstraintMap& map) {
    bool moved = false;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        if (search.at_rest[i] && !search.touched[i]) continue;
        search.touched[i] = 0;
        const float x0 = app_world_intents_x[i];
        const float y0 = app_world_intents_y[i];
        const float vx0 = app_world_intents_vx[i];
        const float vy0 = app_world_intents_vy[i];
        resolve_sheep_collisions_at(map, i, x0, y0);
        if (abs_f32(x0 - app_world_intents_x[i]) > kSettleEpsilon ||
            abs_f32(y0 - app_world_intents_y[i]) > kSettleEpsilon) {
            moved = true;
        }
        if (search.bucketed) {
            // Kept candidates hold only while constraints move no sheep
            // beyond the drift budget either.
            search.drift[i] = search.drift[i] + axis_drift(x0, y0, app_world_intents_x[i], app_world_intents_y[i]);
            if (!(search.drift[i] <= kDriftBudget)) search.stale = true;
        }
        search.at_rest[i] = std::bit_cast<uint32_t>(x0) == std::bit_cast<uint32_t>(app_world_intents_x[i]) &&
                            std::bit_cast<uint32_t>(y0) == std::bit_cast<uint32_t>(app_world_intents_y[i]) &&
                            std::bit_cast<uint32_t>(vx0) == std::bit_cast<uint32_t>(app_world_intents_vx[i]) &&
                            std::bit_cast<uint32_t>(vy0) == std::bit_cast<uint32_t>(app_world_intents_vy[i]);
    }
    return moved;
}

}  // namespace

void separate_intents(const ConstraintMap& constraints) {
    if (world_sheep_limit() < kBucketedFrom) {
        separate_intents_every_pair(constraints);
    } else {
        separate_intents_bucketed(constraints);
    }
}

namespace {

// Up to kMaxPasses passes of the pair relaxation `pairs` and the
// constraints, until a pass moves no sheep.
template <typename Pairs>
void separation_passes(const ConstraintMap& constraints, Pairs pairs) {
    const int32_t flock = world_sheep_limit();
    PairSearch search;
    for (int32_t s = 0; s < flock; ++s) {
        search.touched[s] = 0;
        search.at_rest[s] = 0;
    }
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
        bool moved = pairs(search, flock);
        if (constrain_all(flock, search, constraints)) moved = true;
        if (!moved) break;
    }
}

}  // namespace

void separate_intents_bucketed(const ConstraintMap& constraints) {
    separation_passes(constraints, [](PairSearch& search, int32_t flock) { return pairs_bucketed(search, flock); });
}

void separate_intents_every_pair(const ConstraintMap& constraints) {
    separation_passes(constraints, [](PairSearch& search, int32_t flock) {
        return pairs_every_pair_from(flock, 0, 1, search.touched);
    });
}

void separate_intents() {
    ConstraintMap constraints;
    constraint_map_build(constraints);
    separate_intents(constraints);
}

void commit_sheep(int32_t i) {
    if (i < 0 || i >= kSheepCapacity) return;
    app_world_sheep_x[i] = app_world_intents_x[i];
    app_world_sheep_y[i] = app_world_intents_y[i];
    app_world_sheep_vx[i] = app_world_intents_vx[i];
    app_world_sheep_vy[i] = app_world_intents_vy[i];
    app_world_sheep_stress[i] = app_world_intents_stress[i];
    app_world_sheep_facing[i] = app_world_intents_facing[i];
    app_world_sheep_direct_pressure[i] = app_world_intents_direct_pressure[i];
    app_world_sheep_social_response[i] = app_world_intents_social_response[i];
    app_world_sheep_strongest_threat_source_identity[i] = app_world_intents_strongest_threat_source_identity[i];
    app_world_sheep_alignment_source_identity[i] = app_world_intents_alignment_source_identity[i];
    const int32_t count = app_world_attraction_intent_count[i];
    app_world_attraction_source_count[i] = count;
    // Slots past the count keep what an earlier tick left there.
    const int32_t copied = clamp_i32(count, 0, kAttractionSlots);
    for (int32_t k = 0; k < copied; ++k) {
        app_world_attraction_source_ids[i * kAttractionSlots + k] = app_world_attraction_intent_ids[i * kAttractionSlots + k];
    }
}
