#include "game/world/separation.h"

#include <bit>
#include <cstddef>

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

// What the constraints after a pass need to know of each sheep.
struct PassMarks {
    uint8_t touched[kSheepCapacity];  // changed by a pair since its last constraints
    uint8_t shifted[kSheepCapacity];  // moved by a pair since its last constraints
    uint8_t at_rest[kSheepCapacity];  // its constraints last left it unchanged
    // Its last constraints found no fence, obstacle, gate or edge within
    // reach of where it stands, so they changed nothing, whatever its
    // velocity: they would change nothing again until it moves.
    uint8_t clear[kSheepCapacity];
};

// A pair changed i and j; `effect` says whether it moved them.
inline void mark_pair(PassMarks& marks, int32_t i, int32_t j, PairEffect effect) {
    marks.touched[i] = 1;
    marks.touched[j] = 1;
    if (effect != PairEffect::overlap) return;
    marks.shifted[i] = 1;
    marks.shifted[j] = 1;
}

// Every pair from (i0, j0) on, in slot order: j0 for i0, then every later
// i with all its later j. Marks the sheep a pair changed.
bool pairs_every_pair_from(int32_t flock, int32_t i0, int32_t j0, PassMarks& marks) {
    bool moved = false;
    for (int32_t i = i0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        for (int32_t j = i == i0 ? j0 : i + 1; j < flock; ++j) {
            if (!takes_part(j)) continue;
            const PairOffset offset = pair_offset(i, j);
            if (pair_out_of_reach(offset)) continue;
            const PairEffect effect = relax_pair(i, j, pair_geometry(offset));
            if (effect == PairEffect::none) continue;
            mark_pair(marks, i, j, effect);
            if (effect == PairEffect::overlap) moved = true;
        }
    }
    return moved;
}


// The pairs of a pass without testing the ones that cannot act. A pair acts
// only below 784 (28 px). Every pair of sheep within 46 px of each other is
// listed once, in slot order, as a candidate; pushes and constraints then
// move sheep, and so do the ticks after, so each sheep's drift since the
// listing is tracked: while no sheep has drifted more than 6 px on either
// axis (8.5 px in all), a pair that was not listed is still more than 29 px
// apart and would do nothing. The list is kept from tick to tick while the
// same sheep take part and none has moved more than 4 px on either axis
// from where it was listed, which leaves the passes 2 px; a push beyond the
// budget lists the candidates again where the sheep stand and the pass goes
// on from the next pair. The list is thus only ever a narrowing of the
// pairs, checked against the intents themselves: whatever happened to the
// world between two ticks, the pairs it holds include every one that acts.
//
// Each candidate keeps the offset, square and root relax_pair reads, taken
// from where the two stand: for many pairs at once, side by side on lanes.
// A push moves two sheep; the candidates of theirs that the pass has still
// to meet are measured again at once, so that every pair the pass reaches
// has the geometry of the two sheep as they stand then. The pairs looked at,
// in the order looked at, thus include every one that acts, and every result
// is the every-pair result bit for bit.
constexpr float kPairCell = 48.0f;           // at least the candidate radius plus 1
constexpr float kCandidateSq = 2116.0f;      // 46 px: 28 + 2 x sqrt(2) x 6 + a pad of 1.03
constexpr float kDriftBudget = 6.0f;
constexpr float kKeptDrift = 4.0f;           // from tick to tick
// Listing again more often than this in one pass (sheep piled on one spot)
// hands the rest of the pass to the every-pair loop.
constexpr int32_t kMaxRebuilds = 16;
// Below this many sheep testing every pair costs less than listing them.
constexpr int32_t kBucketedFrom = 16;
// Room for the candidates; a crowd that has more is taken every pair.
constexpr int32_t kPairCapacity = 8192;
// Root batches are padded to whole lanes.
constexpr int32_t kLanePad = 8;

