#include "game/world/observations.h"

#include "game/world/flock_grid.h"
#include "game/world/neighbors.h"
#include "game/world/world_model.h"
#include "guest_runtime/lane_root.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr int32_t kRingSize = kObservationHistoryCapacity;
constexpr float kTicksPerSecond = 60.0f;
// A sheep (or the dog) slower than this is at rest and has no direction.
constexpr float kMovingSpeed = 0.05f;
constexpr float kRespondingPressure = 0.045f;
// Starting values of the running minima and maxima.
constexpr float kFar = 1000000.0f;
constexpr float kInfinity = __builtin_inff();

bool observed(int32_t i) {
    return !app_world_sheep_settled[i];
}

void clear_sample() {
    app_world_observations_sample_id = app_world_tick;
    app_world_observations_sample_time_seconds = static_cast<float>(app_world_tick) / kTicksPerSecond;
    app_world_observations_total_sheep_count = app_world_active_count;
    app_world_observations_observed_sheep_count = 0;
    app_world_observations_sheep_count = 0;
    app_world_observations_moving_count = 0;
    app_world_observations_polarization_sample_count = 0;
    app_world_observations_responding_count = 0;
    app_world_observations_barycenter_x = 0.0f;
    app_world_observations_barycenter_y = 0.0f;
    app_world_observations_mean_velocity_x = 0.0f;
    app_world_observations_mean_velocity_y = 0.0f;
    app_world_observations_barycenter_speed = 0.0f;
    app_world_observations_mean_speed = 0.0f;
    app_world_observations_mean_stress = 0.0f;
    app_world_observations_max_stress = 0.0f;
    app_world_observations_dog_distance_to_barycenter = 0.0f;
    app_world_observations_polarization_valid = 0;
    app_world_observations_polarization = 0.0f;
    app_world_observations_motion_axis_valid = 0;
    app_world_observations_travel_heading_degrees = 0.0f;
    app_world_observations_cohesion_radius = 0.0f;
    app_world_observations_min_spacing = 0.0f;
    app_world_observations_mean_neighbor_distance = 0.0f;
    app_world_observations_elongation_valid = 0;
    app_world_observations_elongation = 0.0f;
    app_world_observations_dog_geometry_valid = 0;
    app_world_observations_dog_rear_signed_distance = 0.0f;
    app_world_observations_dog_lateral_offset = 0.0f;
    app_world_observations_dog_heading_valid = 0;
    app_world_observations_dog_heading_alignment = 0.0f;
    app_world_observations_dog_heading_difference = 0.0f;
}

void push_sample() {
    // A restored head outside the ring starts it again at slot 0.
    int32_t h = app_world_observation_history_head;
    if (h < 0 || h >= kRingSize) h = 0;
    app_world_observation_history_sample_id[h] = app_world_observations_sample_id;
    app_world_observation_history_sample_time_seconds[h] = app_world_observations_sample_time_seconds;
    app_world_observation_history_total_sheep_count[h] = app_world_observations_total_sheep_count;
    app_world_observation_history_observed_sheep_count[h] = app_world_observations_observed_sheep_count;
    app_world_observation_history_sheep_count[h] = app_world_observations_sheep_count;
    app_world_observation_history_moving_count[h] = app_world_observations_moving_count;
    app_world_observation_history_polarization_sample_count[h] = app_world_observations_polarization_sample_count;
    app_world_observation_history_responding_count[h] = app_world_observations_responding_count;
    app_world_observation_history_barycenter_x[h] = app_world_observations_barycenter_x;
    app_world_observation_history_barycenter_y[h] = app_world_observations_barycenter_y;
    app_world_observation_history_mean_velocity_x[h] = app_world_observations_mean_velocity_x;
    app_world_observation_history_mean_velocity_y[h] = app_world_observations_mean_velocity_y;
    app_world_observation_history_barycenter_speed[h] = app_world_observations_barycenter_speed;
    app_world_observation_history_mean_speed[h] = app_world_observations_mean_speed;
    app_world_observation_history_mean_stress[h] = app_world_observations_mean_stress;
    app_world_observation_history_max_stress[h] = app_world_observations_max_stress;
    app_world_observation_history_dog_distance_to_barycenter[h] = app_world_observations_dog_distance_to_barycenter;
    app_world_observation_history_polarization_valid[h] = app_world_observations_polarization_valid;
    app_world_observation_history_polarization[h] = app_world_observations_polarization;
    app_world_observation_history_motion_axis_valid[h] = app_world_observations_motion_axis_valid;
    app_world_observation_history_travel_heading_degrees[h] = app_world_observations_travel_heading_degrees;
    app_world_observation_history_cohesion_radius[h] = app_world_observations_cohesion_radius;
    app_world_observation_history_min_spacing[h] = app_world_observations_min_spacing;
    app_world_observation_history_mean_neighbor_distance[h] = app_world_observations_mean_neighbor_distance;
    app_world_observation_history_elongation_valid[h] = app_world_observations_elongation_valid;
    app_world_observation_history_elongation[h] = app_world_observations_elongation;
    app_world_observation_history_dog_geometry_valid[h] = app_world_observations_dog_geometry_valid;
    app_world_observation_history_dog_rear_signed_distance[h] = app_world_observations_dog_rear_signed_distance;
    app_world_observation_history_dog_lateral_offset[h] = app_world_observations_dog_lateral_offset;
    app_world_observation_history_dog_heading_valid[h] = app_world_observations_dog_heading_valid;
    app_world_observation_history_dog_heading_alignment[h] = app_world_observations_dog_heading_alignment;
    app_world_observation_history_dog_heading_difference[h] = app_world_observations_dog_heading_difference;
    app_world_observation_history_head = (h + 1) % kRingSize;
    if (app_world_observation_history_count < kRingSize) {
        app_world_observation_history_count = app_world_observation_history_count + 1;
    }
}

