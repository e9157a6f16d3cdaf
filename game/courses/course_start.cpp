/*
 * Builds a playable world from a course index, in a fixed chain of steps that hand data on through
 * the app_world globals. The reset empties the collections, the layout fills them, the spawner
 * turns the spawn blocks into sheep, and only then can the goals, the dog and the camera be set
 * from the result. Placement depends on the course index and the stored layout alone, with no
 * clock or running random state.
 */
#include "game/courses/course_start.h"

#include "game/courses/layouts.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// Spacing of a spawn block's grid and the reach of each sheep's jitter.
constexpr float kSpawnColumnSpacing = 34.0f;
constexpr float kSpawnRowSpacing = 31.0f;
constexpr float kSpawnJitterX = 5.0f;
constexpr float kSpawnJitterY = 4.0f;

// How long the course's toast stays up: its hint, or just its title.
constexpr int32_t kHintToastTicks = 300;
constexpr int32_t kTitleToastTicks = 120;
// Courses below this index always show the tutorial while guidance is on.
constexpr int32_t kTutorialCourses = 5;

// Values outside the table go to its nearest end: -3 becomes course 0 and 30 becomes course 29.
int32_t clamp_course(int32_t course) {
    return clamp_i32(course, 0, kCourseCount - 1);
}

}  // namespace

void start_level(int32_t course) {
    const int32_t level = clamp_course(course);
    app_world_level_index = level;
    app_world_world_width = static_cast<float>(app_levels_world_width[level]);
    app_world_world_height = static_cast<float>(app_levels_world_height[level]);

    // These three depend on their order. The layout functions append at the current counts, so
    // without the reset the new course would be added behind the old one, and the spawner reads
    // the blocks that the layout has just stored.
    reset_world();
    build_course_layout(level);
    spawn_sheep(level);

    // add_goal leaves the required number at 0, because a goal may be added before the spawn
    // blocks are. The count for its tag can be taken only once the layout is complete.
    const int32_t goals = world_goal_limit();
    for (int32_t g = 0; g < goals; ++g) {
        app_world_goals_required[g] = spawn_count_for_tag(app_world_goals_tag[g]);
    }

    // The start comes from set_dog_start during the layout; a layout that never calls it leaves
    // the 0, 0 of reset_world. The target is put on the same spot and made inactive, so no target
    // from the last course is carried over.
    app_world_dog_x = app_world_dog_start_x;
    app_world_dog_y = app_world_dog_start_y;
    app_world_dog_vx = 0.0f;
    app_world_dog_vy = 0.0f;
    app_world_dog_heading = 0.0f;
    app_world_dog_target_x = app_world_dog_start_x;
    app_world_dog_target_y = app_world_dog_start_y;
    app_world_dog_target_active = 0;
    app_world_dog_bark_ticks = 0;
    app_world_dog_bark_cooldown = 0;

    // Before the first picture, so that it already shows the dog and flock.
    update_camera();

    const int32_t hint = app_levels_hint[level];
    app_ui_screen = UiScreen::playing;
    app_ui_pointer_blocked = 0;
    // With guidance on, course index 6 shows the tutorial for its hint 3, while index 5, with hint
    // 0, does not. The toast ignores guidance: 300 ticks are 5 seconds at 60 ticks a second, and
    // 120 are 2.
    app_ui_tutorial = (app_ui_guidance != 0 && (level < kTutorialCourses || hint > 0)) ? 1 : 0;
    app_ui_toast = hint > 0 ? kHintToastTicks : kTitleToastTicks;
}

