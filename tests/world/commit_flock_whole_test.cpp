// The flock's commit taken over the whole flock at once (the intents copied
// field by field, the goals reading only the sheep that dwell, the split
// counted on lanes) against the commit written out sheep by sheep and goal
// by goal the plain way: the same world, bit for bit, from worlds at random
// with sheep dwelling, draining, settling, far from the flock, and with
// dwell goals and counts no play would leave.
#include <random>
#include <string>

#include "game/world/goals.h"
#include "game/world/observations.h"
#include "game/world/separation.h"
#include "guest_runtime/maths.h"
#include "tests/support/world_fixture.h"

namespace {

// All four comparisons are strict, so a sheep exactly on a goal's edge is outside: with x 200 and
// w 150, a sheep at 200 or 350 does not count.
bool inside(int32_t g, float x, float y) {
    return app_world_goals_x[g] < x && x < app_world_goals_x[g] + app_world_goals_w[g] && app_world_goals_y[g] < y &&
           y < app_world_goals_y[g] + app_world_goals_h[g];
}

// The commit step as the rules write it, one sheep and one goal at a time.
void plain_commit() {
    const int32_t flock = world_sheep_limit();
    const int32_t goals = world_goal_limit();
    app_world_delivered = 0;
    app_world_total_stress = 0;
    // Each phase set here is assigned again in the goal loop further down, so this value lasts
    // only while the sheep are committed.
    for (int32_t g = 0; g < goals; ++g) {
        if (app_world_goals_delivered[g] < app_world_goals_required[g]) app_world_goals_phase[g] = GoalPhase::open;
    }
    float sx = 0.0f;
    float sy = 0.0f;
    for (int32_t i = 0; i < flock; ++i) {
        commit_sheep(i);
        app_world_total_stress = wrap_add_i32(app_world_total_stress, f32_to_i32_sat(app_world_sheep_stress[i]));
        if (!app_world_sheep_settled[i]) {
            int32_t target = -1;
            // The lowest goal index that matches wins. Room is read live: if a goal needs 5 and
            // has 4, the sheep that settles first takes the last place, and later sheep in the
            // same pass find the goal full.
            for (int32_t g = 0; g < goals && target < 0; ++g) {
                if (app_world_goals_tag[g] == app_world_sheep_tag[i] &&
                    inside(g, app_world_sheep_x[i], app_world_sheep_y[i]) &&
                    app_world_goals_delivered[g] < app_world_goals_required[g]) {
                    target = g;
                }
            }
            if (target >= 0) {
                // Dwell time belongs to one goal. Moving to another restarts the count, and the
                // increment below makes the first tick there 1.
                if (app_world_sheep_dwell_goal[i] != target) {
                    app_world_sheep_dwell_goal[i] = target;
                    app_world_sheep_dwell_ticks[i] = 0;
                }
                app_world_sheep_dwell_ticks[i] = wrap_add_i32(app_world_sheep_dwell_ticks[i], 1);
                if (app_world_sheep_dwell_ticks[i] >= goal_dwell_ticks(app_world_goals_kind[target])) {
                    app_world_sheep_settled[i] = 1;
                    app_world_sheep_vx[i] = 0.0f;
                    app_world_sheep_vy[i] = 0.0f;
                    app_world_goals_delivered[target] = wrap_add_i32(app_world_goals_delivered[target], 1);
                    app_world_sheep_dwell_goal[i] = -1;
                    app_world_sheep_dwell_ticks[i] = 0;
                }
            } else if (app_world_sheep_dwell_ticks[i] > 0) {
                app_world_sheep_dwell_ticks[i] = app_world_sheep_dwell_ticks[i] - 4;
                if (app_world_sheep_dwell_ticks[i] <= 0) {
                    app_world_sheep_dwell_ticks[i] = 0;
                    app_world_sheep_dwell_goal[i] = -1;
                }
            }
        }
        // Checked after the dwell step, so a sheep that settles in this pass is counted at once.
        if (app_world_sheep_settled[i]) app_world_delivered = app_world_delivered + 1;
        // Settled sheep enter the sums too. Float addition depends on order, so adding in slot
        // order matters for a bit-for-bit comparison.
        sx = app_world_sheep_x[i] + sx;
        sy = app_world_sheep_y[i] + sy;
    }
    for (int32_t g = 0; g < goals; ++g) {
        app_world_goals_occupants[g] = app_world_goals_delivered[g];
        float hp = static_cast<float>(app_world_goals_delivered[g]);
        const float n = static_cast<float>(goal_dwell_ticks(app_world_goals_kind[g]));
        for (int32_t k = 0; k < flock; ++k) {
            // A sheep still draining outside the goal passes this test: it adds to the progress
            // below but not to the occupants.
            if (app_world_sheep_settled[k] || app_world_sheep_dwell_goal[k] != g || app_world_sheep_dwell_ticks[k] <= 0) {
                continue;
            }
            if (inside(g, app_world_sheep_x[k], app_world_sheep_y[k])) {
                app_world_goals_occupants[g] = wrap_add_i32(app_world_goals_occupants[g], 1);
            }
            hp = hp + clamp_f32(static_cast<float>(app_world_sheep_dwell_ticks[k]) / n, 0.0f, 1.0f);
        }
        const int32_t required = app_world_goals_required[g];
        const int32_t delivered = app_world_goals_delivered[g];
        // The test on required avoids dividing by zero. With 4 required, 1 delivered and one sheep
        // halfway through its dwell, the progress is 1.5 / 4 = 0.375.
        app_world_goals_hold_progress[g] = required <= 0 ? 1.0f : clamp_f32(hp / static_cast<float>(required), 0.0f, 1.0f);
        if (delivered >= required) {
            app_world_goals_phase[g] = GoalPhase::secured;
            app_world_goals_hold_progress[g] = 1.0f;
        } else if (app_world_goals_occupants[g] > delivered ||
                   (required > 0 &&
                    app_world_goals_hold_progress[g] > static_cast<float>(delivered) / static_cast<float>(required))) {
            app_world_goals_phase[g] = GoalPhase::hold;
        } else {
            app_world_goals_phase[g] = GoalPhase::open;
        }
    }
    int32_t count = 0;
    // Guards the division for the mean, which uses the raw active count while the loops stop at
    // the flock limit.
    if (app_world_active_count > 0) {
        const float mx = sx / static_cast<float>(app_world_active_count);
        const float my = sy / static_cast<float>(app_world_active_count);
        for (int32_t k = 0; k < flock; ++k) {
            if (app_world_sheep_settled[k]) continue;
            // 32400 is 180 squared, so a sheep must be more than 180 px from the mean to count as
            // split off.
            if (distance_squared(app_world_sheep_x[k], app_world_sheep_y[k], mx, my) > 32400.0f) count = count + 1;
        }
    }
    // Integer division sets the threshold: with 4 active sheep it is 0 and one stray is enough,
    // with 9 it is 1 and two are needed.
    if (count > app_world_active_count / 5) {
        app_world_split_ticks = wrap_add_i32(app_world_split_ticks, 1);
    } else if (app_world_split_ticks > 0) {
        app_world_split_ticks = app_world_split_ticks - 1;
    }
    // Summed in 64 bits and then clamped, so a total near INT32_MAX stays there instead of
    // wrapping to a negative number.
    const int64_t total = static_cast<int64_t>(app_world_accumulated_stress) + app_world_total_stress;
    app_world_accumulated_stress =
        total > INT32_MAX ? INT32_MAX : (total < INT32_MIN ? INT32_MIN : static_cast<int32_t>(total));
    // One pass with a sheep still loose sets the count back to 0, so the 120 ticks must be
    // consecutive.
    app_world_settled_ticks =
        app_world_delivered == app_world_active_count ? wrap_add_i32(app_world_settled_ticks, 1) : 0;
    if (app_world_settled_ticks >= 120) complete_level();
    record_observation();
}

class CommitFlockWholeTest : public WorldTest {};

// Everything random comes from the caller's generator and the distributions are made anew on each
// call, so equal seeds give equal worlds.
void random_world(std::mt19937& rng, int32_t flock) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> pick(0, 1 << 30);
    const auto chance = [&](float p) { return unit(rng) < p; };
    app_world_goal_count = 0;
    const int32_t goals = 1 + pick(rng) % 4;
    for (int32_t g = 0; g < goals; ++g) {
        const int32_t kinds[] = {GoalKind::pen, GoalKind::pasture, GoalKind::barn, 7};
        // Required runs from -1 to 10 and delivered from 0 to 9, so some goals start full or
        // overfull and some require nothing.
        put_goal(200.0f + 300.0f * g, 200.0f, 150.0f, 120.0f, kinds[pick(rng) % 4], pick(rng) % 3, 44.0f,
                 pick(rng) % 12 - 1);
        app_world_goals_delivered[g] = pick(rng) % 10;
    }
    app_world_active_count = 0;
    for (int32_t i = 0; i < flock; ++i) {
        // Mostly in and around the goals, some far out in the field.
        const int32_t g = pick(rng) % goals;
        // The factor runs from -0.2 to 1.2, which puts x up to 30 px beyond either side of the 150
        // px goal.
        float x = app_world_goals_x[g] + 150.0f * (1.4f * unit(rng) - 0.2f);
        float y = app_world_goals_y[g] + 120.0f * (1.4f * unit(rng) - 0.2f);
        if (chance(0.3f)) {
            x = 1500.0f * unit(rng);
            y = 700.0f * unit(rng);
        }
        if (chance(0.05f)) x = app_world_goals_x[g];  // on the edge: not inside
        // Must come before the writes below: it also sets the intents, the settled flag and the
        // dwell goal, and would overwrite them. The committed position differs from the intent, so
        // a position left uncopied shows up.
        place_sheep(i, 1000.0f * unit(rng), 600.0f * unit(rng));
        app_world_intents_x[i] = x;
        app_world_intents_y[i] = y;
        app_world_intents_vx[i] = unit(rng) - 0.5f;
        app_world_intents_vy[i] = unit(rng) - 0.5f;
        // 3e9 lies beyond INT32_MAX and exercises the saturating conversion; the ordinary range
        // dips to -10.
        app_world_intents_stress[i] = chance(0.05f) ? 3e9f : 120.0f * unit(rng) - 10.0f;
        app_world_intents_facing[i] = pick(rng) % 16;
        app_world_intents_direct_pressure[i] = unit(rng);
        app_world_intents_social_response[i] = unit(rng);
        app_world_intents_strongest_threat_source_identity[i] = pick(rng) % 20 - 1;
        app_world_intents_alignment_source_identity[i] = pick(rng) % 20 - 1;
        app_world_attraction_intent_count[i] = pick(rng) % 8 - 1;
        for (int32_t k = 0; k < kAttractionSlots; ++k) {
            app_world_attraction_intent_ids[i * kAttractionSlots + k] = pick(rng) % 50;
            app_world_attraction_source_ids[i * kAttractionSlots + k] = pick(rng) % 50;
        }
        app_world_sheep_tag[i] = pick(rng) % 3;
        app_world_sheep_settled[i] = chance(0.2f);
        // With 4 goals this gives -2 to 4, so it includes negative indices and one past the last
        // goal.
        app_world_sheep_dwell_goal[i] = chance(0.7f) ? pick(rng) % (goals + 3) - 2 : -1;
        app_world_sheep_dwell_ticks[i] = chance(0.1f) ? pick(rng) % 10 - 5 : pick(rng) % 125;
    }
    app_world_split_ticks = pick(rng) % 4;
    // 119 is one short of completion, so a fully settled flock finishes the level in this very
    // commit.
    app_world_settled_ticks = chance(0.1f) ? 119 : 0;
    app_world_accumulated_stress = chance(0.1f) ? INT32_MAX - 50 : pick(rng) % 1000;
    app_world_tick = pick(rng) % 10000;
}

