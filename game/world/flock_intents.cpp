#include "game/world/flock_intents.h"

#include "game/world/dog.h"
#include "game/world/neighbors.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

constexpr float kThreatRadiusSq = 19600.0f;  // 140 px, before the temper factor
// A neighbour passes on this share of its alarm; also the social ceiling.
constexpr float kRelayFactor = 0.72f;
// A relayed alarm counts, a sheep is alarmed and runs faster, above this.
constexpr float kAlarmThreshold = 0.045f;
constexpr float kCrowdingRadiusSq = 784.0f;  // 28 px
// Two sheep this close stand on the same spot and part by identity order.
constexpr float kCoincidentSq = 0.01f;
constexpr float kCoincidentPush = 0.75f;
constexpr float kCrowdingGain = 0.025f;
constexpr float kFleeBase = 0.35f;
constexpr float kFleeGain = 0.85f;
constexpr int32_t kCohesionNeighbors = 5;
constexpr float kCohesionGain = 0.0012f;
constexpr float kRamGain = 0.006f;
constexpr float kAlignmentGain = 0.22f;
constexpr float kWanderSpeed = 0.1f;
constexpr float kNoiseGain = 0.012f;
constexpr float kVelocityCarry = 0.78f;
constexpr float kSeparationWeight = 2.0f;
constexpr float kCohesionWeight = 1.5f;
constexpr float kAlignmentWeight = 1.3f;
constexpr float kCalmSpeedCap = 0.15f;
constexpr float kAlarmedSpeedBase = 0.18f;
constexpr float kAlarmedSpeedGain = 2.6f;
constexpr float kStressKeep = 0.985f;
constexpr float kStressDirect = 0.95f;
constexpr float kStressSocial = 0.25f;
constexpr float kStressRelief = 0.05f;
constexpr float kStressMax = 100.0f;
constexpr float kSettledStressKeep = 0.94f;

// Tangents of 11.25, 33.75, 56.25 and 78.75 degrees: the band edges of the
// 16 facings within a quadrant.
constexpr float kFacingBand1 = 0.198912f;
constexpr float kFacingBand2 = 0.668179f;
constexpr float kFacingBand3 = 1.496606f;
constexpr float kFacingBand4 = 5.027339f;

constexpr int32_t kWanderCycleTicks = 240;
constexpr int32_t kWanderWindowTicks = 54;
// Not the f32 nearest to the square root of one half (0.70710677): the
// diagonal wander steps were tuned with this value.
constexpr float kWanderDiagonal = 0.707106f;

// The wander direction 0..7 (in 45 degree steps from +x towards +y) of a
// cycle: every odd cycle turns it round.
int32_t wander_direction(int32_t identity, int32_t cycle) {
    int32_t d = wrap_mul_i32(identity, 17) % 8;
    if (d < 0) d = -d;
    if (cycle % 2 == 1) d = d + 4;
    if (d >= 8) d = d - 8;
    return d;
}

int32_t wander_offset(int32_t identity) {
    const int32_t o = wrap_mul_i32(identity, 37) % kWanderCycleTicks;
    return o < 0 ? -o : o;
}

// The intent of a delivered sheep: at rest where it is, calming down.
void rest_intent(int32_t i) {
    app_world_intents_x[i] = app_world_sheep_x[i];
    app_world_intents_y[i] = app_world_sheep_y[i];
    app_world_intents_vx[i] = 0.0f;
    app_world_intents_vy[i] = 0.0f;
    app_world_intents_stress[i] = kSettledStressKeep * app_world_sheep_stress[i];
    app_world_intents_facing[i] = app_world_sheep_facing[i];
    app_world_intents_direct_pressure[i] = 0.0f;
    app_world_intents_social_response[i] = 0.0f;
}

void apply_surfaces(int32_t i) {
    const int32_t surfaces = world_surface_limit();
    for (int32_t s = 0; s < surfaces; ++s) {
        const float ix = app_world_intents_x[i];
        const float iy = app_world_intents_y[i];
        if (ix >= app_world_surfaces_x[s] && ix <= app_world_surfaces_x[s] + app_world_surfaces_w[s] &&
            iy >= app_world_surfaces_y[s] && iy <= app_world_surfaces_y[s] + app_world_surfaces_h[s]) {
            app_world_intents_x[i] = ix + app_world_surfaces_push_x[s];
            app_world_intents_y[i] = iy + app_world_surfaces_push_y[s];
            app_world_intents_vx[i] = app_world_intents_vx[i] * app_world_surfaces_drag[s];
            app_world_intents_vy[i] = app_world_intents_vy[i] * app_world_surfaces_drag[s];
            app_world_intents_stress[i] =
                clamp_f32(app_world_intents_stress[i] + app_world_surfaces_hesitation[s], 0.0f, kStressMax);
        }
    }
}

