#include "game/world/neighbor_candidates.h"

#include "game/world/flock_grid.h"
#include "game/world/neighbors.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr float kRadiusSq = 19600.0f;  // 140 px
constexpr float kRadius = 140.0f;

// How far beyond a sheep's tenth its candidates reach: the farther, the
// longer they last and the more of them each tick ranks.
constexpr float kMargin = 10.0f;
// Taken off every bound, far more than the rounding of any distance or
// displacement here can come to: the bounds hold in real arithmetic.
constexpr float kPad = 1.0f;

constexpr int32_t kCandidateSlots = 32;
constexpr int32_t kMaxLanes = 8;
// The entry past the flock that pads every candidate row to whole lanes:
// its position is NaN, so it is never a hit.
constexpr int32_t kNone = kSheepCapacity;

// Each sheep's candidates and what they may be trusted for. The positions
// are the ones the displacements are measured from (the epoch); a sheep
// whose candidates were taken again since keeps its reach lowered by the
// displacement bound of that tick, so the one bound still covers it.
struct KeptCandidates {
    bool built = false;
    int32_t flock = 0;
    float x0[kSheepCapacity];
    float y0[kSheepCapacity];
    // The settled flags the last call saw: a sheep settled when candidates
    // were taken is no candidate, so one that is free again drops them all.
    bool settled[kSheepCapacity];
    // Every sheep that was free and within this distance of the sheep when
    // its candidates were taken is among them (in real arithmetic, less
    // the displacement bound of that tick when it was not the epoch's).
    float reach[kSheepCapacity];
    int32_t count[kSheepCapacity];
    alignas(32) int32_t slot[kSheepCapacity][kCandidateSlots];
};

KeptCandidates kept;
NeighborCandidateStats last_stats;

// This tick's positions as the candidates are measured: a settled sheep's x
// is NaN, so that no distance to it is below anything, and so is every entry
// past the flock that a group of lanes may read.
struct Positions {
    alignas(32) float x[kSheepCapacity + kMaxLanes];
    alignas(32) float y[kSheepCapacity + kMaxLanes];
    float moved[kSheepCapacity];  // bound on each sheep's displacement since the epoch, less the common one
    float most = 0.0f;            // the largest of them
};

// One sheep's list as it is chosen: slots and squared distances, one spare
// entry that takes whatever falls beyond the tenth.
struct Chosen {
    int32_t count = 0;
    int32_t slot[kNeighborSlots + 1];
    float d[kNeighborSlots + 1];
};

// A root good to a few ulps, from f32 operations alone: radii only decide
// which sheep are kept as candidates and when they are taken again, so any
// value gives the same lists, and a closer one only saves work.
float radius_root(float x) {
    if (!(x > 0.0f)) return 0.0f;
    float r = __builtin_bit_cast(float, 0x1fbd1df5u + (__builtin_bit_cast(uint32_t, x) >> 1));
    for (int step = 0; step < 3; ++step) r = 0.5f * (r + x / r);
    return r;
}

// The list's order: nearer first, then the lower identity, then the lower
// slot (no two entries share a slot).
bool precedes(float d, int32_t k, float od, int32_t ok) {
    if (d != od) return d < od;
    const int32_t id = app_world_sheep_identity[k];
    const int32_t oid = app_world_sheep_identity[ok];
    if (id != oid) return id < oid;
    return k < ok;
}

// precedes for candidates, where one that is no hit stands at infinity and
// such ones keep whatever order they have.
[[gnu::always_inline]] inline bool ranks_before(float d, int32_t k, float od, int32_t ok) {
    if (d != od) return d < od;
    return d < __builtin_inff() && precedes(d, k, od, ok);
}

// The first `cap` entries in the list's order, one entry at a time.
struct Sorted {
    static constexpr int32_t kCap = kCandidateSlots + 1;
    int32_t count = 0;
    int32_t slot[kCap];
    float d[kCap];
};