struct PairSearch {
    FlockGrid grid;
    bool listed = false;  // the candidates stand for the intents, within the drift budget
    bool stale = false;   // a constraint moved a sheep beyond the drift budget
    int32_t count = 0;
    // Sheep i's candidates, ascending partner: row_first[i] .. row_first[i + 1].
    int32_t row_first[kSheepCapacity + 1];
    int32_t row[kPairCapacity + kLanePad];      // the lower slot of each candidate
    int32_t partner[kPairCapacity + kLanePad];  // and the higher
    // The candidates whose higher slot is j, ascending lower slot:
    // by_partner[partner_first[j]] .. by_partner[partner_first[j + 1]].
    int32_t partner_first[kSheepCapacity + 1];
    int32_t by_partner[kPairCapacity];
    // Geometry of each candidate as relax_pair reads it; d, nx and ny only
    // where in reach, a bit per candidate.
    float dx[kPairCapacity + kLanePad];
    float dy[kPairCapacity + kLanePad];
    float e[kPairCapacity + kLanePad];
    float d[kPairCapacity];
    float nx[kPairCapacity];
    float ny[kPairCapacity];
    uint64_t in_reach[kPairCapacity / 64];
    // A clock that ticks at every move: a candidate's geometry holds while
    // it was measured at or after the last move of both its sheep.
    uint32_t clock = 0;
    uint32_t measured_at[kPairCapacity];
    uint32_t moved_at[kSheepCapacity];
    // The sheep moved since the last pass began, each once.
    int32_t moved_count = 0;
    int32_t moved[kSheepCapacity];
    uint8_t moved_listed[kSheepCapacity];
    float drift[kSheepCapacity];      // largest axis movement since the listing, summed
    // Where the list was made: the flock's size, who took part, and where.
    int32_t listed_flock = 0;
    uint8_t listed_member[kSheepCapacity];
    float listed_x[kSheepCapacity];
    float listed_y[kSheepCapacity];
    // Scratch of one measurement: the candidates, then those in reach.
    int32_t batch[kPairCapacity];
    int32_t reach_batch[kPairCapacity];
    float roots[kPairCapacity + kLanePad];
    float reach_dx[kPairCapacity + kLanePad];  // their offsets, beside the roots
    float reach_dy[kPairCapacity + kLanePad];
    // Scratch of one listing: the pairs as found, lower and higher slot.
    int32_t found_low[kPairCapacity];
    int32_t found_high[kPairCapacity];
    int32_t order_count[kSheepCapacity + 1];
};

// Kept from call to call; scratch all the same: keep_candidates checks it
// against the intents before any use.
PairSearch g_search;

float axis_drift(float x0, float y0, float x1, float y1) {
    return max_f32(abs_f32(x1 - x0), abs_f32(y1 - y0));
}

void note_moved(PairSearch& search, int32_t s) {
    search.moved_at[s] = search.clock;
    if (search.moved_listed[s]) return;
    search.moved_listed[s] = 1;
    search.moved[search.moved_count] = s;
    search.moved_count = search.moved_count + 1;
}
// Everything is measured afresh: nothing counts as moved.
void forget_moved(PairSearch& search) {
    for (int32_t m = 0; m < search.moved_count; ++m) search.moved_listed[search.moved[m]] = 0;
    search.moved_count = 0;
}


// Measures the listed candidates batch[0 .. n) where their sheep stand now.
void finish_roots(PairSearch& search, int32_t reach);

void measure(PairSearch& search, int32_t n) {
    int32_t reach = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t u = search.batch[k];
        const int32_t i = search.row[u];
        const int32_t j = search.partner[u];
        const float dx = app_world_intents_x[j] - app_world_intents_x[i];
        const float dy = app_world_intents_y[j] - app_world_intents_y[i];
        const float e = dx * dx + dy * dy;
        search.dx[u] = dx;
        search.dy[u] = dy;
        search.e[u] = e;
        search.measured_at[u] = search.clock;
        const bool in = e < kNearBandSq;
        const uint64_t bit = uint64_t{1} << (u & 63);
        search.in_reach[u >> 6] = in ? search.in_reach[u >> 6] | bit : search.in_reach[u >> 6] & ~bit;
        search.reach_batch[reach] = u;
        search.roots[reach] = e;
        search.reach_dx[reach] = dx;
        search.reach_dy[reach] = dy;
        reach = reach + (in ? 1 : 0);
    }
    finish_roots(search, reach);
}

