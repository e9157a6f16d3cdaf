/*
 * Collects frame timings and command counts while the overlay is on and draws them over the frame.
 * Guest times are parked until a sample is taken; the sample joins them with the host time, the
 * present time and the drawing counts, goes into the ring and is copied to the latest sample. The
 * overlay takes its figures from that copy and scans the ring just for the worst recent frame.
 * Toggling restarts the ring and the latest sample together. The ring has no lock, so it must stay
 * on the main thread.
 */
#include "gfx/frame/perf_timing.h"

#include <SDL3/SDL_atomic.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_timer.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gfx/drawing/frame_draw.h"
#include "gfx/device/gfx_state.h"
#include "host/base/log.h"

namespace {

// The overlay flag, the ring and the pending guest times belong to the main
// thread. The shared flag and the latest sample are the two things another
// thread may read, hence the atomic and the spinlock.
int32_t g_overlay_on = 0;
SDL_AtomicInt g_timing_shared;
// Valid samples are the first g_ring_count slots. Filling starts at slot 0 and the count stops at
// the ring size, so this still holds after the index wraps.
PerfSample g_ring[kPerfRingSize];
int32_t g_ring_next = 0;
int32_t g_ring_count = 0;
int32_t g_pending_tick_us = 0;
int32_t g_pending_render_us = 0;
SDL_SpinLock g_latest_lock = 0;
PerfSample g_latest;

// Bytes 8 to 103: everything after the timestamp.
constexpr size_t kBodyOffset = sizeof(uint64_t);
// 104 - 8 = 96 bytes, the number each sample also carries in its size field.
constexpr size_t kBodyBytes = sizeof(PerfSample) - kBodyOffset;
constexpr size_t kLineCap = kPerfHudLineBytes;

// A measured time as a sample field: never -1 (that means "not measured")
// and never wrapped negative.
int32_t as_field(uint64_t us) { return us > INT32_MAX ? INT32_MAX : static_cast<int32_t>(us); }

// Value initialisation leaves these fields at 0, which would read as a measured zero, so both
// sample builders call this afterwards.
void mark_unmeasured(PerfSample* s) {
    for (int32_t& v : s->unmeasured_a) v = -1;
    for (int32_t& v : s->unmeasured_b) v = -1;
}

// With its times and counts at -1, this sample makes the overlay show just the backend line until
// a real one replaces it.
PerfSample empty_latest() {
    PerfSample s{};
    s.version = 1;
    s.size = static_cast<int32_t>(kBodyBytes);
    s.guest_tick_us = s.guest_render_us = s.host_us = -1;
    s.frame_work_us = s.present_us = -1;
    s.commands = s.lines = s.rects = s.sprites = s.texts = -1;
    mark_unmeasured(&s);
    snprintf(s.backend, sizeof s.backend, "SDL");
    return s;
}

void set_latest_from(const PerfSample& slot) {
    SDL_LockSpinlock(&g_latest_lock);
    memcpy(reinterpret_cast<char*>(&g_latest) + kBodyOffset, reinterpret_cast<const char*>(&slot) + kBodyOffset,
           kBodyBytes);
    SDL_UnlockSpinlock(&g_latest_lock);
}

// A time field as "%.2f ms", or empty when not measured.
void time_text(char* out, size_t cap, int32_t us) {
    if (us == -1) {
        out[0] = '\0';
        return;
    }
    snprintf(out, cap, "%.2f ms", static_cast<double>(us) / 1000.0);
}

void count_text(char* out, size_t cap, int32_t n) {
    if (n == -1) {
        out[0] = '\0';
        return;
    }
    snprintf(out, cap, "%u", static_cast<unsigned>(n));
}

// Appends to a line while it is shorter than the line buffer's 219
// characters; snprintf cuts whatever would not fit.
void append(char* line, const char* format, ...) {
    const size_t used = strlen(line);
    if (used + 1 >= kLineCap) return;
    va_list args;
    va_start(args, format);
    vsnprintf(line + used, kLineCap - used, format, args);
    va_end(args);
}

void count_field(char* line, const char* label, int32_t value) {
    if (value == -1) return;
    char text[16];
    count_text(text, sizeof text, value);
    append(line, "%s%s %s", line[0] != '\0' ? "  " : "", label, text);
}

uint8_t channel_byte(float c) { return static_cast<uint8_t>(c * 255.0f); }

}  // namespace

int32_t gfx_timing_enabled() { return g_overlay_on || SDL_GetAtomicInt(&g_timing_shared) != 0 ? 1 : 0; }

// The 0 also marks an untimed start, which gfx_elapsed_us turns into an elapsed time of 0.
uint64_t gfx_timing_counter() { return gfx_timing_enabled() ? SDL_GetPerformanceCounter() : 0; }