void sorted_insert(Sorted& s, int32_t cap, int32_t k, float d) {
    int32_t p = s.count;
    if (p == cap) {
        if (!precedes(d, k, s.d[cap - 1], s.slot[cap - 1])) return;
        p = cap - 1;
    } else {
        s.count = s.count + 1;
    }
    while (p > 0 && precedes(d, k, s.d[p - 1], s.slot[p - 1])) {
        s.slot[p] = s.slot[p - 1];
        s.d[p] = s.d[p - 1];
        p = p - 1;
    }
    s.slot[p] = k;
    s.d[p] = d;
}

// Sheep j's list from its candidates at their present positions. The
// candidates are kept in the list's order of the last tick they were
// ranked, so an insertion pass puts them in this tick's order with hardly a
// move; one that is settled or beyond the radius ranks last, at infinity.
template <int W>
[[gnu::always_inline]] inline void choose(const Positions& at, int32_t j, Chosen& out) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    int32_t* const c = kept.slot[j];
    const int32_t m = kept.count[j];
    alignas(32) float d[kCandidateSlots];
    const Lanes vx = Lanes{} + app_world_sheep_x[j];
    const Lanes vy = Lanes{} + app_world_sheep_y[j];
    const Lanes radius = Lanes{} + kRadiusSq;
    const Lanes far = Lanes{} + __builtin_inff();
    for (int32_t g = 0; g < m; g += W) {
        Mask k;
        __builtin_memcpy(&k, c + g, sizeof k);
        Lanes px;
        Lanes py;
        for (int l = 0; l < W; ++l) {
            px[l] = at.x[k[l]];
            py[l] = at.y[k[l]];
        }
        const Lanes dx = px - vx;
        const Lanes dy = py - vy;
        const Lanes xx = dx * dx;
        const Lanes yy = dy * dy;
        const Lanes dd = xx + yy;
        const Lanes ranked = dd < radius ? dd : far;
        __builtin_memcpy(d + g, &ranked, sizeof ranked);
    }
    for (int32_t i = 1; i < m; ++i) {
        const float di = d[i];
        const int32_t ki = c[i];
        if (!ranks_before(di, ki, d[i - 1], c[i - 1])) continue;
        int32_t p = i;
        do {
            d[p] = d[p - 1];
            c[p] = c[p - 1];
            p = p - 1;
        } while (p > 0 && ranks_before(di, ki, d[p - 1], c[p - 1]));
        d[p] = di;
        c[p] = ki;
    }
    int32_t n = 0;
    for (int32_t p = 0; p < kNeighborSlots && p < m; ++p) {
        out.slot[p] = c[p];
        out.d[p] = d[p];
        n = n + (d[p] < kRadiusSq ? 1 : 0);
    }
    out.count = n;
}

// The tenth's squared distance, or the radius's when the list is shorter:
// nothing outside the list comes nearer.
float tenth(const Chosen& list) {
    return list.count == kNeighborSlots ? list.d[kNeighborSlots - 1] : kRadiusSq;
}

