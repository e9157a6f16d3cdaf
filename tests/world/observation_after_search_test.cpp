// The commit that follows the tick's neighbour search takes the
// observation's nearest pair from the lists where it can prove the nearest
// pair is listed: the same world as the commit that searches for it, bit
// for bit, whatever the sheep did since the lists were made (small moves,
// teleports next to a sheep far off on the lists, settled sheep, full and
// short lists, positions beyond the safe range).
#include <limits>
#include <random>
#include <string>

#include "game/world/goals.h"
#include "game/world/neighbors.h"
#include "tests/support/world_fixture.h"

namespace {

class ObservationAfterSearchTest : public WorldTest {};

// A flock made from a seed, its lists made from where it stands, and its
// intents moved from there: by a hair, by a tick's stride, or (for some
// sheep) onto another sheep far along the flock.
void make_world(uint32_t seed, int32_t flock, int32_t style) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> pick(0, 1 << 30);
    const auto chance = [&](float p) { return unit(rng) < p; };
    const float spread = 30.0f + 700.0f * unit(rng);
    for (int32_t i = 0; i < flock; ++i) {
        place_sheep(i, 300.0f + spread * unit(rng), 200.0f + 0.5f * spread * unit(rng));
        app_world_sheep_settled[i] = chance(0.1f);
        app_world_sheep_tag[i] = 5;  // no goal of its tag: nobody settles
    }
    build_neighbor_lists();
    const float stride = style == 0 ? 0.01f : (style == 1 ? 3.0f : 12.0f);
    for (int32_t i = 0; i < flock; ++i) {
        if (app_world_sheep_settled[i]) continue;
        app_world_intents_x[i] = app_world_sheep_x[i] + stride * (2.0f * unit(rng) - 1.0f);
        app_world_intents_y[i] = app_world_sheep_y[i] + stride * (2.0f * unit(rng) - 1.0f);
    }
    if (style == 3 && flock > 1) {
        // One sheep lands a hair beside another, wherever either stood.
        const int32_t a = pick(rng) % flock;
        const int32_t b = (a + 1 + pick(rng) % (flock - 1)) % flock;
        app_world_sheep_settled[a] = 0;
        app_world_sheep_settled[b] = 0;
        app_world_intents_x[a] = app_world_intents_x[b] + 0.5f;
        app_world_intents_y[a] = app_world_intents_y[b];
    }
    if (style == 4) {
        app_world_intents_x[pick(rng) % flock] = chance(0.5f) ? std::numeric_limits<float>::quiet_NaN() : 1e9f;
    }
}

TEST_F(ObservationAfterSearchTest, GivesTheSearchingCommitsWorld) {
    const int32_t flocks[] = {2, 5, 12, 31, 32, 60, 200, 500};
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t flock = flocks[round % 8];
        const int32_t style = (round / 8) % 5;
        const uint32_t seed = 4900u + static_cast<uint32_t>(round);
        SetUp();
        make_world(seed, flock, style);
        commit_flock_step();
        const uint64_t want = world_digest();
        const float spacing = app_world_observations_min_spacing;
        SetUp();
        make_world(seed, flock, style);
        commit_flock_step_after_search();
        ASSERT_EQ(bits(app_world_observations_min_spacing), bits(spacing))
            << "round " << round << " flock " << flock << " style " << style;
        ASSERT_EQ(world_digest(), want) << "round " << round << " flock " << flock << " style " << style;
    }
}

}  // namespace