uint64_t gfx_elapsed_us(uint64_t start, uint64_t end) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    if (start == 0 || end < start || frequency == 0) return 0;
    // Multiplying first keeps the fraction of a second: 50000 ticks at 10000000 per second give
    // 5000 us, where dividing first would give 0.
    return (end - start) * 1000000u / frequency;
}

// Sampling does not clear the two pending times; they stay until the next call here overwrites
// them.
void gfx_record_guest_timings(uint64_t tick_us, uint64_t render_us) {
    if (!gfx_timing_enabled()) return;
    g_pending_tick_us = as_field(tick_us);
    g_pending_render_us = as_field(render_us);
}

void gfx_toggle_perf_overlay() {
    g_overlay_on = !g_overlay_on;
    SDL_SetAtomicInt(&g_timing_shared, g_overlay_on);
    // Old slots are not wiped. A count of 0 is enough to keep them out of the worst-frame scan.
    g_ring_next = 0;
    g_ring_count = 0;
    // Drops the start of the frame in progress, so that a host time measured from it comes out as
    // 0 instead of spanning the switch.
    gfx_set_frame_start(0);
    const PerfSample reset = empty_latest();
    SDL_LockSpinlock(&g_latest_lock);
    g_latest = reset;
    SDL_UnlockSpinlock(&g_latest_lock);
    log_info("performance HUD %s (F3 toggles)", g_overlay_on ? "on" : "off");
}

void gfx_take_perf_sample(uint64_t host_us, uint64_t present_us) {
    PerfSample* const s = &g_ring[g_ring_next];
    *s = PerfSample{};
    s->timestamp = SDL_GetPerformanceCounter();
    s->version = 1;
    s->size = static_cast<int32_t>(kBodyBytes);
    s->guest_tick_us = g_pending_tick_us;
    s->guest_render_us = g_pending_render_us;
    s->host_us = as_field(host_us);
    s->present_us = as_field(present_us);
    // Adds in 64 bits, because three fields near INT32_MAX would overflow an int32_t, then clamps.
    // Times of 4000, 6000 and 3000 us give 13000.
    s->frame_work_us = as_field(static_cast<uint64_t>(s->guest_tick_us) + static_cast<uint64_t>(s->guest_render_us) +
                                static_cast<uint64_t>(s->host_us));
    const GfxFrameStats* const stats = gfx_frame_stats();
    s->commands = stats->commands;
    s->lines = stats->lines;
    s->rects = stats->rects;
    s->sprites = stats->instances;
    s->texts = stats->texts;
    mark_unmeasured(s);
    snprintf(s->backend, sizeof s->backend, "SDL");
    set_latest_from(*s);
    // Once the ring is full, the next slot is the oldest sample, and the next call overwrites it.
    g_ring_next = (g_ring_next + 1) % kPerfRingSize;
    if (g_ring_count < kPerfRingSize) g_ring_count += 1;
}

void gfx_perf_timing_stop() { SDL_SetAtomicInt(&g_timing_shared, 0); }

int32_t gfx_perf_overlay_on() { return g_overlay_on; }
int32_t gfx_perf_ring_count() { return g_ring_count; }
int32_t gfx_perf_ring_next() { return g_ring_next; }

// Checks the ring's bounds, not the fill count: a slot that is not filled yet is returned too, so
// compare with gfx_perf_ring_count first.
const PerfSample* gfx_perf_ring_slot(int32_t slot) {
    return slot >= 0 && slot < kPerfRingSize ? &g_ring[slot] : nullptr;
}

PerfSample gfx_perf_latest() {
    PerfSample copy{};
    SDL_LockSpinlock(&g_latest_lock);
    memcpy(reinterpret_cast<char*>(&copy) + kBodyOffset, reinterpret_cast<const char*>(&g_latest) + kBodyOffset,
           kBodyBytes);
    SDL_UnlockSpinlock(&g_latest_lock);
    return copy;
}

int32_t gfx_perf_worst_frame_work(const PerfSample* ring, int32_t count, int32_t latest_frame_work_us,
                                  uint64_t now, uint64_t frequency) {
    int32_t worst = latest_frame_work_us;
    // Five seconds in counter ticks. The 1200 slots hold that whole window up to 240 frames per
    // second.
    const uint64_t window = 5 * frequency;
    for (int32_t i = 0; i < count; ++i) {
        const PerfSample& s = ring[i];
        // The test against now has to come before the subtraction, which is unsigned and would
        // wrap to a huge age for a later timestamp.
        if (s.timestamp == 0 || s.timestamp > now || now - s.timestamp > window) continue;
        // Compared unsigned, -1 would be the largest value and win over each real time.
        if (s.frame_work_us == -1) continue;
        if (static_cast<uint32_t>(s.frame_work_us) > static_cast<uint32_t>(worst)) worst = s.frame_work_us;
    }
    return worst;
}