// Takes sheep j's candidates again at the present positions and chooses its
// list from them. `bound` is the squared distance of ten free sheep at most
// (or the radius's): its tenth is no farther, so the candidates are found
// within it plus the margin. `moved` is the displacement bound that
// this tick's positions already carry against the epoch.
template <int W>
[[gnu::always_inline]] inline void retake(const Positions& at, int32_t flock, int32_t j, float bound, float moved,
                                          Chosen& out) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const float reach_out = bound < kRadiusSq ? radius_root(bound) + kMargin : kRadius + kMargin;
    const float search = min_f32(reach_out, kRadius + kMargin);
    const float search_sq = search * search;
    // Every free sheep within `search`, by slot.
    alignas(32) float hit_d[kSheepCapacity + kMaxLanes];
    alignas(32) int32_t hit_slot[kSheepCapacity + kMaxLanes];
    int32_t n = 0;
    const Lanes vx = Lanes{} + app_world_sheep_x[j];
    const Lanes vy = Lanes{} + app_world_sheep_y[j];
    const Lanes vsearch = Lanes{} + search_sq;
    Mask lane;
    for (int l = 0; l < W; ++l) lane[l] = l;
    for (int32_t k = 0; k < flock; k += W) {
        Lanes px;
        Lanes py;
        __builtin_memcpy(&px, at.x + k, sizeof px);
        __builtin_memcpy(&py, at.y + k, sizeof py);
        const Lanes dx = px - vx;
        const Lanes dy = py - vy;
        const Lanes xx = dx * dx;
        const Lanes yy = dy * dy;
        const Lanes dd = xx + yy;
        uint32_t bits = flock_lane_bits((dd <= vsearch) & ((lane + k) != j));
        while (bits != 0) {
            const int l = __builtin_ctz(bits);
            hit_d[n] = dd[l];
            hit_slot[n] = k + l;
            n = n + 1;
            bits &= bits - 1;
        }
    }
    // The nearest hits in the list's order: the list is the first ten
    // within the radius, the candidates those within the margin of the
    // tenth, all of them sheep before any sheep farther away.
    Sorted s;
    for (int32_t h = 0; h < n; ++h) sorted_insert(s, Sorted::kCap, hit_slot[h], hit_d[h]);
    out.count = 0;
    for (int32_t p = 0; p < kNeighborSlots && p < s.count && s.d[p] < kRadiusSq; ++p) {
        out.slot[p] = s.slot[p];
        out.d[p] = s.d[p];
        out.count = p + 1;
    }
    float radius = search;
    if (out.count == kNeighborSlots) radius = min_f32(radius, radius_root(out.d[kNeighborSlots - 1]) + kMargin);
    if (s.count > kCandidateSlots) {
        radius = min_f32(radius, max_f32(radius_root(s.d[kCandidateSlots]) - kPad, 0.0f));
    }
    const float radius_sq = radius * radius;
    int32_t* const c = kept.slot[j];
    int32_t m = 0;
    while (m < s.count && m < kCandidateSlots && s.d[m] <= radius_sq) {
        c[m] = s.slot[m];
        m = m + 1;
    }
    for (int32_t p = m; p < (m + kMaxLanes - 1) / kMaxLanes * kMaxLanes; ++p) c[p] = kNone;
    kept.count[j] = m;
    kept.reach[j] = radius - moved;
}

// The displacement since the epoch of every sheep, less one common shift
// (the middle of their range, which spares a flock that moves as one), as a
// bound on its length: the larger side plus half the smaller.
void measure_moves(Positions& at, int32_t flock) {
    float lo_x = 0.0f;
    float hi_x = 0.0f;
    float lo_y = 0.0f;
    float hi_y = 0.0f;
    for (int32_t k = 0; k < flock; ++k) {
        const float ux = app_world_sheep_x[k] - kept.x0[k];
        const float uy = app_world_sheep_y[k] - kept.y0[k];
        lo_x = k == 0 ? ux : min_f32(lo_x, ux);
        hi_x = k == 0 ? ux : max_f32(hi_x, ux);
        lo_y = k == 0 ? uy : min_f32(lo_y, uy);
        hi_y = k == 0 ? uy : max_f32(hi_y, uy);
    }
    const float cx = 0.5f * (lo_x + hi_x);
    const float cy = 0.5f * (lo_y + hi_y);
    float most = 0.0f;
    for (int32_t k = 0; k < flock; ++k) {
        const float ex = abs_f32((app_world_sheep_x[k] - kept.x0[k]) - cx);
        const float ey = abs_f32((app_world_sheep_y[k] - kept.y0[k]) - cy);
        const float moved = max_f32(ex, ey) + 0.5f * min_f32(ex, ey);
        at.moved[k] = moved;
        most = max_f32(most, moved);
    }
    at.most = most;
}

void store(int32_t j, const Chosen& list, int32_t* counts) {
    counts[j] = list.count;
    int32_t* const ids = &app_world_neighbor_ids[j * kNeighborSlots];
    for (int32_t p = 0; p < list.count; ++p) ids[p] = list.slot[p];
}