// The roots of the measured candidates in reach, reach_batch[0 .. reach)
// with their squares in roots, and the unit offsets from them.
void finish_roots(PairSearch& search, int32_t reach) {
    const int32_t padded = (reach + kLanePad - 1) / kLanePad * kLanePad;
    for (int32_t k = reach; k < padded; ++k) {
        search.roots[k] = 1.0f;
        search.reach_dx[k] = 0.0f;
        search.reach_dy[k] = 0.0f;
    }
    sqrt_newton_n(search.roots, padded);
    // The unit offsets four at a time: a division rounds alike in any lane.
    typedef FlockLanes<4>::Lanes Four;
    for (int32_t k = 0; k < padded; k += 4) {
        Four d;
        Four dx;
        Four dy;
        __builtin_memcpy(&d, search.roots + k, sizeof d);
        __builtin_memcpy(&dx, search.reach_dx + k, sizeof dx);
        __builtin_memcpy(&dy, search.reach_dy + k, sizeof dy);
        const Four nx = dx / d;
        const Four ny = dy / d;
        __builtin_memcpy(search.reach_dx + k, &nx, sizeof nx);
        __builtin_memcpy(search.reach_dy + k, &ny, sizeof ny);
    }
    for (int32_t k = 0; k < reach; ++k) {
        const int32_t u = search.reach_batch[k];
        search.d[u] = search.roots[k];
        search.nx[u] = search.reach_dx[k];
        search.ny[u] = search.reach_dy[k];
    }
}

// measure() of every candidate, W candidates side by side: the same
// operations on each, in the same order.
template <int W>
[[gnu::always_inline]] inline void measure_all_on(PairSearch& search) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const int32_t n = search.count;
    const Lanes band = Lanes{} + kNearBandSq;
    int32_t reach = 0;
    for (int32_t u = 0; u < n; u += W) {
        Lanes xi;
        Lanes yi;
        Lanes xj;
        Lanes yj;
        for (int l = 0; l < W; ++l) {
            // Lanes past the last candidate read sheep 0 and are left out.
            const int32_t i = u + l < n ? search.row[u + l] : 0;
            const int32_t j = u + l < n ? search.partner[u + l] : 0;
            xi[l] = app_world_intents_x[i];
            yi[l] = app_world_intents_y[i];
            xj[l] = app_world_intents_x[j];
            yj[l] = app_world_intents_y[j];
        }
        const Lanes dx = xj - xi;
        const Lanes dy = yj - yi;
        const Lanes xx = dx * dx;
        const Lanes yy = dy * dy;
        const Lanes e = xx + yy;
        __builtin_memcpy(search.dx + u, &dx, sizeof dx);
        __builtin_memcpy(search.dy + u, &dy, sizeof dy);
        __builtin_memcpy(search.e + u, &e, sizeof e);
        const Mask in = e < band;
        uint32_t bits = flock_lane_bits(in);
        if (u + W > n) bits &= (1u << (n - u)) - 1u;
        const int32_t shift = u & 63;
        const uint64_t lanes_mask = ((uint64_t{1} << W) - 1) << shift;
        search.in_reach[u >> 6] = (search.in_reach[u >> 6] & ~lanes_mask) | (uint64_t{bits} << shift);
        while (bits != 0) {
            const int l = __builtin_ctz(bits);
            search.reach_batch[reach] = u + l;
            search.roots[reach] = e[l];
            search.reach_dx[reach] = dx[l];
            search.reach_dy[reach] = dy[l];
            reach = reach + 1;
            bits &= bits - 1;
        }
    }
    for (int32_t u = 0; u < n; ++u) search.measured_at[u] = search.clock;
    finish_roots(search, reach);
}