void gfx_perf_hud_text(const PerfSample& s, int32_t worst, PerfHudText* out) {
    // Sections without data are skipped below, and the drawing code takes an empty string as a
    // line to leave out.
    for (char* line : out->lines) line[0] = '\0';
    char a[32];
    char b[32];

    snprintf(out->lines[0], kPerfHudLineBytes, "%s  [F3]", s.backend[0] != '\0' ? s.backend : "native");

    // One measured time is enough for the line; the other then prints as empty text.
    if (s.guest_tick_us != -1 || s.guest_render_us != -1) {
        time_text(a, sizeof a, s.guest_tick_us);
        time_text(b, sizeof b, s.guest_render_us);
        snprintf(out->lines[1], kPerfHudLineBytes, "tick %s  guest render %s", a, b);
    }

    if (s.host_us != -1) {
        time_text(a, sizeof a, s.host_us);
        snprintf(out->lines[2], kPerfHudLineBytes, "host replay %s", a);
    }

    if (s.frame_work_us != -1) {
        time_text(a, sizeof a, s.frame_work_us);
        time_text(b, sizeof b, s.present_us);
        const double worst_ms = worst == -1 ? 0.0 : static_cast<double>(worst) / 1000.0;
        const bool under = static_cast<uint32_t>(s.frame_work_us) <= static_cast<uint32_t>(kPerfFrameBudgetUs);
        // Reads, for example, "frame work 13.00 ms (worst 18.20 ms)  UNDER 16.67 ms  present wait
        // 2.10 ms"; the last part goes when the present was not measured.
        snprintf(out->lines[3], kPerfHudLineBytes, "frame work %s (worst %.2f ms)  %s%s%s", a, worst_ms,
                 under ? "UNDER 16.67 ms" : "OVER 16.67 ms", s.present_us != -1 ? "  present wait " : "",
                 s.present_us != -1 ? b : "");
    }

    count_field(out->lines[4], "commands", s.commands);
    count_field(out->lines[4], "lines", s.lines);
    count_field(out->lines[4], "rects", s.rects);
    count_field(out->lines[4], "sprites", s.sprites);
    count_field(out->lines[4], "text", s.texts);

    // The share of the frame budget, in percent, truncated.
    float c[3] = {1.0f, 1.0f, 1.0f};
    if (s.frame_work_us != -1) {
        // 13000 us give 1300000 / 16667 = 77, the 50 to 79 band. Below 50, or with no measurement,
        // the text stays white.
        const uint32_t p = static_cast<uint32_t>(s.frame_work_us) * 100u / static_cast<uint32_t>(kPerfFrameBudgetUs);
        if (p >= 100) {
            c[0] = 0.73f, c[1] = 0.41f, c[2] = 1.0f;
        } else if (p >= 80) {
            c[0] = 1.0f, c[1] = 0.36f, c[2] = 0.36f;
        } else if (p >= 50) {
            c[0] = 1.0f, c[1] = 0.84f, c[2] = 0.4f;
        }
    }
    out->r = channel_byte(c[0]);
    out->g = channel_byte(c[1]);
    out->b = channel_byte(c[2]);
}

// Leaves 8 units free on each side until the cap applies: 320 gives 304, 760 gives 744, and 761 or
// more gives 750. A width of 16 or less gives no panel.
int32_t gfx_perf_panel_width(int32_t logical_width) { return logical_width > 760 ? 750 : logical_width - 16; }

void gfx_draw_perf_hud() {
    if (!g_overlay_on) return;
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    const PerfSample latest = gfx_perf_latest();
    // The latest copy has no timestamp, so the window is measured back from the counter's present
    // reading.
    const int32_t worst = gfx_perf_worst_frame_work(g_ring, g_ring_count, latest.frame_work_us,
                                                    SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
    PerfHudText text;
    gfx_perf_hud_text(latest, worst, &text);

    const int32_t w = gfx_perf_panel_width(gfx_presentation()->logical_width);
    if (w > 0) {
        // Without blending, the panel's alpha of 170 would have no effect and the panel would hide
        // the frame beneath it.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 20, 28, 38, 170);
        const SDL_FRect panel{8.0f, 8.0f, static_cast<float>(w), 108.0f};
        SDL_RenderFillRect(renderer, &panel);
    }
    SDL_SetRenderDrawColor(renderer, text.r, text.g, text.b, 255);
    for (int32_t i = 0; i < kPerfHudLines; ++i) {
        if (text.lines[i][0] == '\0') continue;
        // The row follows from the line's index, at 11, 29, 47, 65 and 83, so a skipped line
        // leaves a gap and the others keep their places.
        SDL_RenderDebugText(renderer, 12.0f, static_cast<float>(11 + 18 * i), text.lines[i]);
    }
}
