#include "game/world/observations.h"

#include "game/world/flock_grid.h"
#include "game/world/neighbors.h"
#include "game/world/world_model.h"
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

float smallest_square(int32_t flock, bool& nan_seen) {
    FlockGrid grid;
    if (!flock_grid_build(grid, kSpacingCell, app_world_sheep_x, app_world_sheep_y, flock, observed)) {
        return smallest_square_every_pair(flock, nan_seen);
    }
    float best = kInfinity;
    for (int32_t l = 0; l < flock; ++l) {
        if (!observed(l)) continue;
        const int32_t cx = flock_grid_column(grid, app_world_sheep_x[l]);
        const int32_t cy = flock_grid_row(grid, app_world_sheep_y[l]);
        for (int32_t by = max_i32(cy - 1, 0); by <= min_i32(cy + 1, grid.rows - 1); ++by) {
            for (int32_t bx = max_i32(cx - 1, 0); bx <= min_i32(cx + 1, grid.columns - 1); ++bx) {
                for (int32_t q = grid.head[bx + by * grid.columns]; q >= 0; q = grid.next[q]) {
                    if (q <= l) continue;
                    const float d = distance_squared(app_world_sheep_x[l], app_world_sheep_y[l], app_world_sheep_x[q],
                                                     app_world_sheep_y[q]);
                    if (d < best) best = d;
                }
            }
        }
    }
    if (best < kSpacingExactBelow) return best;
    return smallest_square_every_pair(flock, nan_seen);
}

// The smallest distance between two free sheep as the pairwise rule gives
// it: the least of the pairs' seven-step roots, kFar when none is below.
// sqrt_newton is non-decreasing over every f32 from 0 to the largest finite
// value (checked exhaustively), so the root of the smallest square is the
// smallest root. A NaN square has the root 0; an infinite one has a NaN root
// that never lowers the minimum.
float min_spacing(int32_t flock) {
    bool nan_seen = false;
    const float best = smallest_square(flock, nan_seen);
    if (nan_seen) return 0.0f;
    float s = kFar;
    if (best < kInfinity) {
        const float d = sqrt_newton(best);
        if (s > d) s = d;
    }
    return s;
}

}  // namespace

