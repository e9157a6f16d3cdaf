#include "host/host_main.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/atlas.h"
#include "host/frame_loop.h"
#include "host/base/log.h"
#include "host/runtime.h"
#include "replay/asset_manifest.h"
#include "replay/snapshot_ops.h"

namespace {

constexpr uint64_t kReplayFileLimit = 268435456;  // 2^28 bytes
constexpr const char* kReplayOptionError = "Kavrin packaged --replay requires exactly one file path";

// Reads the replay file whole. Its kind and size come from the open file
// before any byte is read, and the open never waits: a FIFO, a device or a
// folder is refused at once for what it is instead of blocking start-up or
// being read without end, and a file outside the size bound is never read.
int32_t read_replay_file(const char* path, uint8_t** data, uint64_t* length, const char** message) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *message = "Kavrin could not open the packaged replay file";
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        *message = "Kavrin could not seek the packaged replay file";
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        *message = "Kavrin packaged replay is not a regular file";
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size == 0 || size > kReplayFileLimit) {
        close(fd);
        // The refusal keeps its one message for both ends of the bound;
        // this line says which end it was.
        if (size == 0) {
            log_info("Kavrin packaged replay file is empty");
        } else {
            log_info("Kavrin packaged replay file has %llu bytes, more than %llu",
                     static_cast<unsigned long long>(size), static_cast<unsigned long long>(kReplayFileLimit));
        }
        *message = "Kavrin packaged replay exceeds its bounded file limit";
        return 0;
    }
    // One byte more than the file for a terminating NUL: the replay reader
    // parses these bytes where they are, so the file is held once.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size) + 1));
    if (buffer == nullptr) {
        close(fd);
        *message = "Kavrin could not allocate the packaged replay file";
        return 0;
    }
    uint64_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    const int closed = close(fd);
    if (got != size || closed != 0) {
        free(buffer);
        *message = "Kavrin could not read the packaged replay file";
        return 0;
    }
    buffer[size] = 0;
    *data = buffer;
    *length = size;
    return 1;
}

int32_t set_environment(const char* name, const char* value) {
    // Both the process environment and SDL's own copy, which SDL_getenv
    // reads once it has been created.
    if (SDL_setenv_unsafe(name, value, 1) != 0) return 0;
    SDL_Environment* env = SDL_GetEnvironment();
    if (env != nullptr && !SDL_SetEnvironmentVariable(env, name, value, true)) return 0;
    return 1;
}

void log_exit_report(int32_t* status, int32_t code, int replay_read) {
    log_info("Kavrin mobile loop stopped with status %d", *status);
    if (code != 0) {
        log_info("Kavrin %s entry failed with code %d", entry_phase_name(mobile_runtime_phase()), code);
    }
    if (!replay_read) return;
    const ReplayReceipt* r = mobile_runtime_replay_receipt();
    log_info("Kavrin replay receipt: code=%s tick=%llu interval_start=%llu verified=%u completed=%u "
             "diagnostic=%s",
             r->code, static_cast<unsigned long long>(r->tick),
             static_cast<unsigned long long>(r->interval_start), static_cast<unsigned>(r->verified),
             static_cast<unsigned>(r->completed), r->diagnostic);
    if (r->status == 1 && r->verified && r->completed) return;
    log_info("Kavrin replay %s at tick %llu: %s", r->code[0] ? r->code : "replay_incomplete",
             static_cast<unsigned long long>(r->tick),
             r->diagnostic[0] ? r->diagnostic : "recording ended before final-state verification");
    if (*status == HOST_STOP && code == 0) *status = HOST_REPLAY_INCOMPLETE;
}

}  // namespace

int32_t load_packaged_replay(int argc, char** argv, uint8_t** data, uint64_t* length,
                             const char** message) {
    *data = nullptr;
    *length = 0;
    *message = nullptr;
    const char* import_error = SDL_getenv("KAVRIN_REPLAY_IMPORT_ERROR");
    if (import_error != nullptr && import_error[0] != '\0') {
        *message = import_error;
        return 0;
    }
    const char* path = nullptr;
    int options = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* given = nullptr;
        if (strcmp(arg, "--replay") == 0) {
            if (i + 1 >= argc) {
                *message = kReplayOptionError;
                return 0;
            }
            given = argv[++i];
        } else if (strncmp(arg, "--replay=", 9) == 0) {
            given = arg + 9;
        } else {
            continue;
        }
        if (++options > 1 || given[0] == '\0') {
            *message = kReplayOptionError;
            return 0;
        }
        path = given;
    }
    if (path == nullptr) {
        path = SDL_getenv("KAVRIN_REPLAY_PATH");
        if (path == nullptr || path[0] == '\0') return 1;
    }
    return read_replay_file(path, data, length, message);
}

int32_t configure_asset_root() {
    const char* base = SDL_GetBasePath();
    if (base == nullptr) return 0;
    char path[1024];
    const int n = snprintf(path, sizeof path, "%sapp", base);
    if (n < 0 || n > 1023) return 0;
    struct stat st;
    const char* root = stat(path, &st) == 0 ? path : ".";
    return set_environment("KAVRIN_ASSET_ROOT", root);
}

int32_t host_main(int argc, char** argv, EntryTable entries) {
    // A write past the process's file-size limit must fail as a write, so
    // that the writer keeps the old file, removes its temporary and reports
    // it; the default action of the signal would end the game on the spot.
    signal(SIGXFSZ, SIG_IGN);
    uint8_t* replay = nullptr;
    uint64_t replay_len = 0;
    const char* message = nullptr;
    if (!load_packaged_replay(argc, argv, &replay, &replay_len, &message)) {
        log_info("%s", message);
        return HOST_FAILED;
    }
    if (!configure_asset_root()) {
        log_info("Kavrin could not configure the bundled asset root");
        free(replay);
        return HOST_FAILED;
    }
    const char* verification = SDL_getenv("KAVRIN_ASSET_VERIFICATION_ERROR");
    if (verification != nullptr && verification[0] != '\0') {
        log_info("Kavrin IT-022 asset verification rejected package: %s", verification);
        free(replay);
        return HOST_FAILED;
    }
    log_info("Kavrin provenance: %s tag=%s commit=%s renderer=gfx_cmd schema=7", "production-monolith",
             "direct-bound", "unknown");

    RuntimeConfig config{};
    config.width = 1280;
    config.height = 720;
    config.title = "Woldrun";
    config.replay_data = replay;
    config.replay_len = replay_len;
    if (replay != nullptr) {
        // The asset digest of the files this run will read, so a recording
        // made with other sprites or fonts is refused at load.
        config.identity = replay_packaged_identity(gfx_asset_root());
        config.state_descriptor = replay_state_descriptor();
        config.snapshot = snapshot_ops(&entries, nullptr);
    }

    if (!gfx_set_atlas_page_size(2048)) {
        log_info("Kavrin rejected graphics.sprite_atlas_page_size");
        free(replay);
        return HOST_FAILED;
    }

    int32_t status = mobile_runtime_init(&config, &entries);
    if (status != HOST_CONTINUE && mobile_runtime_last_code() == 0) {
        log_info("Kavrin mobile initialization stopped with status %d", status);
    }
    if (status == HOST_CONTINUE) status = run_frame_loop();

    const int32_t code = mobile_runtime_last_code();
    log_exit_report(&status, code, replay != nullptr);
    mobile_runtime_shutdown();
    free(replay);
    if (code != 0) return code;
    if (status == HOST_STOP) return 0;
    return status;
}