// The smallest squared distance between two free sheep, over every pair.
// NaN squares are reported through nan_seen; infinite ones never lower it.
float smallest_square_every_pair(int32_t flock, bool& nan_seen) {
    float xs[kSheepCapacity];
    float ys[kSheepCapacity];
    int32_t n = 0;
    for (int32_t i = 0; i < flock; ++i) {
        if (!observed(i)) continue;
        xs[n] = app_world_sheep_x[i];
        ys[n] = app_world_sheep_y[i];
        n = n + 1;
    }
    float best = kInfinity;
    for (int32_t l = 0; l < n; ++l) {
        const float xl = xs[l];
        const float yl = ys[l];
        float row_best = kInfinity;
        int32_t row_nan = 0;
        for (int32_t q = l + 1; q < n; ++q) {
            const float dx = xl - xs[q];
            const float dy = yl - ys[q];
            const float xx = dx * dx;
            const float yy = dy * dy;
            const float d = xx + yy;
            row_nan |= d != d;
            row_best = d < row_best ? d : row_best;
        }
        if (row_nan) nan_seen = true;
        if (row_best < best) best = row_best;
    }
    return best;
}

// Buckets for the nearest pair: a pair closer than 47 px on both axes lies
// in neighbouring buckets, so a smallest square below 47^2 found among those
// is the smallest of all.
constexpr float kSpacingCell = 48.0f;
constexpr float kSpacingExactBelow = 47.0f * 47.0f;
// Below this many sheep testing every pair costs less than bucketing them.
constexpr int32_t kSpacingBucketedFrom = 32;

// The least square among the bucketed pairs, on lanes of W. Each pair of
// sheep in the same or adjacent buckets is taken once, from the one packed
// first: the rest of its own bucket and the bucket to its right (one span of
// the row), and the three buckets below (one span of the next row).
template <int W>
[[gnu::always_inline]] inline float smallest_bucketed_square(const FlockGrid& grid) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    // The least is the same whatever order the pairs come in: the squares are
    // never -0, and NaN ones never win a comparison.
    Lanes least = Lanes{} + kInfinity;
    for (int32_t p = 0; p < grid.total; ++p) {
        const float xl = grid.x[p];
        const float yl = grid.y[p];
        const int32_t cx = flock_grid_column(grid, xl);
        const int32_t cy = flock_grid_row(grid, yl);
        const int32_t x0 = max_i32(cx - 1, 0);
        const int32_t x1 = min_i32(cx + 1, grid.columns - 1);
        const FlockGridSpan own{p + 1, flock_grid_before(grid, x1 + 1, cy)};
        flock_grid_span_least<W>(grid, own, xl, yl, -1, &least);
        if (cy + 1 < grid.rows) flock_grid_span_least<W>(grid, flock_grid_span(grid, cy + 1, x0, x1), xl, yl, -1, &least);
    }
    return flock_lanes_least<W>(least, kInfinity);
}