// The squared distance from sheep i to the dog where it stands after this
// tick's move.
float dog_distance_squared(int32_t i) {
    const float dog_dx = app_world_sheep_x[i] - app_world_dog_x;
    const float dog_dy = app_world_sheep_y[i] - app_world_dog_y;
    return dog_dx * dog_dx + dog_dy * dog_dy;
}

// A sheep's intent up to its velocity before the speed cap.
struct IntentDraft {
    bool resting;          // settled: its rest intent is already written
    float v_x;             // velocity before the cap
    float v_y;
    float g;               // the stronger of the direct and the relayed alarm
    float direct;          // threat from the dog, 0..1
    float social;          // relayed alarm, 0..0.72
    int32_t relay_source;  // slot of the neighbour whose alarm was relayed, or -1
};

// dog_root is sqrt_newton(dog_distance_squared(i)).
void draft_intent(int32_t i, int32_t flock, float dog_root, IntentDraft& draft) {
    app_world_attraction_intent_count[i] = 0;
    app_world_intents_alignment_source_identity[i] = -1;
    app_world_intents_strongest_threat_source_identity[i] = -1;
    if (app_world_sheep_settled[i]) {
        rest_intent(i);
        draft = IntentDraft{true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1};
        return;
    }

    const float x = app_world_sheep_x[i];
    const float y = app_world_sheep_y[i];
    const int32_t identity = app_world_sheep_identity[i];
    const int32_t* const list = &app_world_neighbor_ids[i * kNeighborSlots];
    const int32_t count = neighbor_list_length(i);

    // Crowding and relayed alarm, nearest neighbour first.
    float sep_x = 0.0f;
    float sep_y = 0.0f;
    float relay = 0.0f;
    int32_t relay_source = -1;
    for (int32_t p = 0; p < count; ++p) {
        const int32_t a = list[p];
        if (!sheep_slot_in_flock(a, flock)) continue;
        const float dx = app_world_sheep_x[a] - x;
        const float dy = app_world_sheep_y[a] - y;
        const float d = dx * dx + dy * dy;
        if (d < kCrowdingRadiusSq) {
            const float e = clamp_f32((kCrowdingRadiusSq - d) / kCrowdingRadiusSq, 0.0f, 1.0f);
            if (d < kCoincidentSq) {
                // No direction to part along: the lower identity steps left.
                if (identity < app_world_sheep_identity[a]) {
                    sep_x = sep_x - kCoincidentPush * e;
                } else {
                    sep_x = sep_x + kCoincidentPush * e;
                }
            } else {
                sep_x = sep_x - dx * kCrowdingGain * e;
                sep_y = sep_y - dy * kCrowdingGain * e;
            }
        }
        const float f = max_f32(app_world_sheep_direct_pressure[a], app_world_sheep_social_response[a]) * kRelayFactor;
        if (f > relay && f >= kAlarmThreshold) {
            relay = f;
            relay_source = a;
        }
    }

    // Threat from the dog where it stands after this tick's move.
    const float dog_dx = x - app_world_dog_x;
    const float dog_dy = y - app_world_dog_y;
    const float dog_d = dog_distance_squared(i);
    const float factor = temper_distance_factor(app_world_sheep_temper[i]);
    const float direct = clamp_f32((kThreatRadiusSq - dog_d * factor * factor) / kThreatRadiusSq, 0.0f, 1.0f);
    const float social = clamp_f32(relay, 0.0f, kRelayFactor);
    const float g = max_f32(direct, social);

    float flee_x = 0.0f;
    float flee_y = 0.0f;
    float coh_x = 0.0f;
    float coh_y = 0.0f;
    float al_x = 0.0f;
    float al_y = 0.0f;
    if (g > kAlarmThreshold) {
        const float q = max_f32(dog_root, 1.0f);
        if (direct > 0.0f) {
            // Only the dog itself is fled from, not a neighbour's alarm.
            const float s = kFleeBase + direct * kFleeGain;
            flee_x = 0.0f + (dog_dx / q) * s;
            flee_y = 0.0f + (dog_dy / q) * s;
        }
        const int32_t cohesion = min_i32(count, kCohesionNeighbors);
        for (int32_t p = 0; p < cohesion; ++p) {
            const int32_t o = list[p];
            if (!sheep_slot_in_flock(o, flock)) continue;
            const int32_t recorded = app_world_attraction_intent_count[i];
            if (recorded >= 0 && recorded < kAttractionSlots) {
                app_world_attraction_intent_ids[i * kAttractionSlots + recorded] = app_world_sheep_identity[o];
                app_world_attraction_intent_count[i] = recorded + 1;
            }
            coh_x = coh_x + (app_world_sheep_x[o] - x) * kCohesionGain;
            coh_y = coh_y + (app_world_sheep_y[o] - y) * kCohesionGain;
        }
        for (int32_t p = 0; p < count; ++p) {
            const int32_t o = list[p];
            if (!sheep_slot_in_flock(o, flock) || app_world_sheep_temper[o] != Temper::ram) continue;
            coh_x = coh_x + (app_world_sheep_x[o] - x) * kRamGain;
            coh_y = coh_y + (app_world_sheep_y[o] - y) * kRamGain;
        }
        if (count > 0 && sheep_slot_in_flock(list[0], flock)) {
            const int32_t o = list[0];
            app_world_intents_alignment_source_identity[i] = app_world_sheep_identity[o];
            al_x = 0.0f + (app_world_sheep_vx[o] - app_world_sheep_vx[i]) * kAlignmentGain;
            al_y = 0.0f + (app_world_sheep_vy[o] - app_world_sheep_vy[i]) * kAlignmentGain;
        }
    }

    float w_x = 0.0f;
    float w_y = 0.0f;
    if (g < kAlarmThreshold && wander_window_open(identity, app_world_tick)) {
        const int32_t c = wander_cycle(identity, app_world_tick);
        w_x = wander_cos(identity, c) * kWanderSpeed;
        w_y = wander_sin(identity, c) * kWanderSpeed;
    }

    const float n_x = hash_noise(wrap_add_i32(app_world_tick / 12, wrap_mul_i32(i, 31)));
    const float n_y = hash_noise(wrap_add_i32(app_world_tick / 13, wrap_mul_i32(i, 47)));

    const float v_x = (w_x + ((((app_world_sheep_vx[i] * kVelocityCarry + flee_x) + sep_x * kSeparationWeight) +
                              coh_x * kCohesionWeight) +
                             al_x * kAlignmentWeight)) +
                      g * (n_x * kNoiseGain);
    const float v_y = (w_y + ((((app_world_sheep_vy[i] * kVelocityCarry + flee_y) + sep_y * kSeparationWeight) +
                              coh_y * kCohesionWeight) +
                             al_y * kAlignmentWeight)) +
                      g * (n_y * kNoiseGain);

    draft = IntentDraft{false, v_x, v_y, g, direct, social, relay_source};
}

