// The candidates kept across ticks for the neighbour lists are scratch that
// must never show: whatever happens to the world between two searches (a
// restored snapshot, a course started again, sheep written somewhere else,
// settled flags or identities changed, the flock cut short, the lanes
// switched), the lists and the grid are bit for bit the ones testing every
// pair gives.
#include <cstring>
#include <vector>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/neighbor_candidates.h"
#include "game/world/neighbors.h"
#include "game/world/world_step.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/snapshot.h"
#include "tests/host/temp_pref_folder.h"
#include "tests/support/world_fixture.h"
#include "tests/world/herding_script.h"

namespace {

struct Noise {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
    // Uniform in [-1, 1].
    float unit() { return static_cast<float>(next() % 2001) / 1000.0f - 1.0f; }
};

struct Lists {
    int32_t count[kSheepCapacity];
    int32_t ids[kSheepCapacity * kNeighborSlots];
    int32_t head[kGridCells];
    int32_t next[kSheepCapacity];
    void take() {
        std::memcpy(count, app_world_neighbor_count, sizeof(count));
        std::memcpy(ids, app_world_neighbor_ids, sizeof(ids));
        std::memcpy(head, app_world_grid_head, sizeof(head));
        std::memcpy(next, app_world_grid_next, sizeof(next));
    }
    void put() const {
        std::memcpy(app_world_neighbor_count, count, sizeof(count));
        std::memcpy(app_world_neighbor_ids, ids, sizeof(ids));
        std::memcpy(app_world_grid_head, head, sizeof(head));
        std::memcpy(app_world_grid_next, next, sizeof(next));
    }
    bool same(const Lists& o) const {
        return std::memcmp(count, o.count, sizeof(count)) == 0 && std::memcmp(ids, o.ids, sizeof(ids)) == 0 &&
               std::memcmp(head, o.head, sizeof(head)) == 0 && std::memcmp(next, o.next, sizeof(next)) == 0;
    }
};

class NeighborCandidatesTest : public WorldTest {
protected:
    TempPrefFolder prefs_;
    MathsLanes chosen_ = maths_lanes();

    void SetUp() override {
        WorldTest::SetUp();
        init_course_table();
        app_progress_unlocked = 30;
    }
    void TearDown() override { maths_select_lanes(chosen_); }

