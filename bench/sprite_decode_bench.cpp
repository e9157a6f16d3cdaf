// What decoding the game's sprites costs where the player waits for it:
// the main thread's stall at a window change (the sprite raster ratio going
// from 1 to 2 and back, every packaged sprite baked again, drawn meanwhile
// with its old picture where the build keeps it), and the start-up of the
// game executable to its menu.
//
// Both use only what every build has, so that the same file, built
// against an older build's libraries, gives the before figures beside
// these (WOLDRUN_BENCH_GAME names the executable the start-up row runs).
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "gfx/admission/asset_paths.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprite_rebake.h"
#include "gfx/sprites/sprites.h"

extern char** environ;

namespace {

struct PackagedSprite {
    const char* path;
    int32_t width;
    int32_t height;
};

// The game's sprites at the logical sizes its loading stage asks for.
constexpr PackagedSprite kSprites[] = {
    {"/assets/generated/title-aerial-20x9.png", 1600, 720},
    {"/assets/generated/pasture-seamless-tile-v4.png", 1254, 1254},
    {"/assets/generated/dog.png", 40, 60},
    {"/assets/generated/dog-run-1.png", 40, 60},
    {"/assets/generated/dog-run-2.png", 40, 60},
    {"/assets/generated/dog-run-3.png", 40, 60},
    {"/assets/generated/sheep.png", 24, 36},
    {"/assets/generated/sheep-walk-1.png", 24, 36},
    {"/assets/generated/sheep-walk-2.png", 24, 36},
    {"/assets/generated/wear-grazing-patch-v2.png", 260, 140},
    {"/assets/generated/wear-hoof-track.png", 180, 64},
    {"/assets/generated/fence-timber-rail.png", 128, 32},
    {"/assets/generated/fence-timber-post.png", 32, 32},
    {"/assets/generated/fence-timber-gate.png", 64, 32},
    {"/assets/generated/obstacle-hay-bales-v1.png", 128, 96},
    {"/assets/generated/obstacle-fieldstone-v1.png", 128, 96},
    {"/assets/generated/obstacle-water-trough-v1.png", 128, 72},
    {"/assets/generated/obstacle-timber-stack-v1.png", 128, 72},
    {"/assets/generated/title-sheep-ornament.png", 64, 64},
    {"/assets/generated/hud-chrome.svg", 1600, 92},
    {"/assets/generated/hud-digits.svg", 220, 72},
};
constexpr int32_t kSpriteCount = static_cast<int32_t>(sizeof kSprites / sizeof kSprites[0]);

struct Packaged {
    SDL_Window* window = nullptr;
    SDL_Surface* target = nullptr;
    int32_t loaded = 0;
    bool ready = false;

    bool set_up() {
        if (ready) return true;
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        if (!SDL_Init(SDL_INIT_VIDEO)) return false;
        const std::string root = std::string(WOLDRUN_BINARY_DIR) + "/app";
        setenv("KAVRIN_ASSET_ROOT", root.c_str(), 1);
        gfx_init_asset_root();
        window = SDL_CreateWindow("bench", 1600, 720, SDL_WINDOW_HIDDEN);
        target = SDL_CreateSurface(1600, 720, SDL_PIXELFORMAT_ARGB8888);
        GfxState* const g = gfx_state();
        g->window = window;
        g->renderer = SDL_CreateSoftwareRenderer(target);
        if (window == nullptr || g->renderer == nullptr) return false;
        g->sprite_raster_ratio = GfxRatio{1, 1};
        g->surface_generation = 1;
        g->renderer_generation = 1;
        for (const PackagedSprite& s : kSprites) loaded += gfx_load_sprite(s.path, s.width, s.height) > 0 ? 1 : 0;
        ready = loaded == kSpriteCount;
        return ready;
    }
};

Packaged g_packaged;

// The frame's draws ask every dirty sprite once, as a frame that draws
// each of them does; the number still drawn with its old picture.
int32_t draw_every_sprite(uint64_t frame, int32_t* failed) {
    int32_t old = 0;
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (!r->in_use || !r->dirty) continue;
        if (!gfx_rebake_dirty_sprite(r, frame)) *failed += 1;
        old += r->dirty && !r->rebake.failed ? 1 : 0;
    }
    return old;
}

// The main thread's stall at a window change: the change and the first
// frame's draws of every sprite after it (timed), then the frames until
// every sprite is baked again at its new raster (not timed; their wall
// time is the until_new_ms counter).
void BM_WindowChangeStall(benchmark::State& state) {
    if (!g_packaged.set_up()) {
        state.SkipWithError("the packaged sprites did not load (build the asset root first)");
        return;
    }
    GfxState* const g = gfx_state();
    uint64_t frame = 1;
    int64_t ratio = 1;
    int64_t drawn_old = 0;
    double until_new_ms = 0.0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        ratio = ratio == 1 ? 2 : 1;
        g->sprite_raster_ratio = GfxRatio{ratio, 1};
        g->density_generation += 1;
        gfx_sprites_mark_dirty();
        int32_t failed = 0;
        frame += 1;
        int32_t old = draw_every_sprite(frame, &failed);
        state.PauseTiming();
        drawn_old += old;
        for (int32_t waits = 0; old > 0 && failed == 0 && waits < 600000; ++waits) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            frame += 1;
            old = draw_every_sprite(frame, &failed);
        }
        until_new_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (failed != 0 || old != 0) {
            state.SkipWithError("a sprite failed to bake again");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["sprites"] = kSpriteCount;
    state.counters["drawn_old"] = benchmark::Counter(static_cast<double>(drawn_old), benchmark::Counter::kAvgIterations);
    state.counters["until_new_ms"] = benchmark::Counter(until_new_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowChangeStall)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game from its start to frame 40 of the presented-frame clock, the
// menu drawn with every sprite loaded, on SDL's dummy driver; then it exits.
void BM_StartupToMenu(benchmark::State& state) {
    const char* const named = getenv("WOLDRUN_BENCH_GAME");
    const std::string game = named != nullptr && named[0] != '\0' ? named : std::string(WOLDRUN_BINARY_DIR) + "/woldrun";
    char pattern[] = "/tmp/woldrun-startup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string work = pattern;
    const std::string shot = work + "/menu.bmp";
    setenv("XDG_DATA_HOME", work.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KAVRIN_SCREENSHOT_ONCE", shot.c_str(), 1);
    setenv("KAVRIN_SCREENSHOT_FRAME", "40", 1);
    setenv("KAVRIN_EXIT_AFTER_SCREENSHOT", "1", 1);
    unsetenv("KAVRIN_ASSET_ROOT");
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>(game.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not run to its menu");
            break;
        }
    }
    unsetenv("KAVRIN_SCREENSHOT_ONCE");
    unsetenv("KAVRIN_SCREENSHOT_FRAME");
    unsetenv("KAVRIN_EXIT_AFTER_SCREENSHOT");
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_StartupToMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