// The same world made twice from one seed: once through the plain commit,
// once through the one the tick uses; every tenth with every sheep settled.
void make_world(uint32_t seed, int32_t flock, bool all_settled) {
    std::mt19937 rng(seed);
    random_world(rng, flock);
    if (all_settled) {
        for (int32_t i = 0; i < flock; ++i) app_world_sheep_settled[i] = 1;
    }
}

TEST_F(CommitFlockWholeTest, GivesThePlainCommitsWorld) {
    const int32_t flocks[] = {1, 3, 4, 5, 9, 50, 200, 499, 500};
    // Since 9 and 10 share no factor, the 180 rounds pair each flock size with the all-settled
    // case twice.
    for (int32_t round = 0; round < 180; ++round) {
        const int32_t flock = flocks[round % 9];
        const uint32_t seed = 1812u + static_cast<uint32_t>(round);
        const bool all_settled = round % 10 == 9;
        SetUp();
        make_world(seed, flock, all_settled);
        plain_commit();
        // Taken before the next SetUp wipes the world, so only the digest of the plain result is
        // kept.
        const uint64_t want = world_digest();
        SetUp();
        make_world(seed, flock, all_settled);
        commit_flock_step();
        // The round gives the seed back: round 7 is seed 1819 with 499 sheep. ASSERT stops at the
        // first mismatch.
        ASSERT_EQ(world_digest(), want) << "round " << round << " flock " << flock;
    }
}

}  // namespace
