#include "game/world/neighbor_candidates.h"

#include "game/world/flock_grid.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// *out = the lanes of a picked by index (lanes_pick), or of a followed by b
// (lanes_pick2): GCC's shuffle, and the same lane by lane where the
// compiler has no shuffle with indices known only at run time. Through a
// pointer, as a wide vector returned by value would change the ABI where
// the caller is not built for it.
template <typename V, typename M>
[[gnu::always_inline]] inline void lanes_pick(const V& a, const M& m, V* out) {
#if defined(__clang__)
    constexpr int kN = static_cast<int>(sizeof(V) / sizeof(a[0]));
    V r = a;
    for (int l = 0; l < kN; ++l) r[l] = a[m[l] & (kN - 1)];
    *out = r;
#else
    *out = __builtin_shuffle(a, m);
#endif
}

template <typename V, typename M>
[[gnu::always_inline]] inline void lanes_pick2(const V& a, const V& b, const M& m, V* out) {
#if defined(__clang__)
    constexpr int kN = static_cast<int>(sizeof(V) / sizeof(a[0]));
    V r = a;
    for (int l = 0; l < kN; ++l) {
        const int k = m[l] & (2 * kN - 1);
        r[l] = k < kN ? a[k] : b[k - kN];
    }
    *out = r;
#else
    *out = __builtin_shuffle(a, b, m);
#endif
}

constexpr float kRadiusSq = 19600.0f;  // 140 px
constexpr float kRadius = 140.0f;

// How far beyond a sheep's tenth its candidates reach: the farther, the
// longer they last and the more of them each tick ranks.
constexpr float kMargin = 16.0f;
// Taken off every bound, far more than the rounding of any distance or
// displacement here can come to: the bounds hold in real arithmetic.
constexpr float kPad = 1.0f;

// At most this many candidates a sheep, a whole number of lane groups,
// every one of them measured each tick (a loop of fixed length costs less
// than one that ends at a different count for every sheep).
constexpr int32_t kCandidateSlots = 16;
constexpr int32_t kMaxLanes = 8;
// The entry past the flock that pads every candidate row to whole lanes:
// its position is NaN, so it is never a hit.
constexpr int32_t kNone = kSheepCapacity;

// The world grid's cells: 80 x 75 px from y 96.
constexpr float kGridCellWidth = 80.0f;
constexpr float kGridCellHeight = 75.0f;
constexpr float kGridTop = 96.0f;

// Sheep are also grouped in square blocks by where they stood at the epoch.
// One that started more than kBlockReach blocks away on either axis from a
// sheep started at least kBlockReach x kBlock px from it, so as long as no
// sheep has moved more than that less the radius, only the sheep of the
// blocks around can have come within the radius: their largest displacement
// bounds the sheep's, and a sheep running far off spares everyone else.
constexpr float kBlock = 192.0f;
constexpr int32_t kBlockReach = 1;
constexpr int32_t kMaxBlocks = 1024;
// The farthest the sheep may move for the blocks to stand.
constexpr float kBlockMoves = static_cast<float>(kBlockReach) * kBlock - kRadius - kPad;

