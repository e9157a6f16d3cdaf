#include "game/world/flock_intents.h"

#include "game/world/dog.h"
#include "game/world/flock_grid.h"
#include "game/world/intent_lanes.h"
#include "game/world/neighbors.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/lane_root.h"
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

// The reference pass: each sheep on its own, its two square roots taken
// side by side with those of the rest of its group of 8.
void one_by_one(const ConstraintMap& constraints) {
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

// ---- The flock on lanes -------------------------------------------------
//
// A lane per sheep: W sheep of consecutive slots go through the intent side
// by side, each lane doing exactly the scalar operations of draft_intent and
// finish_intent in their order, a branch of the scalar code becoming a
// choice between the lanes' two outcomes. The sums over a sheep's list stay
// in list order within its lane. What is not arithmetic (the ids written
// and the constraints themselves) is then done sheep by sheep.
//
// Every helper below is inlined into the pass that runs on lanes, so no
// vector crosses a call, and no call's ABI can depend on the lanes' width.
// (GCC and clang warn at the end of the file, where they instantiate them.)
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// facing_from_velocity in every lane.
template <int W>
[[gnu::always_inline]] inline typename IntentLanes<W>::I facing_lanes(const typename IntentLanes<W>::F& vx,
                                                                        const typename IntentLanes<W>::F& vy,
                                                                        const typename IntentLanes<W>::I& previous) {
    typedef typename IntentLanes<W>::F F;
    typedef typename IntentLanes<W>::I I;
    const F zero = F{};
    const I lo = I{};
    const I hi = I{} + 15;
    I kept = previous < lo ? lo : previous;
    kept = kept > hi ? hi : kept;
    const auto slow = (vx * vx + vy * vy) < (F{} + kHeadingMinSpeedSquared);
    const F ax = vx < zero ? zero - vx : vx;
    const F ay = vy < zero ? zero - vy : vy;
    const auto ax_zero = ax == zero;
    const auto ay_zero = ay == zero;
    // A lane with ax 0 takes another answer; it divides by 1 meanwhile.
    const F r = ay / (ax_zero ? F{} + 1.0f : ax);
    I b = I{} + 4;
    b = r < (F{} + kFacingBand4) ? I{} + 3 : b;
    b = r < (F{} + kFacingBand3) ? I{} + 2 : b;
    b = r < (F{} + kFacingBand2) ? I{} + 1 : b;
    b = r < (F{} + kFacingBand1) ? I{} : b;
    I f = (I{} + 12) + b;
    f = f == (I{} + 16) ? I{} : f;
    f = ((vx < zero) & (vy > zero)) ? (I{} + 12) - b : f;
    f = ((vx > zero) & (vy > zero)) ? (I{} + 4) + b : f;
    f = ((vx > zero) & (vy < zero)) ? (I{} + 4) - b : f;
    f = ay_zero ? (vx < zero ? I{} + 12 : I{} + 4) : f;
    f = ax_zero ? (vy < zero ? I{} : I{} + 8) : f;
    return slow ? kept : f;
}

// hash_noise(base + slot x step) for the slots from `first` on, lane by
// lane: the same wrapping products and sum, the same truncating remainder,
// the same f32 division and difference.
template <int W>
[[gnu::always_inline]] inline typename IntentLanes<W>::F noise_lanes(int32_t base, int32_t first, int32_t step) {
    typedef typename IntentLanes<W>::F F;
    typedef typename IntentLanes<W>::I I;
    typedef typename IntentLanes<W>::U U;
    U slot;
    for (int l = 0; l < W; ++l) slot[l] = static_cast<uint32_t>(first + l);
    const U n = (U{} + static_cast<uint32_t>(base)) + slot * static_cast<uint32_t>(step);
    const U wrapped = n * 1103515245u + 12345u;
    I mixed;
    __builtin_memcpy(&mixed, &wrapped, sizeof mixed);
    const I remainder = mixed % 997;
    const I bucket = remainder < I{} ? I{} - remainder : remainder;
    const F scaled = __builtin_convertvector(bucket, F) / 498.0f;
    return scaled - 1.0f;
}

// The wander of the first n lanes' sheep (0 in the rest): wander_phase,
// wander_cycle and wander_direction lane by lane, the same wrapping
// products and sums and the same truncating divisions and remainders, and
// the direction's cosine and sine as wander_cos and wander_sin give them.
template <int W>
[[gnu::always_inline]] inline void wander_lanes(const typename IntentLanes<W>::I& identity, int32_t n, int32_t tick,
                                                typename IntentLanes<W>::F* x, typename IntentLanes<W>::F* y) {
    typedef typename IntentLanes<W>::F F;
    typedef typename IntentLanes<W>::I I;
    typedef typename IntentLanes<W>::U U;
    const U id = __builtin_bit_cast(U, identity);
    I offset = __builtin_bit_cast(I, id * 37u) % kWanderCycleTicks;
    offset = offset < I{} ? I{} - offset : offset;
    const I at = __builtin_bit_cast(I, (U{} + static_cast<uint32_t>(tick)) + __builtin_bit_cast(U, offset));
    I phase = at % kWanderCycleTicks;
    phase = phase < I{} ? phase + kWanderCycleTicks : phase;
    const I cycle = at / kWanderCycleTicks;
    I d = __builtin_bit_cast(I, id * 17u) % 8;
    d = d < I{} ? I{} - d : d;
    d = (cycle % 2) == (I{} + 1) ? d + 4 : d;
    d = d >= (I{} + 8) ? d - 8 : d;
    I lane;
    for (int l = 0; l < W; ++l) lane[l] = l;
    const I open = (phase < (I{} + kWanderWindowTicks)) & (lane < n);
    const F one = F{} + 1.0f;
    const F diagonal = F{} + kWanderDiagonal;
    F c = F{};
    c = d == (I{} + 0) ? one : c;
    c = (d == (I{} + 1)) | (d == (I{} + 7)) ? diagonal : c;
    c = (d == (I{} + 3)) | (d == (I{} + 5)) ? -diagonal : c;
    c = d == (I{} + 4) ? -one : c;
    F s = F{};
    s = d == (I{} + 2) ? one : s;
    s = (d == (I{} + 1)) | (d == (I{} + 3)) ? diagonal : s;
    s = (d == (I{} + 5)) | (d == (I{} + 7)) ? -diagonal : s;
    s = d == (I{} + 6) ? -one : s;
    *x = open ? c * kWanderSpeed : F{};
    *y = open ? s * kWanderSpeed : F{};
}

// The sheep from `first` on (n of them, n <= W), each as draft_intent and
// finish_intent leave it.
template <int W>
[[gnu::always_inline]] inline void intent_group(int32_t first, int32_t n, int32_t flock, const float* relayed,
                                                const float (&factors)[3], const ConstraintMap& constraints) {
    typedef typename IntentLanes<W>::F F;
    typedef typename IntentLanes<W>::I I;
    const F zero = F{};
    const I none = I{} - 1;

    const F x = load_lanes<W, F>(app_world_sheep_x + first, n);
    const F y = load_lanes<W, F>(app_world_sheep_y + first, n);
    const F vx = load_lanes<W, F>(app_world_sheep_vx + first, n);
    const F vy = load_lanes<W, F>(app_world_sheep_vy + first, n);
    const F stress = load_lanes<W, F>(app_world_sheep_stress + first, n);
    const I identity = load_lanes<W, I>(app_world_sheep_identity + first, n);
    const I temper = load_lanes<W, I>(app_world_sheep_temper + first, n);
    I count = load_lanes<W, I>(app_world_neighbor_count + first, n);
    count = count < I{} ? I{} : count;
    count = count > (I{} + kNeighborSlots) ? I{} + kNeighborSlots : count;
    // The wander (an integer rhythm), for the lanes that are sheep.
    F wander_x;
    F wander_y;
    wander_lanes<W>(identity, n, app_world_tick, &wander_x, &wander_y);
    I resting = I{};
    int32_t longest = 0;
    for (int32_t l = 0; l < n; ++l) {
        resting[l] = app_world_sheep_settled[first + l] ? -1 : 0;
        if (!app_world_sheep_settled[first + l]) longest = max_i32(longest, count[l]);
    }

    // The lists, entry by entry: a lane whose list is shorter (or whose entry
    // names no sheep of the flock) has the slot -1 there, reads sheep `first`
    // and counts nothing. The entries are gathered sheep by sheep first, all
    // of them, and only then read as lanes: a lane value read back just after
    // it was written one scalar at a time would wait for each of those writes.
    int32_t list_slot[kNeighborSlots][W];
    float list_x[kNeighborSlots][W];
    float list_y[kNeighborSlots][W];
    float list_relayed[kNeighborSlots][W];
    for (int32_t l = 0; l < W; ++l) {
        const int32_t* const list = &app_world_neighbor_ids[(first + (l < n ? l : 0)) * kNeighborSlots];
        const int32_t entries = l < n ? count[l] : 0;
        for (int32_t p = 0; p < longest; ++p) {
            const int32_t a = list[p];
            const bool counts = p < entries && sheep_slot_in_flock(a, flock);
            const int32_t s = counts ? a : first;
            list_slot[p][l] = counts ? a : -1;
            list_x[p][l] = app_world_sheep_x[s];
            list_y[p][l] = app_world_sheep_y[s];
            list_relayed[p][l] = relayed[s];
        }
    }
    I taken[kNeighborSlots];
    F near_x[kNeighborSlots];
    F near_y[kNeighborSlots];
    F sep_x = zero;
    F sep_y = zero;
    F relay = zero;
    I relay_source = none;
    const F crowding = F{} + kCrowdingRadiusSq;
    for (int32_t p = 0; p < longest; ++p) {
        I slot;
        F ox;
        F oy;
        F of;
        __builtin_memcpy(&slot, list_slot[p], sizeof slot);
        __builtin_memcpy(&ox, list_x[p], sizeof ox);
        __builtin_memcpy(&oy, list_y[p], sizeof oy);
        __builtin_memcpy(&of, list_relayed[p], sizeof of);
        const I in = slot >= I{};
        taken[p] = in;
        near_x[p] = ox;
        near_y[p] = oy;
        const F dx = ox - x;
        const F dy = oy - y;
        const F d = dx * dx + dy * dy;
        const auto crowded = in & (d < crowding);
        // Most neighbours stand farther off than crowding reaches: a pass
        // where none of the lanes' does leaves the separation as it is.
        if (any_lane<W>(crowded)) {
            const F e = clamp_lanes((crowding - d) / crowding, zero, F{} + 1.0f);
            const auto coincident = d < (F{} + kCoincidentSq);
            const F along_x = sep_x - dx * kCrowdingGain * e;
            const F along_y = sep_y - dy * kCrowdingGain * e;
            F apart_x = along_x;
            const auto apart = crowded & coincident;
            if (any_lane<W>(apart)) {
                // Two sheep on one spot, which is rare: no direction to part
                // along, so the lower identity steps left.
                int32_t lower[W];
                for (int32_t l = 0; l < W; ++l) {
                    lower[l] = apart[l] && identity[l] < app_world_sheep_identity[slot[l]] ? -1 : 0;
                }
                I lower_lanes;
                __builtin_memcpy(&lower_lanes, lower, sizeof lower_lanes);
                const F push = (F{} + kCoincidentPush) * e;
                apart_x = lower_lanes ? sep_x - push : sep_x + push;
            }
            sep_x = crowded ? (coincident ? apart_x : along_x) : sep_x;
            sep_y = (crowded & ~coincident) ? along_y : sep_y;
        }
        const auto relays = in & (of > relay) & (of >= (F{} + kAlarmThreshold));
        relay = relays ? of : relay;
        relay_source = relays ? slot : relay_source;
    }

    // Threat from the dog where it stands after this tick's move.
    const F dog_dx = x - app_world_dog_x;
    const F dog_dy = y - app_world_dog_y;
    const F dog_d = dog_dx * dog_dx + dog_dy * dog_dy;
    F factor = F{} + factors[0];
    factor = temper == (I{} + Temper::stubborn) ? F{} + factors[1] : factor;
    factor = temper == (I{} + Temper::skittish) ? F{} + factors[2] : factor;
    const F threat = F{} + kThreatRadiusSq;
    const F direct = clamp_lanes((threat - dog_d * factor * factor) / threat, zero, F{} + 1.0f);
    const F social = clamp_lanes(relay, zero, F{} + kRelayFactor);
    const F g = max_lanes(direct, social);
    const auto alarmed = g > (F{} + kAlarmThreshold);
    const auto alarmed_free = alarmed & ~resting;

    // The flight, whose root only a sheep that feels the dog needs.
    const auto flees = alarmed & (direct > zero);
    F flee_x = zero;
    F flee_y = zero;
    if (any_lane<W>(flees & ~resting)) {
        const F q = max_lanes(sqrt_lanes<W>(dog_d), F{} + 1.0f);
        const F flight = F{} + kFleeBase + direct * kFleeGain;
        flee_x = flees ? zero + (dog_dx / q) * flight : zero;
        flee_y = flees ? zero + (dog_dy / q) * flight : zero;
    }

    F coh_x = zero;
    F coh_y = zero;
    F al_x = zero;
    F al_y = zero;
    if (any_lane<W>(alarmed_free)) {
        const int32_t cohesion = min_i32(longest, kCohesionNeighbors);
        for (int32_t p = 0; p < cohesion; ++p) {
            const auto adds = alarmed & taken[p];
            coh_x = adds ? coh_x + (near_x[p] - x) * kCohesionGain : coh_x;
            coh_y = adds ? coh_y + (near_y[p] - y) * kCohesionGain : coh_y;
        }
        int32_t list_ram[kNeighborSlots][W];
        for (int32_t p = 0; p < longest; ++p) {
            for (int32_t l = 0; l < W; ++l) {
                const int32_t o = list_slot[p][l];
                list_ram[p][l] = o >= 0 && app_world_sheep_temper[o] == Temper::ram ? -1 : 0;
            }
        }
        for (int32_t p = 0; p < longest; ++p) {
            I ram;
            __builtin_memcpy(&ram, list_ram[p], sizeof ram);
            const auto adds = alarmed & ram;
            coh_x = adds ? coh_x + (near_x[p] - x) * kRamGain : coh_x;
            coh_y = adds ? coh_y + (near_y[p] - y) * kRamGain : coh_y;
        }
        if (longest > 0) {
            F ovx = zero;
            F ovy = zero;
            for (int32_t l = 0; l < n; ++l) {
                if (!taken[0][l]) continue;
                const int32_t o = app_world_neighbor_ids[(first + l) * kNeighborSlots];
                ovx[l] = app_world_sheep_vx[o];
                ovy[l] = app_world_sheep_vy[o];
            }
            const auto aligns = alarmed & taken[0];
            al_x = aligns ? zero + (ovx - vx) * kAlignmentGain : zero;
            al_y = aligns ? zero + (ovy - vy) * kAlignmentGain : zero;
        }
    }

    // The wander and the noise.
    F w_x = wander_x;
    F w_y = wander_y;
    const F n_x = noise_lanes<W>(app_world_tick / 12, first, 31);
    const F n_y = noise_lanes<W>(app_world_tick / 13, first, 47);
    const auto wanders = g < (F{} + kAlarmThreshold);
    w_x = wanders ? w_x : zero;
    w_y = wanders ? w_y : zero;

    const F v_x = (w_x + ((((vx * kVelocityCarry + flee_x) + sep_x * kSeparationWeight) + coh_x * kCohesionWeight) +
                          al_x * kAlignmentWeight)) +
                  g * (n_x * kNoiseGain);
    const F v_y = (w_y + ((((vy * kVelocityCarry + flee_y) + sep_y * kSeparationWeight) + coh_y * kCohesionWeight) +
                          al_y * kAlignmentWeight)) +
                  g * (n_y * kNoiseGain);

    // The cap, the position, the stress and the facing.
    const F cap = g <= (F{} + kAlarmThreshold) ? F{} + kCalmSpeedCap : kAlarmedSpeedBase + g * kAlarmedSpeedGain;
    const F speed = sqrt_lanes<W>(v_x * v_x + v_y * v_y);
    const F k = clamp_lanes(cap / max_lanes(speed, F{} + 0.001f), zero, F{} + 1.0f);
    const F ivx = v_x * k;
    const F ivy = v_y * k;
    const F ix = clamp_lanes(x + ivx, F{} + kSheepMinX, F{} + sheep_max_x());
    const F iy = clamp_lanes(y + ivy, F{} + kSheepMinY, F{} + sheep_max_y());
    const F istress =
        clamp_lanes(((kStressKeep * stress + direct * kStressDirect) + social * kStressSocial) - kStressRelief, zero,
                    F{} + kStressMax);
    const I facing = facing_lanes<W>(ivx, ivy, load_lanes<W, I>(app_world_sheep_facing + first, n));
    // Then the surfaces, and whether any constraint can reach the intent
    // where they leave it.
    F sx = ix;
    F sy = iy;
    F svx = ivx;
    F svy = ivy;
    F sstress = istress;
    surfaces_lanes<W>(resting, kStressMax, sx, sy, svx, svy, sstress);
    const I clear = constraint_clear_lanes<W>(constraints, sx, sy);

    store_lanes<W>(svx, app_world_intents_vx + first, n);
    store_lanes<W>(svy, app_world_intents_vy + first, n);
    store_lanes<W>(sx, app_world_intents_x + first, n);
    store_lanes<W>(sy, app_world_intents_y + first, n);
    store_lanes<W>(sstress, app_world_intents_stress + first, n);
    store_lanes<W>(direct, app_world_intents_direct_pressure + first, n);
    store_lanes<W>(social, app_world_intents_social_response + first, n);
    store_lanes<W>(facing, app_world_intents_facing + first, n);

    for (int32_t l = 0; l < n; ++l) {
        const int32_t i = first + l;
        app_world_attraction_intent_count[i] = 0;
        app_world_intents_alignment_source_identity[i] = -1;
        app_world_intents_strongest_threat_source_identity[i] = -1;
        if (resting[l]) {
            rest_intent(i);
            continue;
        }
        if (alarmed[l]) {
            const int32_t* const list = &app_world_neighbor_ids[i * kNeighborSlots];
            const int32_t cohesion = min_i32(count[l], kCohesionNeighbors);
            int32_t recorded = 0;
            for (int32_t p = 0; p < cohesion; ++p) {
                if (!taken[p][l]) continue;
                app_world_attraction_intent_ids[i * kAttractionSlots + recorded] = app_world_sheep_identity[list[p]];
                recorded = recorded + 1;
            }
            app_world_attraction_intent_count[i] = recorded;
            if (count[l] > 0 && taken[0][l]) app_world_intents_alignment_source_identity[i] = app_world_sheep_identity[list[0]];
        }
        if (relay_source[l] >= 0) {
            app_world_intents_strongest_threat_source_identity[i] = app_world_sheep_identity[relay_source[l]];
        }
        if (!clear[l]) resolve_sheep_collisions(i);
    }
}

// Every sheep's relayed alarm, max_f32(direct, social) x 0.72, read by each
// sheep that lists it.
template <int W>
[[gnu::always_inline]] inline void relayed_alarms(int32_t flock, float* relayed) {
    typedef typename IntentLanes<W>::F F;
    for (int32_t first = 0; first < flock; first += W) {
        const int32_t n = min_i32(W, flock - first);
        const F direct = load_lanes<W, F>(app_world_sheep_direct_pressure + first, n);
        const F social = load_lanes<W, F>(app_world_sheep_social_response + first, n);
        store_lanes<W>(max_lanes(direct, social) * kRelayFactor, relayed + first, n);
    }
}

template <int W>
[[gnu::always_inline]] inline void intents_on_lanes(const ConstraintMap& constraints) {
    const int32_t flock = world_sheep_limit();
    float relayed[kSheepCapacity];
    relayed_alarms<W>(flock, relayed);
    // The dog's factor for a sheep of no particular temper, a stubborn one
    // and a skittish one, this tick.
    const float factors[3] = {temper_distance_factor(Temper::ram), temper_distance_factor(Temper::stubborn),
                              temper_distance_factor(Temper::skittish)};
    for (int32_t first = 0; first < flock; first += W) {
        intent_group<W>(first, min_i32(W, flock - first), flock, relayed, factors, constraints);
    }
}

void intents_portable(const ConstraintMap& constraints) {
    intents_on_lanes<4>(constraints);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void intents_wide(const ConstraintMap& constraints) {
    intents_on_lanes<8>(constraints);
}
#else
void intents_wide(const ConstraintMap& constraints) {
    intents_on_lanes<4>(constraints);
}
#endif

}  // namespace

// No sheep reads another's intent, so the flock goes through side by side,
// a lane per sheep; each sheep still comes out exactly as on its own.
void compute_sheep_intents(const ConstraintMap& constraints) {
    if (maths_lanes() == MathsLanes::wide) {
        intents_wide(constraints);
    } else {
        intents_portable(constraints);
    }
}

void compute_sheep_intents_one_by_one(const ConstraintMap& constraints) {
    one_by_one(constraints);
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
