// The separation keeps the pairs it looks at from one call to the next and
// checks them against the intents every time. Whatever happens between two
// calls (sheep nudged just within or just beyond what the kept pairs allow,
// one put on another's spot, settled or let go, the flock grown or shrunk,
// the whole flock moved away) the result is the every-pair result bit for
// bit.
#include <cstring>
#include <random>

#include "game/world/separation.h"
#include "game/world/sheep_constraints.h"
#include "tests/support/world_fixture.h"
#include "tests/world/flock_references.h"

namespace {

// Draws for the changes: a value in [-limit, limit], a slot below n.
struct Noise {
    std::mt19937 rng;
    float within(float limit) { return std::uniform_real_distribution<float>(-limit, limit)(rng); }
    int32_t below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }
};

struct Intents {
    float x[kSheepCapacity], y[kSheepCapacity], vx[kSheepCapacity], vy[kSheepCapacity];
    void take() {
        std::memcpy(x, app_world_intents_x, sizeof x);
        std::memcpy(y, app_world_intents_y, sizeof y);
        std::memcpy(vx, app_world_intents_vx, sizeof vx);
        std::memcpy(vy, app_world_intents_vy, sizeof vy);
    }
    void put() const {
        std::memcpy(app_world_intents_x, x, sizeof x);
        std::memcpy(app_world_intents_y, y, sizeof y);
        std::memcpy(app_world_intents_vx, vx, sizeof vx);
        std::memcpy(app_world_intents_vy, vy, sizeof vy);
    }
    bool same(const Intents& o) const {
        return std::memcmp(x, o.x, sizeof x) == 0 && std::memcmp(y, o.y, sizeof y) == 0 &&
               std::memcmp(vx, o.vx, sizeof vx) == 0 && std::memcmp(vy, o.vy, sizeof vy) == 0;
    }
};

class KeptPairsTest : public WorldTest {
protected:
    // The separation both ways from the intents as they stand; the game's
    // result stays, so the next call starts from it with its kept pairs.
    bool agrees() {
        Intents before;
        before.take();
        separate_intents_every_pair();
        Intents want;
        want.take();
        before.put();
        ConstraintMap constraints;
        constraint_map_build(constraints);
        separate_intents_bucketed(constraints);
        Intents got;
        got.take();
        return got.same(want);
    }
};

TEST_F(KeptPairsTest, WhatHappensBetweenCallsNeverChangesTheResult) {
    put_fence(560.0f, 200.0f, 560.0f, 640.0f);
    Noise noise{std::mt19937(20261218)};
    int32_t flock = 180;
    for (int32_t k = 0; k < flock; ++k) {
        place_sheep(k, 580.0f + static_cast<float>(noise.below(420)), 230.0f + static_cast<float>(noise.below(320)));
    }
    struct Change {
        const char* what;
        void (*apply)(Noise&, int32_t&);
    };
    const Change changes[] = {
        {"nothing", [](Noise&, int32_t&) {}},
        {"every sheep nudged within 3.9 px",
         [](Noise& n, int32_t& f) {
             for (int32_t k = 0; k < f; ++k) {
                 app_world_intents_x[k] += n.within(3.9f);
                 app_world_intents_y[k] += n.within(3.9f);
             }
         }},
        {"the whole flock 4 px to the right",
         [](Noise&, int32_t& f) {
             for (int32_t k = 0; k < f; ++k) app_world_intents_x[k] += 4.0f;
         }},
        {"one sheep 4.5 px up",
         [](Noise& n, int32_t& f) { app_world_intents_y[n.below(f)] -= 4.5f; }},
        {"one sheep 30 px right", [](Noise& n, int32_t& f) { app_world_intents_x[n.below(f)] += 30.0f; }},
        {"one sheep jumps to 26 px from one 46 to 50 px away, the two closing",
         [](Noise& n, int32_t& f) {
             const int32_t a = n.below(f);
             for (int32_t b = 0; b < f; ++b) {
                 const float dx = app_world_intents_x[b] - app_world_intents_x[a];
                 const float dy = app_world_intents_y[b] - app_world_intents_y[a];
                 const float d = sqrt_newton(dx * dx + dy * dy);
                 if (!(d > 46.5f && d < 50.0f)) continue;
                 const float along = (d - 26.0f) / d;
                 app_world_intents_x[a] += dx * along;
                 app_world_intents_y[a] += dy * along;
                 app_world_intents_vx[a] = dx / d;
                 app_world_intents_vy[a] = dy / d;
                 app_world_intents_vx[b] = 0.0f - dx / d;
                 app_world_intents_vy[b] = 0.0f - dy / d;
                 return;
             }
         }},
        {"one sheep on another's spot",
         [](Noise& n, int32_t& f) {
             const int32_t a = n.below(f);
             const int32_t b = n.below(f);
             app_world_intents_x[a] = app_world_intents_x[b];
             app_world_intents_y[a] = app_world_intents_y[b];
         }},
        {"one sheep settled", [](Noise& n, int32_t& f) { app_world_sheep_settled[n.below(f)] = 1; }},
        {"every sheep let go",
         [](Noise&, int32_t& f) {
             for (int32_t k = 0; k < f; ++k) app_world_sheep_settled[k] = 0;
         }},
        {"one sheep fewer",
         [](Noise&, int32_t& f) {
             f = f - 1;
             app_world_active_count = f;
         }},
        {"one sheep more, beside the first",
         [](Noise&, int32_t& f) {
             place_sheep(f, app_world_intents_x[0] + 3.0f, app_world_intents_y[0]);
             f = f + 1;
         }},
        {"the flock 200 px away",
         [](Noise&, int32_t& f) {
             const float by = app_world_intents_y[0] < 400.0f ? 200.0f : -200.0f;
             for (int32_t k = 0; k < f; ++k) app_world_intents_y[k] += by;
         }},
    };
    const int32_t kinds = static_cast<int32_t>(sizeof changes / sizeof changes[0]);
    for (int32_t round = 0; round < 300; ++round) {
        // Headings of their own each call, as the intents would bring.
        for (int32_t k = 0; k < flock; ++k) {
            app_world_intents_vx[k] = noise.within(1.5f);
            app_world_intents_vy[k] = noise.within(1.5f);
            app_world_intents_x[k] += app_world_intents_vx[k];
            app_world_intents_y[k] += app_world_intents_vy[k];
        }
        const Change& change = changes[round % 3 == 0 ? noise.below(kinds) : 0];
        change.apply(noise, flock);
        ASSERT_TRUE(agrees()) << "round " << round << " after: " << change.what;
    }
}

}  // namespace