// Each sheep's candidates and what they may be trusted for. The positions
// are the ones the displacements are measured from (the epoch); a sheep
// whose candidates were taken after the epoch began, or carried over into
// it, has its reach lowered by the displacement bound of that tick, so the
// one bound from the epoch still covers it.
struct KeptCandidates {
    bool built = false;
    int32_t flock = 0;
    float x0[kSheepCapacity];
    float y0[kSheepCapacity];
    // The settled flags the last call saw: a sheep settled when candidates
    // were taken is no candidate, so one that is free again drops them all.
    bool settled[kSheepCapacity];
    // Every sheep that was free when the candidates were taken and is not
    // among them stood farther than this from the sheep at the epoch's
    // positions, as far as displacements tell (in real arithmetic).
    float reach[kSheepCapacity];
    int32_t count[kSheepCapacity];
    alignas(32) int32_t slot[kSheepCapacity][kCandidateSlots];
    // The epoch's blocks, when the flock's ground fits kMaxBlocks of them.
    bool blocked = false;
    int32_t block_columns = 0;
    int32_t block_rows = 0;
    int32_t block[kSheepCapacity];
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
    float nearby[kSheepCapacity];  // the largest of those of the sheep that may have come near each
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

// The W positions of the entries `k`.
template <int W>
[[gnu::always_inline]] inline void gather(const float* xs, const typename FlockLanes<W>::Mask& k,
                                          typename FlockLanes<W>::Lanes* out) {
    for (int l = 0; l < W; ++l) (*out)[l] = xs[k[l]];
}

// Sheep j's list from its candidates at their present positions, written
// to the world when `room` shows that no other sheep can be in it; its
// tenth's squared distance (the radius's when it is shorter) into *tenth
// either way. The candidates are kept in the list's order of the last tick
// they were ranked, so this tick's order is mostly found already in place,
// and an insertion pass mends it where not; one that is settled or beyond
// the radius ranks last, at infinity.
template <int W>
[[gnu::always_inline]] inline bool choose(const Positions& at, int32_t j, float room, int32_t* counts,
                                          float* tenth) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    int32_t* const c = kept.slot[j];
    const int32_t m = kept.count[j];
    alignas(32) float d[kCandidateSlots + kMaxLanes];
    const Lanes vx = Lanes{} + app_world_sheep_x[j];
    const Lanes vy = Lanes{} + app_world_sheep_y[j];
    const Lanes radius = Lanes{} + kRadiusSq;
    const Lanes far = Lanes{} + __builtin_inff();
    // An entry is out of order where it ranks before the one ahead of it
    // (equal distances are left to the pass, which orders them by
    // identity): each group is checked against itself shifted by one, the
    // next group's first entry brought in, without a trip through memory.
    Mask shift;
    for (int l = 0; l < W; ++l) shift[l] = l + 1;
    int32_t hits = 0;
    int32_t first_out = m;
    Lanes ahead = far;
    const auto check = [&](const Lanes& group, int32_t at) {
        Lanes next;
        lanes_pick2(ahead, group, shift, &next);
        const uint32_t out = flock_lane_bits((next < ahead) | ((next == ahead) & (next < far)));
        const int32_t first = at + __builtin_ctz(out | 0x80000000u) + 1;
        first_out = min_i32(first_out, out != 0 ? first : m);
    };
    int32_t g = 0;
    for (; g < kCandidateSlots; g += W) {
        Mask k;
        __builtin_memcpy(&k, c + g, sizeof k);
        Lanes px;
        Lanes py;
        gather<W>(at.x, k, &px);
        gather<W>(at.y, k, &py);
        const Lanes dx = px - vx;
        const Lanes dy = py - vy;
        const Lanes xx = dx * dx;
        const Lanes yy = dy * dy;
        const Lanes dd = xx + yy;
        const Mask hit = dd < radius;
        hits = hits + __builtin_popcount(flock_lane_bits(hit));
        const Lanes ranked = hit ? dd : far;
        __builtin_memcpy(d + g, &ranked, sizeof ranked);
        if (g > 0) check(ranked, g - W);
        ahead = ranked;
    }
    check(far, g - W);
    if (first_out < m) {
        for (int32_t i = first_out; i < m; ++i) {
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
    }
    const int32_t count = min_i32(hits, kNeighborSlots);
    const float s = count == kNeighborSlots ? d[kNeighborSlots - 1] : kRadiusSq;
    *tenth = s;
    if (!(room > 0.0f && s <= room * room)) return false;
    counts[j] = count;
    int32_t* const ids = &app_world_neighbor_ids[j * kNeighborSlots];
    if (count == kNeighborSlots) {
        __builtin_memcpy(ids, c, sizeof(int32_t) * kNeighborSlots);
    } else {
        for (int32_t p = 0; p < count; ++p) ids[p] = c[p];
    }
    return true;
}

// Up to this many hits are put in order by counting, for each, the hits
// nearer than it, on W lanes side by side; more go in one at a time.
constexpr int32_t kRankedHits = 64;

// The first Sorted::kCap of n hits in the list's order, by their places:
// with no two distances equal, a hit's place is the number of hits nearer.
// False (s unusable) for too many hits or when two of those placed share a
// place, which only equal distances make, and which need identities.
template <int W>
[[gnu::always_inline]] inline bool rank_hits(float* d, const int32_t* slot, int32_t n, Sorted& s) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    if (n > kRankedHits) return false;
    for (int32_t h = n; h < n + W; ++h) d[h] = __builtin_inff();
    const Mask cap = Mask{} + Sorted::kCap;
    Mask lane;
    for (int l = 0; l < W; ++l) lane[l] = l;
    uint64_t filled = 0;
    int32_t placed = 0;
    for (int32_t h = 0; h < n; h += W) {
        Lanes dh;
        __builtin_memcpy(&dh, d + h, sizeof dh);
        Mask place = Mask{};
        for (int32_t o = 0; o < n; ++o) place = place - ((Lanes{} + d[o]) < dh);
        alignas(32) int32_t at[W];
        __builtin_memcpy(at, &place, sizeof place);
        uint32_t bits = flock_lane_bits((place < cap) & ((lane + h) < n));
        while (bits != 0) {
            const int l = __builtin_ctz(bits);
            const int32_t p = at[l];
            s.slot[p] = slot[h + l];
            s.d[p] = d[h + l];
            filled |= uint64_t{1} << p;
            placed = placed + 1;
            bits &= bits - 1;
        }
    }
    s.count = min_i32(n, Sorted::kCap);
    return __builtin_popcountll(filled) == placed;
}