void measure_all_portable(PairSearch& search) {
    measure_all_on<4>(search);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void measure_all_wide(PairSearch& search) {
    measure_all_on<8>(search);
}
#else
void measure_all_wide(PairSearch& search) {
    measure_all_on<4>(search);
}
#endif

void measure_all(PairSearch& search) {
    if (maths_lanes() == MathsLanes::wide) {
        measure_all_wide(search);
    } else {
        measure_all_portable(search);
    }
}

// Takes up the list of an earlier call when it still holds for the intents
// as they stand (the same sheep take part, none drifted beyond kKeptDrift
// from where it was listed), their drift so far counted, and measures it
// where they stand; false when it must be listed again.
bool keep_candidates(PairSearch& search, int32_t flock) {
    if (!search.listed || search.listed_flock != flock) return false;
    for (int32_t s = 0; s < flock; ++s) {
        const uint8_t member = takes_part(s) ? 1 : 0;
        if (member != search.listed_member[s]) return false;
        if (member == 0) continue;
        const float drift =
            axis_drift(search.listed_x[s], search.listed_y[s], app_world_intents_x[s], app_world_intents_y[s]);
        if (!(drift <= kKeptDrift)) return false;
        search.drift[s] = drift;
    }
    forget_moved(search);
    measure_all(search);
    return true;
}

// The first candidate in reach from u on, or the count when none is.
int32_t next_in_reach(const PairSearch& search, int32_t u) {
    if (u >= search.count) return search.count;
    int32_t w = u >> 6;
    uint64_t word = search.in_reach[w] & (~uint64_t{0} << (u & 63));
    const int32_t words = (search.count + 63) >> 6;
    while (word == 0) {
        w = w + 1;
        if (w >= words) return search.count;
        word = search.in_reach[w];
    }
    return min_i32(w * 64 + __builtin_ctzll(word), search.count);
}

// Measures again every candidate moved since it was measured.
// Only the moved sheep's candidates can be: each is taken once.
void measure_moved(PairSearch& search) {
    int32_t n = 0;
    const auto take = [&search, &n](int32_t u) {
        const uint32_t at = search.measured_at[u];
        if (at >= search.moved_at[search.row[u]] && at >= search.moved_at[search.partner[u]]) return;
        search.measured_at[u] = search.clock;
        search.batch[n++] = u;
    };
    for (int32_t m = 0; m < search.moved_count; ++m) {
        const int32_t s = search.moved[m];
        search.moved_listed[s] = 0;
        for (int32_t u = search.row_first[s]; u < search.row_first[s + 1]; ++u) take(u);
        for (int32_t p = search.partner_first[s]; p < search.partner_first[s + 1]; ++p) take(search.by_partner[p]);
    }
    search.moved_count = 0;
    measure(search, n);
}


// After a push of i and j at candidate u, the candidates of theirs still
// ahead in the pass: the rest of i's row, j's as a partner of later rows,
// and j's own row.
void measure_ahead(PairSearch& search, int32_t u, int32_t i, int32_t j) {
    int32_t n = 0;
    for (int32_t t = u + 1; t < search.row_first[i + 1]; ++t) search.batch[n++] = t;
    for (int32_t p = search.partner_first[j]; p < search.partner_first[j + 1]; ++p) {
        const int32_t t = search.by_partner[p];
        if (search.row[t] > i) search.batch[n++] = t;
    }
    for (int32_t t = search.row_first[j]; t < search.row_first[j + 1]; ++t) search.batch[n++] = t;
    measure(search, n);
}

// The pairs of sheep within the candidate radius among the intents as they
// stand, from buckets of W lanes: each pair of sheep in the same or
// adjacent buckets is read once, from the one packed first (the rest of its
// bucket with the bucket to the right, one span of its row, and the three
// buckets below, one span of the next row). False when there are more than
// the room holds.
template <int W>
[[gnu::always_inline]] inline bool find_candidates_on(PairSearch& search, int32_t& found) {
    const FlockGrid& grid = search.grid;
    int32_t hit_entry[kSheepCapacity];
    float hit_e[kSheepCapacity];
    found = 0;
    for (int32_t p = 0; p < grid.total; ++p) {
        const int32_t a = grid.slot[p];
        const float xa = grid.x[p];
        const float ya = grid.y[p];
        const int32_t column = flock_grid_column(grid, xa);
        const int32_t row = flock_grid_row(grid, ya);
        const int32_t x0 = max_i32(column - 1, 0);
        const int32_t x1 = min_i32(column + 1, grid.columns - 1);
        const FlockGridSpan spans[2] = {
            FlockGridSpan{p + 1, flock_grid_before(grid, x1 + 1, row)},
            row + 1 < grid.rows ? flock_grid_span(grid, row + 1, x0, x1) : FlockGridSpan{0, 0},
        };
        for (const FlockGridSpan& span : spans) {
            const int32_t n =
                flock_grid_span_hits<W>(grid, span, xa, ya, -1, kCandidateSq, kInfinity, hit_entry, hit_e);
            if (found + n > kPairCapacity) return false;
            for (int32_t h = 0; h < n; ++h) {
                const int32_t b = grid.slot[hit_entry[h]];
                search.found_low[found] = min_i32(a, b);
                search.found_high[found] = max_i32(a, b);
                found = found + 1;
            }
        }
    }
    return true;
}

bool find_candidates_portable(PairSearch& search, int32_t& found) {
    return find_candidates_on<4>(search, found);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) bool find_candidates_wide(PairSearch& search, int32_t& found) {
    return find_candidates_on<8>(search, found);
}
#else
bool find_candidates_wide(PairSearch& search, int32_t& found) {
    return find_candidates_on<4>(search, found);
}
#endif

// Where each of the sheep 0 .. flock - 1 starts among the n keys (sheep)
// put in order by counting: starts[s] .. starts[s + 1], into `starts` and,
// as a cursor to place them with, into `cursor`.
void count_starts(const int32_t* keys, int32_t n, int32_t flock, int32_t* cursor, int32_t* starts) {
    for (int32_t s = 0; s <= flock; ++s) cursor[s] = 0;
    for (int32_t k = 0; k < n; ++k) cursor[keys[k] + 1] += 1;
    for (int32_t s = 0; s < flock; ++s) cursor[s + 1] += cursor[s];
    for (int32_t s = 0; s <= flock; ++s) starts[s] = cursor[s];
}

// Lists the candidates where the sheep stand and measures them all; false
// (nothing usable) when the positions cannot be bucketed or the candidates
// do not fit.
bool list_candidates(PairSearch& search, int32_t flock) {
    search.listed = false;
    search.stale = false;
    if (!flock_grid_build(search.grid, kPairCell, 0, app_world_intents_x, app_world_intents_y, flock,
                          [](int32_t s) { return takes_part(s); })) {
        return false;
    }
    int32_t found = 0;
    const bool fits = maths_lanes() == MathsLanes::wide ? find_candidates_wide(search, found)
                                                         : find_candidates_portable(search, found);
    if (!fits) return false;
    // Rows by counting, each placed in order of its partners.
    count_starts(search.found_low, found, flock, search.order_count, search.row_first);
    for (int32_t f = 0; f < found; ++f) {
        const int32_t i = search.found_low[f];
        const int32_t j = search.found_high[f];
        const int32_t first = search.row_first[i];
        int32_t m = search.order_count[i];
        search.order_count[i] = m + 1;
        while (m > first && search.partner[m - 1] > j) {
            search.partner[m] = search.partner[m - 1];
            m = m - 1;
        }
        search.partner[m] = j;
    }
    for (int32_t i = 0; i < flock; ++i) {
        for (int32_t u = search.row_first[i]; u < search.row_first[i + 1]; ++u) search.row[u] = i;
    }
    // Each partner's candidates, ascending row since the rows are.
    count_starts(search.partner, found, flock, search.order_count, search.partner_first);
    for (int32_t u = 0; u < found; ++u) {
        const int32_t j = search.partner[u];
        search.by_partner[search.order_count[j]] = u;
        search.order_count[j] += 1;
    }
    search.count = found;
    search.listed_flock = flock;
    for (int32_t s = 0; s < flock; ++s) {
        search.drift[s] = 0.0f;
        search.listed_member[s] = takes_part(s) ? 1 : 0;
        search.listed_x[s] = app_world_intents_x[s];
        search.listed_y[s] = app_world_intents_y[s];
    }
    forget_moved(search);
    measure_all(search);
    search.listed = true;
    return true;
}

// One pass's pairs over the candidates.
bool pairs_listed(PairSearch& search, PassMarks& marks, int32_t flock) {
    if (!search.listed || search.stale) {
        if (!list_candidates(search, flock)) return pairs_every_pair_from(flock, 0, 1, marks);
    } else {
        measure_moved(search);
    }
    bool moved = false;
    int32_t rebuilds = 0;
    // Pairs in slot order: the rows are, and so are the partners in a row.
    for (int32_t u = next_in_reach(search, 0); u < search.count; u = next_in_reach(search, u + 1)) {
        {
            const int32_t i = search.row[u];
            const int32_t j = search.partner[u];
            const PairGeometry geometry{search.dx[u], search.dy[u], search.e[u],
                                        search.d[u],  search.nx[u], search.ny[u]};
            const float xi = app_world_intents_x[i];
            const float yi = app_world_intents_y[i];
            const float xj = app_world_intents_x[j];
            const float yj = app_world_intents_y[j];
            const PairEffect effect = relax_pair(i, j, geometry);
            if (effect == PairEffect::none) continue;
            mark_pair(marks, i, j, effect);
            if (effect != PairEffect::overlap) continue;
            moved = true;
            search.clock = search.clock + 1;
            note_moved(search, i);
            note_moved(search, j);
            search.drift[i] = search.drift[i] + axis_drift(xi, yi, app_world_intents_x[i], app_world_intents_y[i]);
            search.drift[j] = search.drift[j] + axis_drift(xj, yj, app_world_intents_x[j], app_world_intents_y[j]);
            if (search.drift[i] <= kDriftBudget && search.drift[j] <= kDriftBudget) {
                measure_ahead(search, u, i, j);
                continue;
            }
            rebuilds = rebuilds + 1;
            if (rebuilds > kMaxRebuilds || !list_candidates(search, flock)) {
                search.listed = false;
                if (pairs_every_pair_from(flock, i, j + 1, marks)) moved = true;
                return moved;
            }
            // On from the next pair in the new list.
            u = search.row_first[i];
            while (u < search.row_first[i + 1] && search.partner[u] <= j) u = u + 1;
            u = u - 1;
        }
    }
    return moved;
}

// Constraints after a pass's pairs; true when one moved an intent noticeably.
// A sheep whose last constraints changed nothing, and which no pair has
// touched since, would come out of them unchanged again (they read only its
// intent and the world, which stands still during the passes): it is
// skipped, and so is one that the map shows is out of every constraint's
// reach.
// The candidates' drift is tracked when `search` is given.
bool constrain_all(int32_t flock, PassMarks& marks, PairSearch* search, const ConstraintMap& map) {
    bool moved = false;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        if (marks.at_rest[i] && !marks.touched[i]) continue;
        if (marks.clear[i] && !marks.shifted[i]) continue;
        marks.touched[i] = 0;
        marks.shifted[i] = 0;
        const float x0 = app_world_intents_x[i];
        const float y0 = app_world_intents_y[i];
        const float vx0 = app_world_intents_vx[i];
        const float vy0 = app_world_intents_vy[i];
        const bool clear = constraint_map_clear(map, x0, y0);
        marks.clear[i] = clear ? 1 : 0;
        if (!clear) resolve_sheep_collisions(i);
        if (abs_f32(x0 - app_world_intents_x[i]) > kSettleEpsilon ||
            abs_f32(y0 - app_world_intents_y[i]) > kSettleEpsilon) {
            moved = true;
        }
        const bool stays = std::bit_cast<uint32_t>(x0) == std::bit_cast<uint32_t>(app_world_intents_x[i]) &&
                           std::bit_cast<uint32_t>(y0) == std::bit_cast<uint32_t>(app_world_intents_y[i]);
        if (search != nullptr && search->listed && !stays) {
            // The candidates hold only while constraints move no sheep
            // beyond the drift budget either.
            search->clock = search->clock + 1;
            note_moved(*search, i);
            search->drift[i] = search->drift[i] + axis_drift(x0, y0, app_world_intents_x[i], app_world_intents_y[i]);
            if (!(search->drift[i] <= kDriftBudget)) search->stale = true;
        }
        marks.at_rest[i] = stays && std::bit_cast<uint32_t>(vx0) == std::bit_cast<uint32_t>(app_world_intents_vx[i]) &&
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
void separation_passes(const ConstraintMap& constraints, PairSearch* search, Pairs pairs) {
    const int32_t flock = world_sheep_limit();
    PassMarks marks;
    for (int32_t s = 0; s < flock; ++s) {
        marks.touched[s] = 0;
        marks.shifted[s] = 0;
        marks.at_rest[s] = 0;
        marks.clear[s] = 0;
    }
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
        bool moved = pairs(marks, flock);
        if (constrain_all(flock, marks, search, constraints)) moved = true;
        if (!moved) break;
    }
}

}  // namespace