// The rest of a drafted intent; speed_root is the draft's speed,
// sqrt_newton(v_x * v_x + v_y * v_y).
void finish_intent(int32_t i, const IntentDraft& draft, float speed_root, const ConstraintMap& constraints) {
    const float x = app_world_sheep_x[i];
    const float y = app_world_sheep_y[i];
    const float v_x = draft.v_x;
    const float v_y = draft.v_y;
    const float g = draft.g;
    const float direct = draft.direct;
    const float social = draft.social;
    const int32_t relay_source = draft.relay_source;
    // A faster intent is scaled down to the cap; a slower one keeps its speed.
    const float cap = g <= kAlarmThreshold ? kCalmSpeedCap : kAlarmedSpeedBase + g * kAlarmedSpeedGain;
    const float k = clamp_f32(cap / max_f32(speed_root, 0.001f), 0.0f, 1.0f);
    const float ivx = v_x * k;
    const float ivy = v_y * k;
    app_world_intents_vx[i] = ivx;
    app_world_intents_vy[i] = ivy;
    app_world_intents_x[i] = clamp_f32(x + ivx, kSheepMinX, sheep_max_x());
    app_world_intents_y[i] = clamp_f32(y + ivy, kSheepMinY, sheep_max_y());

    app_world_intents_stress[i] =
        clamp_f32(((kStressKeep * app_world_sheep_stress[i] + direct * kStressDirect) + social * kStressSocial) -
                      kStressRelief,
                  0.0f, kStressMax);
    app_world_intents_direct_pressure[i] = direct;
    app_world_intents_social_response[i] = social;
    app_world_intents_strongest_threat_source_identity[i] =
        relay_source >= 0 ? app_world_sheep_identity[relay_source] : -1;
    app_world_intents_facing[i] = facing_from_velocity(ivx, ivy, app_world_sheep_facing[i]);

    apply_surfaces(i);
    resolve_sheep_collisions_at(constraints, i, app_world_intents_x[i], app_world_intents_y[i]);
}

}  // namespace

