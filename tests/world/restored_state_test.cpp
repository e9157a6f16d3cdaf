// A restored snapshot can hold any bytes in any world field. The step must
// neither crash nor hang nor read or write outside the storage, whatever
// the counts, indices and floats say (the sanitizer build checks the
// accesses and the integer arithmetic).
#include <cstring>
#include <limits>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/world_step.h"
#include "tests/host/temp_pref_folder.h"
#include "tests/support/world_fixture.h"

namespace {

struct Noise {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
};

// Floats that break arithmetic, and plain ones.
float odd_float(Noise& noise) {
    const float pool[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          1.0e30f,
                          -0.0f,
                          0.0f,
                          400.0f,
                          123.5f,
                          -77.0f};
    const uint32_t r = noise.next();
    if (r % 3 == 0) return static_cast<float>(r % 3000);
    return pool[r % (sizeof(pool) / sizeof(pool[0]))];
}

// Integers around every boundary a count or an index has.
int32_t odd_int(Noise& noise) {
    const int32_t pool[] = {INT32_MIN, INT32_MIN + 1, -1000, -1, 0, 1, 2, 3, 4, 5, 9, 10, 11,
                            99, 120, 159, 160, 499, 500, 501, 599, 600, 5000, INT32_MAX - 1, INT32_MAX};
    const uint32_t r = noise.next();
    if (r % 4 == 0) return static_cast<int32_t>(noise.next());
    return pool[r % (sizeof(pool) / sizeof(pool[0]))];
}

void scramble_world(Noise& noise, bool raw_bytes) {
    const auto in_world = [](const char* path) { return std::strncmp(path, "app.world.", 10) == 0; };
    const auto fill = [&](auto* values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            using T = std::remove_reference_t<decltype(values[0])>;
            if (raw_bytes) {
                const uint32_t r = noise.next();
                std::memcpy(&values[i], &r, sizeof(T));
            } else if constexpr (std::is_same_v<T, float>) {
                values[i] = odd_float(noise);
            } else {
                values[i] = static_cast<T>(odd_int(noise));
            }
        }
    };
#define KV_SCALAR(type, ident, path, exp, init, snap) \
    if (in_world(path)) fill(&ident, 1);
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) \
    if (in_world(path)) fill(ident, cap);
#include "guest_runtime/state_inventory.def"
}

class RestoredStateTest : public WorldTest {
protected:
    TempPrefFolder prefs_;
};

TEST_F(RestoredStateTest, AnyWorldStepsWithoutFault) {
    init_course_table();
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        Noise noise{seed * 0x9e3779b97f4a7c15ull};
        state_globals_reset();
        init_course_table();
        // Half the runs start from a real course so that only some fields
        // are broken; the rest are noise throughout.
        if (seed % 2 == 0) start_level(static_cast<int32_t>(seed) % 30);
        scramble_world(noise, seed % 3 == 0);
        if (seed % 2 == 0) {
            // Keep some structure: counts within the collections, so that
            // the passes reach the broken values inside them.
            app_world_active_count = static_cast<int32_t>(noise.next() % 501);
            app_world_goal_count = static_cast<int32_t>(noise.next() % 5);
        }
        for (int32_t t = 0; t < 3; ++t) {
            app_ui_screen = UiScreen::playing;
            const int32_t before = app_world_tick;
            world_step();
            EXPECT_NE(app_world_tick, before) << "seed " << seed;
        }
        EXPECT_GE(app_world_observation_history_head, 0);
        EXPECT_LT(app_world_observation_history_head, kObservationHistoryCapacity);
    }
}

}  // namespace