// For each set of lanes (bit l for lane l), the lanes in order, then the
// rest: a shuffle by it packs the set to the front.
template <int W>
struct PackLanes {
    int32_t order[1 << W][W];
    constexpr PackLanes() : order{} {
        for (int bits = 0; bits < (1 << W); ++bits) {
            int at = 0;
            for (int l = 0; l < W; ++l) {
                if ((bits >> l) & 1) order[bits][at++] = l;
            }
            for (int l = 0; l < W; ++l) {
                if (!((bits >> l) & 1)) order[bits][at++] = l;
            }
        }
    }
};
template <int W>
constexpr PackLanes<W> kPackLanes{};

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
        // The hits packed to the front of the lanes, stored whole: no
        // branch on where they fall.
        const uint32_t bits = flock_lane_bits((dd <= vsearch) & ((lane + k) != j));
        Mask pick;
        __builtin_memcpy(&pick, kPackLanes<W>.order[bits], sizeof pick);
        Lanes packed_d;
        lanes_pick(dd, pick, &packed_d);
        const Mask packed_slot = lane + k;
        Mask packed;
        lanes_pick(packed_slot, pick, &packed);
        __builtin_memcpy(hit_d + n, &packed_d, sizeof packed_d);
        __builtin_memcpy(hit_slot + n, &packed, sizeof packed);
        n = n + __builtin_popcount(bits);
    }
    // The nearest hits in the list's order: the list is the first ten
    // within the radius, the candidates those within the margin of the
    // tenth, all of them sheep before any sheep farther away.
    Sorted s;
    if (!rank_hits<W>(hit_d, hit_slot, n, s)) {
        s.count = 0;
        for (int32_t h = 0; h < n; ++h) sorted_insert(s, Sorted::kCap, hit_slot[h], hit_d[h]);
    }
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
    for (int32_t p = m; p < kCandidateSlots; ++p) c[p] = kNone;
    kept.count[j] = m;
    kept.reach[j] = radius - moved;
}