// No sheep reads another's intent, so the flock is taken in groups whose two
// square roots per sheep are taken side by side; each sheep still comes out
// exactly as on its own.
void compute_sheep_intents(const ConstraintMap& constraints) {
    constexpr int32_t kGroup = 8;
    const int32_t flock = world_sheep_limit();
    for (int32_t first = 0; first < flock; first += kGroup) {
        const int32_t n = min_i32(kGroup, flock - first);
        float roots[kGroup];
        for (int32_t k = 0; k < n; ++k) roots[k] = dog_distance_squared(first + k);
        sqrt_newton_n(roots, n);
        IntentDraft drafts[kGroup];
        for (int32_t k = 0; k < n; ++k) {
            draft_intent(first + k, flock, roots[k], drafts[k]);
            roots[k] = drafts[k].v_x * drafts[k].v_x + drafts[k].v_y * drafts[k].v_y;
        }
        sqrt_newton_n(roots, n);
        for (int32_t k = 0; k < n; ++k) {
            if (!drafts[k].resting) finish_intent(first + k, drafts[k], roots[k], constraints);
        }
    }
}

void compute_sheep_intents() {
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents(constraints);
}

int32_t facing_from_velocity(float vx, float vy, int32_t previous) {
    if (vx * vx + vy * vy < kHeadingMinSpeedSquared) return clamp_i32(previous, 0, 15);
    const float ax = abs_f32(vx);
    const float ay = abs_f32(vy);
    if (ax == 0.0f) return vy < 0.0f ? 0 : 8;
    if (ay == 0.0f) return vx < 0.0f ? 12 : 4;
    const float r = ay / ax;
    int32_t b = 4;
    if (r < kFacingBand1) {
        b = 0;
    } else if (r < kFacingBand2) {
        b = 1;
    } else if (r < kFacingBand3) {
        b = 2;
    } else if (r < kFacingBand4) {
        b = 3;
    }
    if (vx > 0.0f && vy < 0.0f) return 4 - b;
    if (vx > 0.0f && vy > 0.0f) return 4 + b;
    if (vx < 0.0f && vy > 0.0f) return 12 - b;
    // Left and up, where a nearly vertical velocity comes round to 0.
    const int32_t f = 12 + b;
    return f == 16 ? 0 : f;
}

int32_t wander_phase(int32_t identity, int32_t tick) {
    const int32_t p = wrap_add_i32(tick, wander_offset(identity)) % kWanderCycleTicks;
    return p < 0 ? p + kWanderCycleTicks : p;
}

int32_t wander_cycle(int32_t identity, int32_t tick) {
    return wrap_add_i32(tick, wander_offset(identity)) / kWanderCycleTicks;
}

bool wander_window_open(int32_t identity, int32_t tick) {
    return wander_phase(identity, tick) < kWanderWindowTicks;
}

float wander_cos(int32_t identity, int32_t cycle) {
    switch (wander_direction(identity, cycle)) {
    case 0: return 1.0f;
    case 1:
    case 7: return kWanderDiagonal;
    case 3:
    case 5: return -kWanderDiagonal;
    case 4: return -1.0f;
    default: return 0.0f;
    }
}

float wander_sin(int32_t identity, int32_t cycle) {
    switch (wander_direction(identity, cycle)) {
    case 2: return 1.0f;
    case 1:
    case 3: return kWanderDiagonal;
    case 5:
    case 7: return -kWanderDiagonal;
    case 6: return -1.0f;
    default: return 0.0f;
    }
}
