// The lanes the flock's intents are formed on: W sheep of consecutive slots
// side by side, each lane doing exactly the scalar operations of one sheep
// in their order. The helpers that hold for any width, and the lane forms
// of the rules that follow the arithmetic (the surfaces, the constraint
// map's answer).
#pragma once

#include <cstdint>

#include "game/world/flock_grid.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/lane_root.h"
#include "guest_runtime/state_globals.h"

// Every helper below is inlined into the pass that runs on lanes, so no
// vector crosses a call, and no call's ABI can depend on the lanes' width.
// (GCC and clang warn where they instantiate them all the same.)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <int W>
struct IntentLanes {
    typedef typename FlockLanes<W>::Lanes F;
    typedef typename FlockLanes<W>::Mask I;
    typedef uint32_t U __attribute__((vector_size(4 * W)));  // for wrapping products
};

// The first n values from `from` into lanes, the rest 0.
template <int W, typename V, typename T>
[[gnu::always_inline]] inline V load_lanes(const T* from, int32_t n) {
    V v = V{};
    if (n == W) {
        __builtin_memcpy(&v, from, sizeof v);
    } else {
        for (int32_t l = 0; l < n; ++l) v[l] = from[l];
    }
    return v;
}

template <int W, typename V, typename T>
[[gnu::always_inline]] inline void store_lanes(const V& v, T* to, int32_t n) {
    if (n == W) {
        __builtin_memcpy(to, &v, sizeof v);
    } else {
        for (int32_t l = 0; l < n; ++l) to[l] = v[l];
    }
}

// Whether any lane of a mask is set.
template <int W>
[[gnu::always_inline]] inline bool any_lane(const typename IntentLanes<W>::I& m) {
    if constexpr (W == 4 || W == 8) {
        return flock_lane_bits(m) != 0;
    } else {
        typename FlockLanes<W / 2>::Mask low;
        typename FlockLanes<W / 2>::Mask high;
        __builtin_memcpy(&low, &m, sizeof low);
        __builtin_memcpy(&high, reinterpret_cast<const char*>(&m) + sizeof low, sizeof high);
        return flock_lane_bits(low | high) != 0;
    }
}

// clamp_f32, min_f32 and max_f32 lane by lane, with their comparisons.
template <typename F>
[[gnu::always_inline]] inline F clamp_lanes(const F& x, const F& lo, const F& hi) {
    const F upper = x > hi ? hi : x;
    return lo > x ? lo : upper;
}

template <typename F>
[[gnu::always_inline]] inline F max_lanes(const F& a, const F& b) {
    return a > b ? a : b;
}

// sqrt_newton in every lane.
template <int W>
[[gnu::always_inline]] inline typename IntentLanes<W>::F sqrt_lanes(const typename IntentLanes<W>::F& x) {
    typename IntentLanes<W>::F root = x;
    sqrt_newton_in_lanes(root);
    return root;
}

// What a sheep's surfaces do to its intent, in every lane that is not
// resting: each surface in turn, tested where the surfaces before it left the
// intent, its stress held within 0 .. stress_max.
template <int W>
[[gnu::always_inline]] inline void surfaces_lanes(const typename IntentLanes<W>::I& resting, float stress_max,
                                                  typename IntentLanes<W>::F& x, typename IntentLanes<W>::F& y,
                                                  typename IntentLanes<W>::F& vx, typename IntentLanes<W>::F& vy,
                                                  typename IntentLanes<W>::F& stress) {
    typedef typename IntentLanes<W>::F F;
    const int32_t surfaces = world_surface_limit();
    for (int32_t s = 0; s < surfaces; ++s) {
        const float left = app_world_surfaces_x[s];
        const float top = app_world_surfaces_y[s];
        const float right = left + app_world_surfaces_w[s];
        const float bottom = top + app_world_surfaces_h[s];
        const auto on = ~resting & (x >= (F{} + left)) & (x <= (F{} + right)) & (y >= (F{} + top)) &
                        (y <= (F{} + bottom));
        if (!any_lane<W>(on)) continue;
        x = on ? x + app_world_surfaces_push_x[s] : x;
        y = on ? y + app_world_surfaces_push_y[s] : y;
        vx = on ? vx * app_world_surfaces_drag[s] : vx;
        vy = on ? vy * app_world_surfaces_drag[s] : vy;
        stress = on ? clamp_lanes(stress + app_world_surfaces_hesitation[s], F{}, F{} + stress_max) : stress;
    }
}

// constraint_map_clear in every lane: the same safe range, the same
// quotient truncated and held within the map.
template <int W>
[[gnu::always_inline]] inline typename IntentLanes<W>::I constraint_clear_lanes(const ConstraintMap& map,
                                                                              const typename IntentLanes<W>::F& x,
                                                                              const typename IntentLanes<W>::F& y) {
    typedef typename IntentLanes<W>::F F;
    typedef typename IntentLanes<W>::I I;
    if (map.everywhere) return I{};
    const F bound = F{} + ConstraintMap::kSafeCoordinate;
    const I safe = (x > -bound) & (x < bound) & (y > -bound) & (y < bound);
    // An unsafe lane divides 0 instead, and answers no.
    const F qx = (safe ? x : F{}) / ConstraintMap::kCell;
    const F qy = (safe ? y : F{}) / ConstraintMap::kCell;
    I c = __builtin_convertvector(qx, I);
    I r = __builtin_convertvector(qy, I);
    const I last_column = I{} + (map.columns - 1);
    const I last_row = I{} + (map.rows - 1);
    c = c < I{} ? I{} : (c > last_column ? last_column : c);
    r = r < I{} ? I{} : (r > last_row ? last_row : r);
    const I cell = c + r * map.columns;
    I clear;
    for (int l = 0; l < W; ++l) clear[l] = safe[l] && !map.marked[cell[l]] ? -1 : 0;
    return clear;
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