void separate_intents_bucketed(const ConstraintMap& constraints) {
    PairSearch& search = g_search;
    const int32_t flock = world_sheep_limit();
    search.clock = 1;
    search.stale = false;
    for (int32_t s = 0; s < flock; ++s) {
        search.moved_at[s] = 0;
        search.moved_listed[s] = 0;
    }
    search.moved_count = 0;
    if (!keep_candidates(search, flock)) search.listed = false;
    separation_passes(constraints, &search,
                      [&search](PassMarks& marks, int32_t n) { return pairs_listed(search, marks, n); });
}

void separate_intents_every_pair(const ConstraintMap& constraints) {
    separation_passes(constraints, nullptr, [](PassMarks& marks, int32_t flock) {
        return pairs_every_pair_from(flock, 0, 1, marks);
    });
}

void separate_intents() {
    ConstraintMap constraints;
    constraint_map_build(constraints);
    separate_intents(constraints);
}

void commit_sheep_range(int32_t first, int32_t count) {
    if (first < 0 || count <= 0 || first > kSheepCapacity - count) return;
    const size_t f32s = sizeof(float) * static_cast<size_t>(count);
    const size_t i32s = sizeof(int32_t) * static_cast<size_t>(count);
    __builtin_memcpy(app_world_sheep_x + first, app_world_intents_x + first, f32s);
    __builtin_memcpy(app_world_sheep_y + first, app_world_intents_y + first, f32s);
    __builtin_memcpy(app_world_sheep_vx + first, app_world_intents_vx + first, f32s);
    __builtin_memcpy(app_world_sheep_vy + first, app_world_intents_vy + first, f32s);
    __builtin_memcpy(app_world_sheep_stress + first, app_world_intents_stress + first, f32s);
    __builtin_memcpy(app_world_sheep_facing + first, app_world_intents_facing + first, i32s);
    __builtin_memcpy(app_world_sheep_direct_pressure + first, app_world_intents_direct_pressure + first, f32s);
    __builtin_memcpy(app_world_sheep_social_response + first, app_world_intents_social_response + first, f32s);
    __builtin_memcpy(app_world_sheep_strongest_threat_source_identity + first,
                     app_world_intents_strongest_threat_source_identity + first, i32s);
    __builtin_memcpy(app_world_sheep_alignment_source_identity + first,
                     app_world_intents_alignment_source_identity + first, i32s);
    __builtin_memcpy(app_world_attraction_source_count + first, app_world_attraction_intent_count + first, i32s);
    for (int32_t i = first; i < first + count; ++i) {
        // Slots past the count keep what an earlier tick left there.
        const int32_t copied = clamp_i32(app_world_attraction_intent_count[i], 0, kAttractionSlots);
        for (int32_t k = 0; k < copied; ++k) {
            app_world_attraction_source_ids[i * kAttractionSlots + k] =
                app_world_attraction_intent_ids[i * kAttractionSlots + k];
        }
    }
}

void commit_sheep(int32_t i) {
    commit_sheep_range(i, 1);
}