void reset_world() {
    app_world_active_count = 0;
    app_world_delivered = 0;
    app_world_settled_ticks = 0;
    app_world_total_stress = 0;
    app_world_accumulated_stress = 0;
    app_world_split_ticks = 0;
    app_world_awarded_stars = 0;
    app_world_tick = 0;
    app_world_camera_x = 0.0f;
    app_world_camera_y = 0.0f;
    app_world_goal_count = 0;
    app_world_fence_count = 0;
    app_world_obstacle_count = 0;
    app_world_surface_count = 0;
    app_world_latch_count = 0;
    app_world_bark_ok = 0;
    app_world_spawn_block_count = 0;
    app_world_dog_start_x = 0.0f;
    app_world_dog_start_y = 0.0f;
    app_world_observation_history_count = 0;
    app_world_observation_history_head = 0;

    for (int32_t c = 0; c < kGridCells; ++c) app_world_grid_head[c] = -1;

    // Covers the whole capacity, not just the old flock: if a course of 200 sheep is followed by
    // one of 12, slots 12 and up must be inactive. Position, speed and tag stay stale there until
    // a sheep is spawned into the slot.
    for (int32_t i = 0; i < kSheepCapacity; ++i) {
        app_world_sheep_active[i] = 0;
        app_world_sheep_settled[i] = 0;
        app_world_neighbor_count[i] = 0;
        app_world_sheep_direct_pressure[i] = 0.0f;
        app_world_sheep_social_response[i] = 0.0f;
        // The "none" mark has to be -1, since 0 is a real value: the first sheep of course 0 has
        // identity 0, and the first goal has slot 0.
        app_world_sheep_strongest_threat_source_identity[i] = -1;
        app_world_sheep_alignment_source_identity[i] = -1;
        app_world_sheep_dwell_goal[i] = -1;
        app_world_sheep_dwell_ticks[i] = 0;
        app_world_attraction_intent_count[i] = 0;
        app_world_attraction_source_count[i] = 0;
    }
}

void spawn_sheep(int32_t course) {
    // start_level passes a clamped index already; clamping again keeps the
    // seeds and identities below from overflowing for any caller.
    const int32_t level = clamp_course(course);
    // s counts sheep over all blocks and is the slot written, while k below starts again in each
    // block.
    int32_t s = 0;
    const int32_t blocks = world_spawn_block_limit();
    for (int32_t j = 0; j < blocks; ++j) {
        // At least 1, as both values are divisors below and a stored 0 would divide by zero.
        const int32_t c = max_i32(1, app_world_spawn_blocks_cols[j]);
        const int32_t e = max_i32(1, app_world_spawn_blocks_every[j]);
        const int32_t count = app_world_spawn_blocks_count[j];
        const float block_x = app_world_spawn_blocks_x[j];
        const float block_y = app_world_spawn_blocks_y[j];
        // The layout never adds more than the sheep slots; the slot test
        // holds that for any stored counts too.
        for (int32_t k = 0; k < count && s < kSheepCapacity; ++k) {
            // Fills the block row by row: with 4 columns, sheep 6 falls in column 2 of row 1, so
            // 68 px right of the block's corner and 31 px below it, before jitter.
            const float column = static_cast<float>(k % c) * kSpawnColumnSpacing;
            const float row = static_cast<float>(k / c) * kSpawnRowSpacing;
            // The seeds use the running slot, so sheep at the same place in two blocks get
            // different seeds. For slot 2 on course 3 they are 49 for x and 79 for y.
            const float jitter_x = hash_noise(s * 17 + level * 5) * kSpawnJitterX;
            const float jitter_y = hash_noise(s * 29 + level * 7) * kSpawnJitterY;
            app_world_sheep_x[s] = (block_x + column) + jitter_x;
            app_world_sheep_y[s] = (block_y + row) + jitter_y;
            app_world_sheep_vx[s] = 0.0f;
            app_world_sheep_vy[s] = 0.0f;
            app_world_sheep_stress[s] = 0.0f;
            // As s stays below the capacity, the identities of two courses never overlap: course 1
            // begins just past the highest one course 0 could give.
            app_world_sheep_identity[s] = level * kSheepCapacity + s;
            app_world_sheep_tag[s] = app_world_spawn_blocks_tag[j];
            // The last sheep of each group of e gets the block's temper: with e = 3 these are k =
            // 2, 5 and 8. With e = 1 every sheep gets it.
            app_world_sheep_temper[s] =
                (k % e) == e - 1 ? app_world_spawn_blocks_temper[j] : Temper::normal;
            app_world_sheep_facing[s] = (s + level) % 16;
            app_world_sheep_direct_pressure[s] = 0.0f;
            app_world_sheep_social_response[s] = 0.0f;
            app_world_sheep_strongest_threat_source_identity[s] = -1;
            app_world_sheep_alignment_source_identity[s] = -1;
            app_world_sheep_dwell_goal[s] = -1;
            app_world_sheep_dwell_ticks[s] = 0;
            app_world_attraction_intent_count[s] = 0;
            app_world_attraction_source_count[s] = 0;
            app_world_sheep_active[s] = 1;
            app_world_sheep_settled[s] = 0;
            s = s + 1;
        }
    }
    // The flock fills slots 0 to s - 1 without gaps, so this count is also the end of the used
    // slots.
    app_world_active_count = s;
}