float smallest_bucketed_square_portable(const FlockGrid& grid) {
    return smallest_bucketed_square<4>(grid);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) float smallest_bucketed_square_wide(const FlockGrid& grid) {
    return smallest_bucketed_square<8>(grid);
}
#else
float smallest_bucketed_square_wide(const FlockGrid& grid) {
    return smallest_bucketed_square<4>(grid);
}
#endif

float smallest_square(int32_t flock, bool& nan_seen, bool bucketed_always = false) {
    FlockGrid grid;
    if ((flock < kSpacingBucketedFrom && !bucketed_always) ||
        !flock_grid_build(grid, kSpacingCell, 0, app_world_sheep_x, app_world_sheep_y, flock,
                          [](int32_t s) { return observed(s); })) {
        return smallest_square_every_pair(flock, nan_seen);
    }
    const float best = maths_lanes() == MathsLanes::wide ? smallest_bucketed_square_wide(grid)
                                                         : smallest_bucketed_square_portable(grid);
    if (best < kSpacingExactBelow) return best;
    return smallest_square_every_pair(flock, nan_seen);
}

// The smallest distance between two free sheep as every pair's own distance
// gives it: the least of the pairs' seven-step roots, kFar when none is below.
// sqrt_newton is non-decreasing over every f32 from 0 to the largest finite
// value (checked exhaustively), so the root of the smallest square is the
// smallest root. A NaN square has the root 0; an infinite one has a NaN root
// that never lowers the minimum.
float spacing_of_square(float best) {
    float s = kFar;
    if (best < kInfinity) {
        const float d = sqrt_newton(best);
        if (s > d) s = d;
    }
    return s;
}

float min_spacing(int32_t flock, bool bucketed_always = false) {
    bool nan_seen = false;
    const float best = smallest_square(flock, nan_seen, bucketed_always);
    if (nan_seen) return 0.0f;
    return spacing_of_square(best);
}

// The same minimum the plain way: every pair's own root, in slot order.
float min_spacing_every_root(int32_t flock) {
    float s = kFar;
    for (int32_t l = 0; l < flock; ++l) {
        if (!observed(l)) continue;
        for (int32_t q = l + 1; q < flock; ++q) {
            if (!observed(q)) continue;
            const float d = sqrt_newton(
                distance_squared(app_world_sheep_x[l], app_world_sheep_y[l], app_world_sheep_x[q], app_world_sheep_y[q]));
            if (s > d) s = d;
        }
    }
    return s;
}

// Sums over the free sheep, in slot order.
struct FreeSheepSums {
    int32_t count = 0;       // free sheep
    int32_t moving = 0;      // of those, at kMovingSpeed or faster
    int32_t responding = 0;  // feeling the dog or their neighbours
    float unit_x = 0.0f;     // sum of the moving sheep's unit velocities
    float unit_y = 0.0f;
    float max_stress = 0.0f;
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float speed = 0.0f;
    float stress = 0.0f;
};

FreeSheepSums sum_free_sheep(int32_t flock) {
    // The speeds first, all roots side by side; then the sums in slot order.
    float speeds[kSheepCapacity];
    for (int32_t i = 0; i < flock; ++i) {
        const float vx = app_world_sheep_vx[i];
        const float vy = app_world_sheep_vy[i];
        speeds[i] = vx * vx + vy * vy;
    }
    sqrt_newton_n(speeds, flock);
    FreeSheepSums s;
    for (int32_t i = 0; i < flock; ++i) {
        if (!observed(i)) continue;
        const float vx = app_world_sheep_vx[i];
        const float vy = app_world_sheep_vy[i];
        const float speed = speeds[i];
        if (speed >= kMovingSpeed) {
            s.moving = s.moving + 1;
            s.unit_x = s.unit_x + vx / speed;
            s.unit_y = s.unit_y + vy / speed;
        }
        if (app_world_sheep_direct_pressure[i] >= kRespondingPressure ||
            app_world_sheep_social_response[i] >= kRespondingPressure) {
            s.responding = s.responding + 1;
        }
        if (app_world_sheep_stress[i] > s.max_stress) s.max_stress = app_world_sheep_stress[i];
        s.count = s.count + 1;
        s.x = s.x + app_world_sheep_x[i];
        s.y = s.y + app_world_sheep_y[i];
        s.vx = s.vx + vx;
        s.vy = s.vy + vy;
        s.speed = s.speed + speed;
        s.stress = s.stress + app_world_sheep_stress[i];
    }
    return s;
}