// The displacement since the epoch of every sheep, less one common shift
// (the middle of their range, which spares a flock that moves as one), as a
// bound on its length: the larger side plus half the smaller. Whole groups
// of lanes first, then the rest one by one.
template <int W>
[[gnu::always_inline]] inline void measure_moves(Positions& at, int32_t flock) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    const int32_t whole = flock / W * W;
    float ux[kSheepCapacity];
    float uy[kSheepCapacity];
    for (int32_t k = 0; k < flock; ++k) {
        ux[k] = app_world_sheep_x[k] - kept.x0[k];
        uy[k] = app_world_sheep_y[k] - kept.y0[k];
    }
    float lo_x = ux[0];
    float hi_x = ux[0];
    float lo_y = uy[0];
    float hi_y = uy[0];
    if (whole > 0) {
        Lanes lx;
        Lanes ly;
        __builtin_memcpy(&lx, ux, sizeof lx);
        __builtin_memcpy(&ly, uy, sizeof ly);
        Lanes hx = lx;
        Lanes hy = ly;
        for (int32_t k = W; k < whole; k += W) {
            Lanes vx;
            Lanes vy;
            __builtin_memcpy(&vx, ux + k, sizeof vx);
            __builtin_memcpy(&vy, uy + k, sizeof vy);
            lx = vx < lx ? vx : lx;
            hx = vx > hx ? vx : hx;
            ly = vy < ly ? vy : ly;
            hy = vy > hy ? vy : hy;
        }
        for (int l = 0; l < W; ++l) {
            lo_x = min_f32(lo_x, lx[l]);
            hi_x = max_f32(hi_x, hx[l]);
            lo_y = min_f32(lo_y, ly[l]);
            hi_y = max_f32(hi_y, hy[l]);
        }
    }
    for (int32_t k = whole; k < flock; ++k) {
        lo_x = min_f32(lo_x, ux[k]);
        hi_x = max_f32(hi_x, ux[k]);
        lo_y = min_f32(lo_y, uy[k]);
        hi_y = max_f32(hi_y, uy[k]);
    }
    const float cx = 0.5f * (lo_x + hi_x);
    const float cy = 0.5f * (lo_y + hi_y);
    const Lanes vcx = Lanes{} + cx;
    const Lanes vcy = Lanes{} + cy;
    Lanes most = Lanes{};
    for (int32_t k = 0; k < whole; k += W) {
        Lanes vx;
        Lanes vy;
        __builtin_memcpy(&vx, ux + k, sizeof vx);
        __builtin_memcpy(&vy, uy + k, sizeof vy);
        Lanes ex = vx - vcx;
        Lanes ey = vy - vcy;
        ex = ex < Lanes{} ? -ex : ex;
        ey = ey < Lanes{} ? -ey : ey;
        const Lanes big = ex > ey ? ex : ey;
        const Lanes small = ex > ey ? ey : ex;
        const Lanes moved = big + small * 0.5f;
        __builtin_memcpy(at.moved + k, &moved, sizeof moved);
        most = moved > most ? moved : most;
    }
    float largest = 0.0f;
    for (int l = 0; l < W; ++l) largest = max_f32(largest, most[l]);
    for (int32_t k = whole; k < flock; ++k) {
        const float ex = abs_f32(ux[k] - cx);
        const float ey = abs_f32(uy[k] - cy);
        const float moved = max_f32(ex, ey) + 0.5f * min_f32(ex, ey);
        at.moved[k] = moved;
        largest = max_f32(largest, moved);
    }
    at.most = largest;
}

void store(int32_t j, const Chosen& list, int32_t* counts) {
    counts[j] = list.count;
    int32_t* const ids = &app_world_neighbor_ids[j * kNeighborSlots];
    for (int32_t p = 0; p < list.count; ++p) ids[p] = list.slot[p];
}