float observation_min_spacing_every_pair() {
    const int32_t flock = world_sheep_limit();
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

void record_observation() {
    clear_sample();
    const int32_t flock = world_sheep_limit();

    int32_t n = 0;
    int32_t m = 0;
    int32_t responding = 0;
    float ux = 0.0f;
    float uy = 0.0f;
    float max_stress = 0.0f;
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    float sum_vx = 0.0f;
    float sum_vy = 0.0f;
    float sum_speed = 0.0f;
    float sum_stress = 0.0f;
    for (int32_t i = 0; i < flock; ++i) {
        if (!observed(i)) continue;
        const float vx = app_world_sheep_vx[i];
        const float vy = app_world_sheep_vy[i];
        const float speed = sqrt_newton(vx * vx + vy * vy);
        if (speed >= kMovingSpeed) {
            m = m + 1;
            ux = ux + vx / speed;
            uy = uy + vy / speed;
        }
        if (app_world_sheep_direct_pressure[i] >= kRespondingPressure ||
            app_world_sheep_social_response[i] >= kRespondingPressure) {
            responding = responding + 1;
        }
        if (app_world_sheep_stress[i] > max_stress) max_stress = app_world_sheep_stress[i];
        n = n + 1;
        sum_x = sum_x + app_world_sheep_x[i];
        sum_y = sum_y + app_world_sheep_y[i];
        sum_vx = sum_vx + vx;
        sum_vy = sum_vy + vy;
        sum_speed = sum_speed + speed;
        sum_stress = sum_stress + app_world_sheep_stress[i];
    }
    app_world_observations_responding_count = responding;
    app_world_observations_sheep_count = n;
    app_world_observations_observed_sheep_count = n;
    app_world_observations_moving_count = m;
    app_world_observations_polarization_sample_count = m;

    if (n > 0) {
        const float count = static_cast<float>(n);
        const float bx = sum_x / count;
        const float by = sum_y / count;
        const float mvx = sum_vx / count;
        const float mvy = sum_vy / count;
        const float speed = sqrt_newton(mvx * mvx + mvy * mvy);
        app_world_observations_barycenter_x = bx;
        app_world_observations_barycenter_y = by;
        app_world_observations_mean_velocity_x = mvx;
        app_world_observations_mean_velocity_y = mvy;
        app_world_observations_barycenter_speed = speed;
        app_world_observations_mean_speed = sum_speed / count;
        app_world_observations_mean_stress = sum_stress / count;
        app_world_observations_max_stress = max_stress;
        const float ex = app_world_dog_x - bx;
        const float ey = app_world_dog_y - by;
        app_world_observations_dog_distance_to_barycenter = sqrt_newton(ex * ex + ey * ey);

        if (m > 0) {
            app_world_observations_polarization_valid = 1;
            app_world_observations_polarization = sqrt_newton(ux * ux + uy * uy) / static_cast<float>(m);
        }

        const bool axis_valid = speed >= kMovingSpeed;
        float ax = 0.0f;
        float ay = 0.0f;
        if (axis_valid) {
            app_world_observations_motion_axis_valid = 1;
            app_world_observations_travel_heading_degrees = heading_degrees(mvx, mvy, 0.0f);
            ax = mvx / speed;
            ay = mvy / speed;
        }

        float min_along = kFar;
        float max_along = -kFar;
        float min_across = kFar;
        float max_across = -kFar;
        float neighbor_sum = 0.0f;
        int32_t neighbor_n = 0;
        float radius_sum = 0.0f;
        for (int32_t l = 0; l < flock; ++l) {
            if (!observed(l)) continue;
            const float x = app_world_sheep_x[l];
            const float y = app_world_sheep_y[l];
            const float rx = x - bx;
            const float ry = y - by;
            const float r = sqrt_newton(rx * rx + ry * ry);
            if (axis_valid) {
                const float along = rx * ax + ry * ay;
                min_along = min_f32(min_along, along);
                max_along = max_f32(max_along, along);
                const float across = (0.0f - rx * ay) + ry * ax;
                min_across = min_f32(min_across, across);
                max_across = max_f32(max_across, across);
            }
            const int32_t* const list = &app_world_neighbor_ids[l * kNeighborSlots];
            const int32_t entries = neighbor_list_length(l);
            for (int32_t p = 0; p < entries; ++p) {
                const int32_t o = list[p];
                if (!sheep_slot_in_flock(o, flock) || !observed(o)) continue;
                neighbor_sum = neighbor_sum +
                               sqrt_newton(distance_squared(x, y, app_world_sheep_x[o], app_world_sheep_y[o]));
                neighbor_n = neighbor_n + 1;
            }
            radius_sum = radius_sum + r;
        }
        app_world_observations_cohesion_radius = radius_sum / count;
        const float spacing = min_spacing(flock);
        if (spacing < kFar) app_world_observations_min_spacing = spacing;
        app_world_observations_mean_neighbor_distance = neighbor_sum;
        if (neighbor_n > 0) {
            app_world_observations_mean_neighbor_distance = neighbor_sum / static_cast<float>(neighbor_n);
        }
        if (axis_valid && min_across < max_across) {
            app_world_observations_elongation_valid = 1;
            app_world_observations_elongation = (max_along - min_along) / (max_across - min_across);
        }

        if (axis_valid) {
            app_world_observations_dog_geometry_valid = 1;
            // The flock's rear: the lowest along-axis position, which is the
            // running minimum of the pass above (the same values, the same
            // min_f32 from the same start).
            const float rear = min_along;
            app_world_observations_dog_rear_signed_distance = rear - (ax * ex + ay * ey);
            app_world_observations_dog_lateral_offset = (0.0f - ay * ex) + ax * ey;
            const float dvx = app_world_dog_vx;
            const float dvy = app_world_dog_vy;
            const float ds = sqrt_newton(dvx * dvx + dvy * dvy);
            if (ds >= kMovingSpeed) {
                app_world_observations_dog_heading_valid = 1;
                app_world_observations_dog_heading_alignment = (ax * dvx + ay * dvy) / ds;
                float diff = heading_degrees(dvx, dvy, 0.0f) - app_world_observations_travel_heading_degrees;
                if (diff > 180.0f) diff = diff - 360.0f;
                if (diff < -180.0f) diff = diff + 360.0f;
                app_world_observations_dog_heading_difference = diff;
            }
        }
    }
    push_sample();
}
