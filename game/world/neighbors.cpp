#include "game/world/neighbors.h"

#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr float kNeighborRadiusSq = 19600.0f;  // 140 px

constexpr float kCellWidth = 80.0f;
constexpr float kCellHeight = 75.0f;
constexpr float kGridTop = 96.0f;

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

// One sheep's list while it is built: slots and their squared distances.
struct NeighborList {
    int32_t count = 0;
    int32_t slot[kNeighborSlots];
    float dist[kNeighborSlots];
};

// Inserts k at the first position that it precedes: nearer, or as near with
// a lower identity. An equal key goes after the entries already there, so
// earlier slots win complete ties. A full list drops its last entry.
void insert_neighbor(NeighborList& list, int32_t k, float d) {
    if (list.count == kNeighborSlots && d > list.dist[kNeighborSlots - 1]) return;
    const int32_t id = app_world_sheep_identity[k];
    int32_t n = list.count;
    for (int32_t p = 0; p < list.count; ++p) {
        if (d < list.dist[p] || (d == list.dist[p] && id < app_world_sheep_identity[list.slot[p]])) {
            n = p;
            break;
        }
    }
    if (n >= kNeighborSlots) return;
    const int32_t last = list.count < kNeighborSlots ? list.count : kNeighborSlots - 1;
    for (int32_t p = last; p > n; --p) {
        list.slot[p] = list.slot[p - 1];
        list.dist[p] = list.dist[p - 1];
    }
    list.slot[n] = k;
    list.dist[n] = d;
    if (list.count < kNeighborSlots) list.count = list.count + 1;
}

}  // namespace

int32_t neighbor_list_length(int32_t i) {
    if (i < 0 || i >= kSheepCapacity) return 0;
    return clamp_i32(app_world_neighbor_count[i], 0, kNeighborSlots);
}

void build_neighbor_lists() {
    const int32_t flock = world_sheep_limit();
    build_grid(flock);

    float dist[kSheepCapacity];
    for (int32_t j = 0; j < flock; ++j) {
        // All distances from j at once, so that this loop vectorises: the
        // same two differences, two products and sum as distance_squared.
        const float xj = app_world_sheep_x[j];
        const float yj = app_world_sheep_y[j];
        for (int32_t k = 0; k < flock; ++k) {
            const float dx = xj - app_world_sheep_x[k];
            const float dy = yj - app_world_sheep_y[k];
            const float xx = dx * dx;
            const float yy = dy * dy;
            dist[k] = xx + yy;
        }
        NeighborList list;
        for (int32_t k = 0; k < flock; ++k) {
            if (k == j || app_world_sheep_settled[k]) continue;
            const float d = dist[k];
            if (d < kNeighborRadiusSq) insert_neighbor(list, k, d);
        }
        app_world_neighbor_count[j] = list.count;
        for (int32_t p = 0; p < list.count; ++p) app_world_neighbor_ids[j * kNeighborSlots + p] = list.slot[p];
    }
}