void write_counts(const FreeSheepSums& s) {
    app_world_observations_responding_count = s.responding;
    app_world_observations_sheep_count = s.count;
    app_world_observations_observed_sheep_count = s.count;
    app_world_observations_moving_count = s.moving;
    app_world_observations_polarization_sample_count = s.moving;
}

// The flock's barycentre and mean velocity, and the dog's offset from it.
struct FlockCentre {
    float x, y;    // barycentre
    float vx, vy;  // mean velocity
    float speed;   // of the mean velocity
    float dog_dx, dog_dy;  // dog minus barycentre
};

// Writes the means, the stress figures, the dog's distance and the
// polarisation of a flock with at least one free sheep.
FlockCentre write_means(const FreeSheepSums& s) {
    const float count = static_cast<float>(s.count);
    FlockCentre c;
    c.x = s.x / count;
    c.y = s.y / count;
    c.vx = s.vx / count;
    c.vy = s.vy / count;
    c.speed = sqrt_newton(c.vx * c.vx + c.vy * c.vy);
    app_world_observations_barycenter_x = c.x;
    app_world_observations_barycenter_y = c.y;
    app_world_observations_mean_velocity_x = c.vx;
    app_world_observations_mean_velocity_y = c.vy;
    app_world_observations_barycenter_speed = c.speed;
    app_world_observations_mean_speed = s.speed / count;
    app_world_observations_mean_stress = s.stress / count;
    app_world_observations_max_stress = s.max_stress;
    c.dog_dx = app_world_dog_x - c.x;
    c.dog_dy = app_world_dog_y - c.y;
    app_world_observations_dog_distance_to_barycenter = sqrt_newton(c.dog_dx * c.dog_dx + c.dog_dy * c.dog_dy);

    if (s.moving > 0) {
        app_world_observations_polarization_valid = 1;
        app_world_observations_polarization =
            sqrt_newton(s.unit_x * s.unit_x + s.unit_y * s.unit_y) / static_cast<float>(s.moving);
    }
    return c;
}

// The direction the flock travels in, when its mean velocity is fast enough
// to have one; (0, 0) otherwise.
struct MotionAxis {
    bool valid = false;
    float x = 0.0f, y = 0.0f;  // unit vector
};

MotionAxis write_motion_axis(const FlockCentre& c) {
    MotionAxis axis;
    axis.valid = c.speed >= kMovingSpeed;
    if (axis.valid) {
        app_world_observations_motion_axis_valid = 1;
        app_world_observations_travel_heading_degrees = heading_degrees(c.vx, c.vy, 0.0f);
        axis.x = c.vx / c.speed;
        axis.y = c.vy / c.speed;
    }
    return axis;
}

// The spread of the free sheep around the barycentre: their extent along and
// across the motion axis (only measured while the axis is valid), their mean
// distance from the barycentre and from their listed neighbours.
struct FlockSpread {
    float min_along = kFar, max_along = -kFar;
    float min_across = kFar, max_across = -kFar;
    float neighbor_sum = 0.0f;
    int32_t neighbor_count = 0;
    float radius_sum = 0.0f;
    float least_gap = kInfinity;  // the least square between listed neighbours
    bool safe = true;             // every free sheep at a finite, safe position
};

// The least of n squares (infinite for none; a NaN one never wins). The
// squares are never -0, so the least is the same in whatever order they are
// compared: four lanes of running minima, and the tail on its own.
float least_square(const float* squares, int32_t n) {
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes least = Lanes{} + kInfinity;
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        Lanes v;
        __builtin_memcpy(&v, squares + k, sizeof v);
        least = v < least ? v : least;
    }
    float best = kInfinity;
    for (int l = 0; l < 4; ++l) best = least[l] < best ? least[l] : best;
    for (; k < n; ++k) best = squares[k] < best ? squares[k] : best;
    return best;
}