// Every sheep's candidates taken afresh, the present positions the epoch.
template <int W>
[[gnu::always_inline]] inline void take_all(const Positions& at, int32_t flock, const float* bounds, int32_t* counts) {
    for (int32_t k = 0; k < flock; ++k) {
        kept.x0[k] = app_world_sheep_x[k];
        kept.y0[k] = app_world_sheep_y[k];
    }
    for (int32_t j = 0; j < flock; ++j) {
        Chosen list;
        retake<W>(at, flock, j, bounds[j], 0.0f, list);
        store(j, list, counts);
    }
    kept.built = true;
    kept.flock = flock;
    last_stats.fresh = true;
    last_stats.retaken = flock;
}

// More than this share of the flock failing its bound in one tick takes
// everyone's afresh: the epoch has aged.
constexpr int32_t kRetakeAllShare = 4;

template <int W>
[[gnu::always_inline]] inline bool lists(int32_t flock, int32_t* counts) {
    last_stats = NeighborCandidateStats{};
    Positions at;
    bool fresh = !kept.built || kept.flock != flock;
    for (int32_t k = 0; k < flock; ++k) {
        const float x = app_world_sheep_x[k];
        const float y = app_world_sheep_y[k];
        if (!flock_grid_safe(x) || !flock_grid_safe(y)) {
            kept.built = false;
            return false;
        }
        const bool settled = app_world_sheep_settled[k];
        if (kept.settled[k] && !settled) fresh = true;
        kept.settled[k] = settled;
        at.x[k] = settled ? __builtin_nanf("") : x;
        at.y[k] = y;
    }
    for (int32_t k = flock; k < flock + kMaxLanes; ++k) {
        at.x[k] = __builtin_nanf("");
        at.y[k] = 0.0f;
    }
    at.x[kNone] = __builtin_nanf("");
    at.y[kNone] = 0.0f;
    float bounds[kSheepCapacity];
    if (!fresh) {
        measure_moves(at, flock);
        // Beyond the margin no candidates can still hold.
        if (at.most > kMargin) fresh = true;
    }
    if (fresh) {
        neighbor_list_bounds(flock, bounds);
        take_all<W>(at, flock, bounds, counts);
        return true;
    }
    int32_t failing[kSheepCapacity];
    int32_t failed = 0;
    for (int32_t j = 0; j < flock; ++j) {
        Chosen list;
        choose<W>(at, j, list);
        const float s = tenth(list);
        bounds[j] = s;
        // No sheep outside the candidates was nearer than the reach when
        // they were taken, and since then the two have closed in by no
        // more than both their displacement bounds.
        const float room = kept.reach[j] - kPad - at.moved[j] - at.most;
        if (room > 0.0f && s <= room * room) {
            store(j, list, counts);
        } else {
            failing[failed] = j;
            failed = failed + 1;
        }
    }
    if (failed * kRetakeAllShare > flock) {
        take_all<W>(at, flock, bounds, counts);
        return true;
    }
    for (int32_t f = 0; f < failed; ++f) {
        const int32_t j = failing[f];
        Chosen list;
        retake<W>(at, flock, j, bounds[j], at.moved[j] + at.most, list);
        store(j, list, counts);
    }
    last_stats.retaken = failed;
    return true;
}

bool lists_portable(int32_t flock, int32_t* counts) {
    return lists<4>(flock, counts);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) bool lists_wide(int32_t flock, int32_t* counts) {
    return lists<8>(flock, counts);
}
#else
bool lists_wide(int32_t flock, int32_t* counts) {
    return lists<4>(flock, counts);
}
#endif

}  // namespace

bool neighbor_candidates_lists(int32_t flock, int32_t* counts) {
    if (maths_lanes() == MathsLanes::wide) return lists_wide(flock, counts);
    return lists_portable(flock, counts);
}

void neighbor_candidates_forget() {
    kept.built = false;
}

NeighborCandidateStats neighbor_candidates_last_stats() {
    return last_stats;
}