// Each sheep's block at the epoch, over the box of the flock.
void take_blocks(int32_t flock) {
    float x0 = kept.x0[0];
    float y0 = kept.y0[0];
    float x1 = x0;
    float y1 = y0;
    for (int32_t k = 1; k < flock; ++k) {
        x0 = min_f32(x0, kept.x0[k]);
        x1 = max_f32(x1, kept.x0[k]);
        y0 = min_f32(y0, kept.y0[k]);
        y1 = max_f32(y1, kept.y0[k]);
    }
    const int32_t columns = f32_to_i32_sat((x1 - x0) / kBlock) + 1;
    const int32_t rows = f32_to_i32_sat((y1 - y0) / kBlock) + 1;
    kept.blocked = columns * rows <= kMaxBlocks;
    if (!kept.blocked) return;
    kept.block_columns = columns;
    kept.block_rows = rows;
    for (int32_t k = 0; k < flock; ++k) {
        const int32_t c = clamp_i32(f32_to_i32_sat((kept.x0[k] - x0) / kBlock), 0, columns - 1);
        const int32_t r = clamp_i32(f32_to_i32_sat((kept.y0[k] - y0) / kBlock), 0, rows - 1);
        kept.block[k] = c + r * columns;
    }
}

// For every sheep, a bound on the displacement of any sheep that may have
// come within the radius of it: the largest in the blocks around when the
// blocks stand, the flock's otherwise, and infinity (no list holds) for a
// sheep that itself has moved too far for them.
void measure_nearby(Positions& at, int32_t flock) {
    if (!kept.blocked) {
        for (int32_t j = 0; j < flock; ++j) at.nearby[j] = at.most;
        return;
    }
    const int32_t columns = kept.block_columns;
    const int32_t rows = kept.block_rows;
    float own[kMaxBlocks];
    float across[kMaxBlocks];
    for (int32_t b = 0; b < columns * rows; ++b) own[b] = 0.0f;
    for (int32_t k = 0; k < flock; ++k) own[kept.block[k]] = max_f32(own[kept.block[k]], at.moved[k]);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            float m = 0.0f;
            for (int32_t o = max_i32(c - kBlockReach, 0); o <= min_i32(c + kBlockReach, columns - 1); ++o) {
                m = max_f32(m, own[o + r * columns]);
            }
            across[c + r * columns] = m;
        }
    }
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            float m = 0.0f;
            for (int32_t o = max_i32(r - kBlockReach, 0); o <= min_i32(r + kBlockReach, rows - 1); ++o) {
                m = max_f32(m, across[c + o * columns]);
            }
            own[c + r * columns] = m;
        }
    }
    for (int32_t j = 0; j < flock; ++j) {
        at.nearby[j] = at.moved[j] + at.most <= kBlockMoves ? own[kept.block[j]] : __builtin_inff();
    }
}

// Every sheep's candidates taken afresh, the present positions the epoch.
template <int W>
[[gnu::always_inline]] inline void take_all(const Positions& at, int32_t flock, const float* bounds, int32_t* counts) {
    for (int32_t k = 0; k < flock; ++k) {
        kept.x0[k] = app_world_sheep_x[k];
        kept.y0[k] = app_world_sheep_y[k];
    }
    take_blocks(flock);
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

// More than this share of the flock failing its bound in one tick makes
// that tick the new epoch.
constexpr int32_t kRetakeAllShare = 16;

// Ten sheep that may be j's neighbours, all at most `bound` from it, make
// anything farther than the farthest of them lose to all ten. Last tick's
// list is such a set as long as its sheep are still eligible, and barely
// moved: it saves most of the search. (Whatever last tick's list holds, a
// restored one included, the bound is only taken from eligible sheep at
// their present distances, so the lists come out the same.)
//
// seen[k] is j + 1 once k has been met in j's list: the callers take each j
// once, from seen all 0, so no mark of another list is ever j + 1.
float ten_bound(int32_t j, int32_t flock, float xj, float yj, int32_t* seen) {
    if (app_world_neighbor_count[j] != kNeighborSlots) return kRadiusSq;
    const int32_t* const ids = &app_world_neighbor_ids[j * kNeighborSlots];
    float bound = 0.0f;
    for (int32_t p = 0; p < kNeighborSlots; ++p) {
        const int32_t k = ids[p];
        // One unsigned test for 0 <= k < flock.
        if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(flock) || k == j || app_world_sheep_settled[k]) {
            return kRadiusSq;
        }
        if (seen[k] == j + 1) return kRadiusSq;  // ten different sheep
        seen[k] = j + 1;
        const float d = distance_squared(xj, yj, app_world_sheep_x[k], app_world_sheep_y[k]);
        if (!(d < kRadiusSq)) return kRadiusSq;
        bound = max_f32(bound, d);
    }
    return bound;
}