    // build_neighbor_lists from whatever the world and the kept candidates
    // hold, against every pair from the same world; the search's lists stay.
    bool lists_agree() {
        Lists before;
        before.take();
        build_neighbor_lists_every_pair();
        Lists want;
        want.take();
        before.put();
        build_neighbor_lists();
        Lists got;
        got.take();
        return got.same(want);
    }
};

// A flock of 120 on integer points (so that many distances tie exactly),
// walked in small random steps, with now and then one sheep carried towards
// another by up to the candidates' margin and more, one set down far off,
// settled flags flipped both ways, identities made equal, the flock cut
// short and grown again and the lanes switched: after each change the lists
// are the every-pair ones. Most searches are served by the kept candidates.
TEST_F(NeighborCandidatesTest, ListsMatchEveryPairWhileSheepWanderJumpAndChange) {
    const int32_t flock = 120;
    for (int32_t i = 0; i < flock; ++i) {
        place_sheep(i, 300.0f + static_cast<float>((i % 12) * 22), 200.0f + static_cast<float>((i / 12) * 22), i);
    }
    Noise noise{12345};
    int32_t kept_served = 0;
    for (int32_t call = 0; call < 3000; ++call) {
        const uint32_t what = noise.next() % 100;
        const int32_t s = static_cast<int32_t>(noise.next() % flock);
        const int32_t o = static_cast<int32_t>(noise.next() % flock);
        if (what < 60) {
            // Everyone a little: small enough that the candidates last.
            const float step = (noise.next() % 4 == 0) ? 0.5f : 0.05f;
            for (int32_t i = 0; i < flock; ++i) {
                app_world_sheep_x[i] = app_world_sheep_x[i] + step * noise.unit();
                app_world_sheep_y[i] = app_world_sheep_y[i] + step * noise.unit();
            }
        } else if (what < 75) {
            // One sheep towards another, by about the margin or less.
            const float f = static_cast<float>(noise.next() % 100) / 100.0f;
            app_world_sheep_x[s] = app_world_sheep_x[s] + (app_world_sheep_x[o] - app_world_sheep_x[s]) * f * 0.3f;
            app_world_sheep_y[s] = app_world_sheep_y[s] + (app_world_sheep_y[o] - app_world_sheep_y[s]) * f * 0.3f;
        } else if (what < 80) {
            // Set down on another's spot or on a lattice point: exact ties.
            app_world_sheep_x[s] = noise.next() % 2 ? app_world_sheep_x[o] : 300.0f + static_cast<float>(noise.next() % 12) * 22.0f;
            app_world_sheep_y[s] = noise.next() % 2 ? app_world_sheep_y[o] : 200.0f + static_cast<float>(noise.next() % 10) * 22.0f;
        } else if (what < 83) {
            // Far off, alone, or on and beyond the edges of the grid's cells.
            const float xs[] = {1500.0f, -5.0f, 0.0f, 79.99f, 80.0f, 1599.99f, 1600.0f, 1700.0f, 30000.0f};
            const float ys[] = {650.0f, 20.0f, 95.99f, 96.0f, 171.0f, 620.99f, 621.0f, 700.0f, -30000.0f};
            app_world_sheep_x[s] = xs[noise.next() % 9];
            app_world_sheep_y[s] = ys[noise.next() % 9];
        } else if (what < 89) {
            app_world_sheep_settled[s] = !app_world_sheep_settled[s];
        } else if (what < 92) {
            app_world_sheep_identity[s] = app_world_sheep_identity[o];
        } else if (what < 94) {
            app_world_active_count = noise.next() % 2 ? flock - 1 - static_cast<int32_t>(noise.next() % 20) : flock;
        } else if (what < 97) {
            maths_select_lanes(noise.next() % 2 ? MathsLanes::wide : MathsLanes::portable);
        }
        ASSERT_TRUE(lists_agree()) << "call " << call << " change " << what;
        const NeighborCandidateStats stats = neighbor_candidates_last_stats();
        if (!stats.fresh && stats.retaken < app_world_active_count / 4) kept_served = kept_served + 1;
    }
    EXPECT_GT(kept_served, 1000);
}

// A position too large or not finite to bound is searched without the kept
// candidates, and a later search with sound positions takes them afresh.
TEST_F(NeighborCandidatesTest, UnboundablePositionsAreSearchedAnyway) {
    const int32_t flock = 64;
    for (int32_t i = 0; i < flock; ++i) {
        place_sheep(i, 200.0f + static_cast<float>((i % 8) * 30), 200.0f + static_cast<float>((i / 8) * 30), i);
    }
    ASSERT_TRUE(lists_agree());
    const float odd[] = {__builtin_nanf(""), __builtin_inff(), 1.0e9f, -70000.0f};
    for (const float x : odd) {
        app_world_sheep_x[9] = x;
        EXPECT_TRUE(lists_agree()) << x;
        app_world_sheep_x[9] = 230.0f;
        EXPECT_TRUE(lists_agree()) << x;
        EXPECT_TRUE(neighbor_candidates_last_stats().fresh) << x;
    }
}

// Whole courses under scripted play, each tick of the kept search on both
// lanes against world_step_every_pair, with the world disturbed at the same
// ticks in every run: a snapshot taken and restored later (the world jumps
// back), sheep written elsewhere, settled flags cleared, identities swapped,
// and the course started again part way.
TEST_F(NeighborCandidatesTest, WorldsMatchEveryPairThroughRestoresRestartsAndTeleports) {
    struct Case {
        int32_t course, sheep, ticks, bark_every;  // sheep > 0: the open field
    };
    const Case cases[] = {{29, 0, 900, 300}, {16, 0, 700, 350}, {3, 0, 700, 350}, {29, 300, 500, 0}, {29, 12, 500, 0}};
    std::vector<uint8_t> saved(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    const auto disturb = [&saved](int32_t t, const Case& c) {
        if (t == 150) {
            ASSERT_GT(kavrin_replay_state_snapshot_write(saved.data(), static_cast<int32_t>(saved.size())), 0);
        } else if (t == 320) {
            ASSERT_GT(kavrin_replay_state_snapshot_restore(saved.data(), static_cast<int32_t>(saved.size())), 0);
        } else if (t == 400) {
            // One sheep onto another's spot, one a few pixels over, one away.
            app_world_sheep_x[3] = app_world_sheep_x[40];
            app_world_sheep_y[3] = app_world_sheep_y[40];
            app_world_sheep_x[7] = app_world_sheep_x[7] + 9.0f;
            app_world_sheep_x[11] = 120.0f;
            app_world_sheep_y[11] = 500.0f;
        } else if (t == 450) {
            for (int32_t i = 0; i < app_world_active_count; ++i) app_world_sheep_settled[i] = 0;
        } else if (t == 470) {
            const int32_t id = app_world_sheep_identity[5];
            app_world_sheep_identity[5] = app_world_sheep_identity[6];
            app_world_sheep_identity[6] = id;
        } else if (t == 600) {
            if (c.sheep > 0) {
                start_open_field(c.sheep);
            } else {
                start_level(c.course);
            }
        }
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> digests[3];
        for (int32_t run = 0; run < 3; ++run) {
            SetUp();
            maths_select_lanes(run == 1 ? MathsLanes::portable : MathsLanes::wide);
            if (c.sheep > 0) {
                start_open_field(c.sheep);
            } else {
                start_level(c.course);
            }
            HerdingScript script;
            script.bark_every = c.bark_every;
            for (int32_t t = 0; t < c.ticks && app_ui_screen == UiScreen::playing; ++t) {
                disturb(t, c);
                herding_input(script);
                if (run < 2) {
                    world_step();
                } else {
                    world_step_every_pair();
                }
                digests[run].push_back(world_digest());
            }
        }
        for (int32_t run = 0; run < 2; ++run) {
            ASSERT_EQ(digests[run].size(), digests[2].size()) << c.course << " " << c.sheep;
            for (size_t t = 0; t < digests[2].size(); ++t) {
                ASSERT_EQ(digests[run][t], digests[2][t])
                    << "course " << c.course << " sheep " << c.sheep << " run " << run << " tick " << t + 1;
            }
        }
        EXPECT_GT(digests[2].size(), 400u);
    }
}

}  // namespace
