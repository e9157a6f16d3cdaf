#include "game/world/separation.h"

#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr int32_t kMaxPasses = 8;
constexpr float kOverlapSq = 576.0f;    // 24 px
constexpr float kNearBandSq = 784.0f;   // 28 px
constexpr float kOverlapDistance = 24.0f;
// Below this squared distance two intents coincide and part by identity.
constexpr float kCoincidentSq = 0.0001f;
// A little extra so that a resolved pair does not stay exactly at 24 px.
constexpr float kPushExtra = 0.001f;
constexpr float kOverlapDamping = 0.5f;
constexpr float kNearDamping = 0.25f;
// A constraint that moves an intent by more than this keeps the passes going.
constexpr float kSettleEpsilon = 0.0001f;

bool takes_part(int32_t i) {
    return app_world_sheep_active[i] && !app_world_sheep_settled[i];
}

// One pair (i before j in slot order); true when they overlapped.
bool relax_pair(int32_t i, int32_t j) {
    const float dx = app_world_intents_x[j] - app_world_intents_x[i];
    const float dy = app_world_intents_y[j] - app_world_intents_y[i];
    const float e = dx * dx + dy * dy;
    if (e < kOverlapSq) {
        const float d = sqrt_newton(e);
        float nx;
        float ny;
        if (e > kCoincidentSq) {
            nx = dx / d;
            ny = dy / d;
        } else {
            nx = app_world_sheep_identity[i] < app_world_sheep_identity[j] ? 1.0f : -1.0f;
            ny = 0.0f;
        }
        const float push = (kOverlapDistance - d) * 0.5f + kPushExtra;
        const float px = nx * push;
        const float py = ny * push;
        app_world_intents_x[i] = app_world_intents_x[i] - px;
        app_world_intents_y[i] = app_world_intents_y[i] - py;
        app_world_intents_x[j] = px + app_world_intents_x[j];
        app_world_intents_y[j] = py + app_world_intents_y[j];
        const float rel = (app_world_intents_vx[j] - app_world_intents_vx[i]) * nx +
                          (app_world_intents_vy[j] - app_world_intents_vy[i]) * ny;
        if (rel < 0.0f) {
            const float tx = nx * rel * kOverlapDamping;
            const float ty = ny * rel * kOverlapDamping;
            app_world_intents_vx[i] = tx + app_world_intents_vx[i];
            app_world_intents_vy[i] = ty + app_world_intents_vy[i];
            app_world_intents_vx[j] = app_world_intents_vx[j] - tx;
            app_world_intents_vy[j] = app_world_intents_vy[j] - ty;
        }
        return true;
    }
    if (kOverlapSq < e && e < kNearBandSq) {
        const float d = sqrt_newton(e);
        const float nx = dx / d;
        const float ny = dy / d;
        const float rel = (app_world_intents_vx[j] - app_world_intents_vx[i]) * nx +
                          (app_world_intents_vy[j] - app_world_intents_vy[i]) * ny;
        if (rel < 0.0f) {
            const float tx = nx * rel * kNearDamping;
            const float ty = ny * rel * kNearDamping;
            app_world_intents_vx[i] = tx + app_world_intents_vx[i];
            app_world_intents_vy[i] = ty + app_world_intents_vy[i];
            app_world_intents_vx[j] = app_world_intents_vx[j] - tx;
            app_world_intents_vy[j] = app_world_intents_vy[j] - ty;
        }
    }
    return false;
}

// Constraints after a pass's pairs; true when one moved an intent noticeably.
bool constrain_all(int32_t flock) {
    bool moved = false;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        const float x0 = app_world_intents_x[i];
        const float y0 = app_world_intents_y[i];
        resolve_sheep_collisions(i);
        if (abs_f32(x0 - app_world_intents_x[i]) > kSettleEpsilon ||
            abs_f32(y0 - app_world_intents_y[i]) > kSettleEpsilon) {
            moved = true;
        }
    }
    return moved;
}

bool pairs_every_pair(int32_t flock) {
    bool moved = false;
    for (int32_t i = 0; i < flock; ++i) {
        if (!takes_part(i)) continue;
        for (int32_t j = i + 1; j < flock; ++j) {
            if (!takes_part(j)) continue;
            if (relax_pair(i, j)) moved = true;
        }
    }
    return moved;
}

}  // namespace

void separate_intents_every_pair() {
    const int32_t flock = world_sheep_limit();
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
        bool moved = pairs_every_pair(flock);
        if (constrain_all(flock)) moved = true;
        if (!moved) break;
    }
}

void separate_intents() {
    separate_intents_every_pair();
}

void commit_sheep(int32_t i) {
    if (i < 0 || i >= kSheepCapacity) return;
    app_world_sheep_x[i] = app_world_intents_x[i];
    app_world_sheep_y[i] = app_world_intents_y[i];
    app_world_sheep_vx[i] = app_world_intents_vx[i];
    app_world_sheep_vy[i] = app_world_intents_vy[i];
    app_world_sheep_stress[i] = app_world_intents_stress[i];
    app_world_sheep_facing[i] = app_world_intents_facing[i];
    app_world_sheep_direct_pressure[i] = app_world_intents_direct_pressure[i];
    app_world_sheep_social_response[i] = app_world_intents_social_response[i];
    app_world_sheep_strongest_threat_source_identity[i] = app_world_intents_strongest_threat_source_identity[i];
    app_world_sheep_alignment_source_identity[i] = app_world_intents_alignment_source_identity[i];
    const int32_t count = app_world_attraction_intent_count[i];
    app_world_attraction_source_count[i] = count;
    // Slots past the count keep what an earlier tick left there.
    const int32_t copied = clamp_i32(count, 0, kAttractionSlots);
    for (int32_t k = 0; k < copied; ++k) {
        app_world_attraction_source_ids[i * kAttractionSlots + k] = app_world_attraction_intent_ids[i * kAttractionSlots + k];
    }
}