// The sum, from 0 in order, of the roots sqrt_newton gives the n squares
// (which it leaves in their place). The sum is one long chain of dependent
// additions, the roots a chain of divisions each: a group of W lanes is
// rooted while the chain adds up the group before, so that the two overlap.
template <int W>
[[gnu::always_inline]] inline float sum_of_roots_on(float* squares, int32_t n) {
    typedef typename FlockLanes<W>::Lanes Lanes;
    const int32_t whole = n / W * W;
    float sum = 0.0f;
    if (whole > 0) {
        Lanes next;
        __builtin_memcpy(&next, squares, sizeof next);
        sqrt_newton_in_lanes(next);
        for (int32_t k = 0; k < whole; k += W) {
            const Lanes roots = next;
            if (k + W < whole) {
                __builtin_memcpy(&next, squares + k + W, sizeof next);
                sqrt_newton_in_lanes(next);
            }
            __builtin_memcpy(squares + k, &roots, sizeof roots);
            for (int l = 0; l < W; ++l) sum = sum + roots[l];
        }
    }
    for (int32_t k = whole; k < n; ++k) {
        squares[k] = sqrt_newton(squares[k]);
        sum = sum + squares[k];
    }
    return sum;
}

float sum_of_roots_portable(float* squares, int32_t n) {
    return sum_of_roots_on<4>(squares, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) float sum_of_roots_wide(float* squares, int32_t n) {
    return sum_of_roots_on<8>(squares, n);
}
#else
float sum_of_roots_wide(float* squares, int32_t n) {
    return sum_of_roots_on<4>(squares, n);
}
#endif

float sum_of_roots(float* squares, int32_t n) {
    return maths_lanes() == MathsLanes::wide ? sum_of_roots_wide(squares, n) : sum_of_roots_portable(squares, n);
}

FlockSpread measure_spread(int32_t flock, const FlockCentre& c, const MotionAxis& axis) {
    // Every distance is squared first and all are rooted side by side; the
    // sums then take the roots in the order the distances were met.
    float radii[kSheepCapacity];
    float gaps[kSheepCapacity * kNeighborSlots];
    int32_t gap_count = 0;
    bool safe = true;
    for (int32_t l = 0; l < flock; ++l) {
        radii[l] = 0.0f;
        if (!observed(l)) continue;
        const float x = app_world_sheep_x[l];
        const float y = app_world_sheep_y[l];
        safe = safe && x > -kFlockGridSafeCoordinate && x < kFlockGridSafeCoordinate &&
               y > -kFlockGridSafeCoordinate && y < kFlockGridSafeCoordinate;
        const float rx = x - c.x;
        const float ry = y - c.y;
        radii[l] = rx * rx + ry * ry;
        const int32_t* const list = &app_world_neighbor_ids[l * kNeighborSlots];
        const int32_t entries = neighbor_list_length(l);
        for (int32_t p = 0; p < entries; ++p) {
            const int32_t o = list[p];
            if (!sheep_slot_in_flock(o, flock) || !observed(o)) continue;
            // distance_squared's two differences, two products and sum,
            // here so that they stay in registers.
            const float dx = x - app_world_sheep_x[o];
            const float dy = y - app_world_sheep_y[o];
            const float xx = dx * dx;
            const float yy = dy * dy;
            gaps[gap_count] = xx + yy;
            gap_count = gap_count + 1;
        }
    }
    sqrt_newton_n(radii, flock);

    FlockSpread s;
    // Before the roots take the squares' place.
    const float least_gap = least_square(gaps, gap_count);
    for (int32_t l = 0; l < flock; ++l) {
        if (!observed(l)) continue;
        const float rx = app_world_sheep_x[l] - c.x;
        const float ry = app_world_sheep_y[l] - c.y;
        if (axis.valid) {
            const float along = rx * axis.x + ry * axis.y;
            s.min_along = min_f32(s.min_along, along);
            s.max_along = max_f32(s.max_along, along);
            const float across = (0.0f - rx * axis.y) + ry * axis.x;
            s.min_across = min_f32(s.min_across, across);
            s.max_across = max_f32(s.max_across, across);
        }
        s.radius_sum = s.radius_sum + radii[l];
    }
    s.neighbor_sum = sum_of_roots(gaps, gap_count);
    s.neighbor_count = gap_count;
    s.least_gap = least_gap;
    s.safe = safe;
    return s;
}

// True when the nearest pair of free sheep is a listed pair, so that the
// least listed square is the least of all. Let a and b be that pair: now at
// most r = sqrt(least_gap) apart, so at most r + c apart when the lists were
// made, with c = 2 sqrt(2) moved; and every unsettled sheep nearer than the
// reach to a free sheep was on its list. (r + c)^2 <= 2 r^2 + 2 c^2, so no
// root is needed; the pad of 2 px (and 3 for 2 sqrt(2)) dwarfs the rounding
// of every square and difference involved. A NaN anywhere answers no.
bool nearest_pair_listed(const FlockSpread& s, const ListedReach& reach) {
    if (!s.safe || !(s.least_gap < kInfinity) || !(reach.moved >= 0.0f) || !(reach.moved < kFar)) return false;
    const double c = 3.0 * static_cast<double>(reach.moved) + 2.0;
    return 2.0 * static_cast<double>(s.least_gap) + 2.0 * c * c < static_cast<double>(reach.reach_square);
}

void write_spread(int32_t flock, int32_t free_count, const FlockSpread& s, const MotionAxis& axis,
                  bool every_pair, const ListedReach* reach) {
    app_world_observations_cohesion_radius = s.radius_sum / static_cast<float>(free_count);
    float spacing;
    if (every_pair) {
        spacing = min_spacing_every_root(flock);
    } else if (reach != nullptr && nearest_pair_listed(s, *reach)) {
        spacing = spacing_of_square(s.least_gap);
    } else {
        spacing = min_spacing(flock);
    }
    if (spacing < kFar) app_world_observations_min_spacing = spacing;
    app_world_observations_mean_neighbor_distance = s.neighbor_sum;
    if (s.neighbor_count > 0) {
        app_world_observations_mean_neighbor_distance = s.neighbor_sum / static_cast<float>(s.neighbor_count);
    }
    if (axis.valid && s.min_across < s.max_across) {
        app_world_observations_elongation_valid = 1;
        app_world_observations_elongation = (s.max_along - s.min_along) / (s.max_across - s.min_across);
    }
}

// Where the dog stands against a travelling flock: behind its rear or not,
// how far off its axis, and whether it runs the flock's way.
void write_dog_geometry(const FlockCentre& c, const MotionAxis& axis, const FlockSpread& s) {
    if (!axis.valid) return;
    app_world_observations_dog_geometry_valid = 1;
    // The flock's rear: the lowest along-axis position, which is the running
    // minimum of the spread pass (the same values, the same min_f32 from the
    // same start).
    const float rear = s.min_along;
    app_world_observations_dog_rear_signed_distance = rear - (axis.x * c.dog_dx + axis.y * c.dog_dy);
    app_world_observations_dog_lateral_offset = (0.0f - axis.y * c.dog_dx) + axis.x * c.dog_dy;
    const float dvx = app_world_dog_vx;
    const float dvy = app_world_dog_vy;
    const float ds = sqrt_newton(dvx * dvx + dvy * dvy);
    if (ds >= kMovingSpeed) {
        app_world_observations_dog_heading_valid = 1;
        app_world_observations_dog_heading_alignment = (axis.x * dvx + axis.y * dvy) / ds;
        float diff = heading_degrees(dvx, dvy, 0.0f) - app_world_observations_travel_heading_degrees;
        if (diff > 180.0f) diff = diff - 360.0f;
        if (diff < -180.0f) diff = diff + 360.0f;
        app_world_observations_dog_heading_difference = diff;
    }
}

void record(bool every_pair, const ListedReach* reach) {
    clear_sample();
    const int32_t flock = world_sheep_limit();
    const FreeSheepSums sums = sum_free_sheep(flock);
    write_counts(sums);
    if (sums.count > 0) {
        const FlockCentre centre = write_means(sums);
        const MotionAxis axis = write_motion_axis(centre);
        const FlockSpread spread = measure_spread(flock, centre, axis);
        write_spread(flock, sums.count, spread, axis, every_pair, reach);
        write_dog_geometry(centre, axis, spread);
    }
    push_sample();
}

}  // namespace

void record_observation() {
    record(false, nullptr);
}

void record_observation_after_search(const ListedReach& reach) {
    record(false, &reach);
}

void record_observation_every_pair() {
    record(true, nullptr);
}

float observation_min_spacing_bucketed() {
    return min_spacing(world_sheep_limit(), true);
}