// The world grid's cell of every sheep, its column x / 80 and its row
// (y - 96) / 75 truncated and held within the grid, on lanes: holding the
// quotient within the grid before truncating gives the same cell as
// truncating first, for every value, NaN (cell 0) and infinities included.
template <int W>
[[gnu::always_inline]] inline void grid_cells(int32_t flock, int32_t* cells) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    typedef typename FlockLanes<W>::Mask Mask;
    const int32_t whole = flock / W * W;
    const Lanes last_column = Lanes{} + (static_cast<float>(kGridColumns) - 0.5f);
    const Lanes last_row = Lanes{} + (static_cast<float>(kGridRows) - 0.5f);
    for (int32_t k = 0; k < whole; k += W) {
        Lanes x;
        Lanes y;
        __builtin_memcpy(&x, app_world_sheep_x + k, sizeof x);
        __builtin_memcpy(&y, app_world_sheep_y + k, sizeof y);
        Lanes column = x / kGridCellWidth;
        Lanes row = (y - kGridTop) / kGridCellHeight;
        column = column >= Lanes{} ? (column < last_column ? column : last_column) : Lanes{};
        row = row >= Lanes{} ? (row < last_row ? row : last_row) : Lanes{};
        const Mask cell = __builtin_convertvector(column, Mask) + __builtin_convertvector(row, Mask) * kGridColumns;
        __builtin_memcpy(cells + k, &cell, sizeof cell);
    }
    for (int32_t k = whole; k < flock; ++k) {
        const int32_t column =
            clamp_i32(f32_to_i32_sat(app_world_sheep_x[k] / kGridCellWidth), 0, kGridColumns - 1);
        const int32_t row =
            clamp_i32(f32_to_i32_sat((app_world_sheep_y[k] - kGridTop) / kGridCellHeight), 0, kGridRows - 1);
        cells[k] = column + row * kGridColumns;
    }
}

template <int W>
[[gnu::always_inline]] inline bool lists(int32_t flock, int32_t* counts, int32_t* cells) {
    last_stats = NeighborCandidateStats{};
    grid_cells<W>(flock, cells);
    Positions at;
    bool fresh = !kept.built || kept.flock != flock;
    bool unsafe = false;
    for (int32_t k = 0; k < flock; ++k) {
        const float x = app_world_sheep_x[k];
        const float y = app_world_sheep_y[k];
        unsafe = unsafe | !(x > -kFlockGridSafeCoordinate && x < kFlockGridSafeCoordinate) |
                 !(y > -kFlockGridSafeCoordinate && y < kFlockGridSafeCoordinate);
        const bool settled = app_world_sheep_settled[k];
        fresh = fresh | (kept.settled[k] & !settled);
        kept.settled[k] = settled;
        at.x[k] = settled ? __builtin_nanf("") : x;
        at.y[k] = y;
    }
    if (unsafe) {
        kept.built = false;
        return false;
    }
    for (int32_t k = flock; k < flock + kMaxLanes; ++k) {
        at.x[k] = __builtin_nanf("");
        at.y[k] = 0.0f;
    }
    at.x[kNone] = __builtin_nanf("");
    at.y[kNone] = 0.0f;
    float bounds[kSheepCapacity];
    if (!fresh) {
        measure_moves<W>(at, flock);
        measure_nearby(at, flock);
    }
    if (fresh) {
        neighbor_list_bounds(flock, bounds);
        take_all<W>(at, flock, bounds, counts);
        return true;
    }
    int32_t failing[kSheepCapacity];
    int32_t failed = 0;
    for (int32_t j = 0; j < flock; ++j) {
        // No sheep outside the candidates was nearer than the reach when
        // they were taken, and since then the two have closed in by no
        // more than both their displacement bounds.
        const float room = kept.reach[j] - kPad - at.moved[j] - at.nearby[j];
        if (!choose<W>(at, j, room, counts, &bounds[j])) {
            failing[failed] = j;
            failed = failed + 1;
        }
    }
    // Many failing, or the displacements near the margin (or the blocks'
    // allowance), and this tick becomes the epoch: a sheep whose list held
    // keeps its candidates, its reach lowered by the displacement bound it
    // was checked with, which is how near any other sheep can now be; the
    // failing take theirs at the new epoch's full margin.
    if (failed * kRetakeAllShare > flock || at.most > (kept.blocked ? kBlockMoves - kMargin : kMargin)) {
        int32_t f = 0;
        for (int32_t j = 0; j < flock; ++j) {
            if (f < failed && failing[f] == j) {
                f = f + 1;
                continue;
            }
            float reach = kept.reach[j] - at.moved[j] - at.nearby[j];
            // Beyond the blocks around, a sheep is only known to be beyond the radius.
            if (kept.blocked) reach = min_f32(reach, kRadius + kPad);
            kept.reach[j] = reach;
        }
        for (int32_t k = 0; k < flock; ++k) {
            kept.x0[k] = app_world_sheep_x[k];
            kept.y0[k] = app_world_sheep_y[k];
        }
        take_blocks(flock);
        for (f = 0; f < failed; ++f) {
            const int32_t j = failing[f];
            Chosen list;
            retake<W>(at, flock, j, bounds[j], 0.0f, list);
            store(j, list, counts);
        }
        last_stats.retaken = failed;
        last_stats.epochs = 1;
        return true;
    }
    for (int32_t f = 0; f < failed; ++f) {
        const int32_t j = failing[f];
        Chosen list;
        retake<W>(at, flock, j, bounds[j], at.moved[j] + at.nearby[j], list);
        store(j, list, counts);
    }
    last_stats.retaken = failed;
    return true;
}

bool lists_portable(int32_t flock, int32_t* counts, int32_t* cells) {
    return lists<4>(flock, counts, cells);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) bool lists_wide(int32_t flock, int32_t* counts, int32_t* cells) {
    return lists<8>(flock, counts, cells);
}
#else
bool lists_wide(int32_t flock, int32_t* counts, int32_t* cells) {
    return lists<4>(flock, counts, cells);
}
#endif

}  // namespace

void neighbor_list_bounds(int32_t flock, float* bounds) {
    int32_t seen[kSheepCapacity];
    for (int32_t k = 0; k < flock; ++k) seen[k] = 0;
    for (int32_t j = 0; j < flock; ++j) {
        bounds[j] = ten_bound(j, flock, app_world_sheep_x[j], app_world_sheep_y[j], seen);
    }
}

bool neighbor_candidates_lists(int32_t flock, int32_t* counts, int32_t* cells) {
    if (maths_lanes() == MathsLanes::wide) return lists_wide(flock, counts, cells);
    return lists_portable(flock, counts, cells);
}

NeighborCandidateStats neighbor_candidates_last_stats() {
    NeighborCandidateStats stats = last_stats;
    if (kept.built) {
        for (int32_t j = 0; j < kept.flock; ++j) stats.candidates = stats.candidates + kept.count[j];
    }
    return stats;
}
