// The game's side of the sprite decoder: starting it, limiting it, watching
// it and checking what it answers. Nothing the decoder sends is trusted:
// the pixel buffer is a memfd the game sized and sealed before the decoder
// saw it, the answer is a record of fixed size read into a buffer of its
// own, its sizes and kind are held to what was asked, and its texts are
// printed only as printable ASCII within their fields.
#include "gfx/sprites/sprite_decoder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_file.h"
#include "gfx/decoder/decoder_protocol.h"
#include "gfx/decoder/sanitized_build.h"
#include "gfx/device/gfx_state.h"
#include "gfx/admission/env_integer.h"
#include "host/base/log.h"

extern char** environ;

namespace {

// CPU time: twice what the dearest document the SVG check admits costs
// librsvg at the largest raster the game bakes on one core (1.14 s), with
// the decoder's own start; under the sanitizers the checks cost several
// times more (every hostile fixture the checks refuse takes under 0.3 s
// there, a document at the check's limits of distinct attribute values
// 17 s). The wall clock allows for a machine loaded several times over.
constexpr int32_t kCpuSeconds = kSanitized ? 8 : 3;
constexpr int32_t kWallMs = kSanitized ? 30000 : 12000;
// Resident size: the PNG decode's own peak bound (300 MB) and the largest
// raster with its copy, with room; the sanitizers' shadow and quarantine
// take more.
constexpr uint64_t kResidentBytes = kSanitized ? 2ull << 30 : 768ull << 20;
// Address space: the resident bound and what librsvg's threads, the
// libraries and glib reserve without touching.
constexpr uint64_t kAddressBytes = kSanitized ? 0 : 4ull << 30;
// The folder at one density: several times what every packaged sprite
// takes at the largest window, so that files that are each refused only
// near their limit cannot together hold the game for long.
// KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS sets another.
constexpr int64_t kBudgetMs = kSanitized ? 600000 : 60000;
// How often a running decoder's resident size is looked at.
constexpr int kWatchIntervalMs = 4;

constexpr const char* kDecoderName = "woldrun_sprite_decoder";
constexpr const char* kRefusedLine = "Kavrin resource preparation: kind=sprite event=refused status=decoder-refused ";

struct DecoderState {
    int64_t budget_ms;    // 0 until read
    int32_t path_read;
    char path[4096];
    int32_t unavailable;  // 1: it could not be started; said once
    int64_t budget_num;   // the sprite raster ratio the budget belongs to
    int64_t budget_den;
    int64_t spent_ms;
};

DecoderState g_decoder;

const char* decoder_path() {
    if (g_decoder.path_read) return g_decoder.path;
    g_decoder.path_read = 1;
    const char* const named = getenv("KAVRIN_GFX_SPRITE_DECODER");
    if (named != nullptr && named[0] != '\0') {
        snprintf(g_decoder.path, sizeof g_decoder.path, "%s", named);
        return g_decoder.path;
    }
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        snprintf(g_decoder.path, sizeof g_decoder.path, "%s", kDecoderName);
        return g_decoder.path;
    }
    exe[n] = '\0';
    char* const slash = strrchr(exe, '/');
    if (slash != nullptr) *slash = '\0';
    const char* const folder = slash != nullptr ? exe : ".";
    if (strlen(folder) + 1 + strlen(kDecoderName) >= sizeof g_decoder.path) {
        snprintf(g_decoder.path, sizeof g_decoder.path, "%s", kDecoderName);
        return g_decoder.path;
    }
    memcpy(g_decoder.path, folder, strlen(folder));
    g_decoder.path[strlen(folder)] = '/';
    memcpy(g_decoder.path + strlen(folder) + 1, kDecoderName, strlen(kDecoderName) + 1);
    return g_decoder.path;
}

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}


// The file for reading, refused at once when it is no regular file.
int open_sprite_file(const char* path, SpriteFileIdentity* identity) {
    struct stat st;
    const int fd = gfx_open_asset_file(path, &st);
    if (fd < 0) return -1;
    identity->seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    identity->nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    identity->bytes = static_cast<uint64_t>(st.st_size);
    identity->inode = static_cast<uint64_t>(st.st_ino);
    return fd;
}

// A memfd of exactly `bytes`, sealed so that the decoder can neither shrink
// it under the game's mapping nor grow it.
int pixel_buffer(uint64_t bytes) {
    const int fd = static_cast<int>(syscall(SYS_memfd_create, "woldrun-sprite", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The decoder's resident size, 0 once it has none to read.
uint64_t resident_bytes(pid_t pid) {
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool set_limits(pid_t pid) {
    const rlimit cpu{static_cast<rlim_t>(kCpuSeconds), static_cast<rlim_t>(kCpuSeconds + 1)};
    const rlimit none{0, 0};
    bool ok = prlimit(pid, RLIMIT_CPU, &cpu, nullptr) == 0 && prlimit(pid, RLIMIT_CORE, &none, nullptr) == 0;
    if (kAddressBytes > 0) {
        const rlimit as{static_cast<rlim_t>(kAddressBytes), static_cast<rlim_t>(kAddressBytes)};
        ok = ok && prlimit(pid, RLIMIT_AS, &as, nullptr) == 0;
    }
    return ok;
}

// A decoder started and waiting for its request: what it costs to start
// (loading librsvg, cairo, SDL and their libraries) is paid while the game
// does something else.
struct ReadyDecoder {
    pid_t pid;
    int request_fd;  // the game's ends of its two sockets
    int answer_fd;
};

// Starts a decoder with its two sockets; pid -1 and *error when it could
// not be.
ReadyDecoder start_decoder(int* error) {
    ReadyDecoder d{-1, -1, -1};
    int request[2] = {-1, -1};
    int answer[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, answer) != 0) {
        *error = errno;
        const int opened[] = {request[0], request[1], answer[0], answer[1]};
        for (const int fd : opened) {
            if (fd >= 0) close(fd);
        }
        return d;
    }
    // The decoder's ends moved above its own numbers first, so that no
    // dup2 below lands on a descriptor still to be moved.
    const int request_child = fcntl(request[1], F_DUPFD_CLOEXEC, kDecoderPixelsFd + 1);
    const int answer_child = fcntl(answer[1], F_DUPFD_CLOEXEC, kDecoderPixelsFd + 1);
    close(request[1]);
    close(answer[1]);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, request_child, kDecoderRequestFd);
    posix_spawn_file_actions_adddup2(&actions, answer_child, kDecoderAnswerFd);
    // Nothing else of the game's reaches it.
    posix_spawn_file_actions_addclosefrom_np(&actions, kDecoderAnswerFd + 2);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A group of its own: the terminal's signals are the game's to act on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* const argv[] = {const_cast<char*>(kDecoderName), nullptr};
    pid_t pid = -1;
    *error = request_child < 0 || answer_child < 0
                 ? EMFILE
                 : posix_spawn(&pid, decoder_path(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (request_child >= 0) close(request_child);
    if (answer_child >= 0) close(answer_child);
    if (*error != 0) {
        close(request[0]);
        close(answer[0]);
        return d;
    }
    fcntl(answer[0], F_SETFL, O_NONBLOCK);
    return ReadyDecoder{pid, request[0], answer[0]};
}

void end_decoder(ReadyDecoder* d) {
    if (d->pid > 0) {
        kill(d->pid, SIGKILL);
        while (waitpid(d->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (d->request_fd >= 0) close(d->request_fd);
    if (d->answer_fd >= 0) close(d->answer_fd);
    *d = ReadyDecoder{-1, -1, -1};
}

// The decoders started ahead. They are started only on the main thread:
// a decoder ends with the thread that started it, and the decode threads
// end with their decodes.
constexpr int32_t kReadyDecoders = 2;
pthread_mutex_t g_ready_lock = PTHREAD_MUTEX_INITIALIZER;
ReadyDecoder g_ready[kReadyDecoders];
int32_t g_ready_count = 0;

// A decoder for one file: one started ahead when there is one, else one
// started now.
ReadyDecoder take_decoder(int* error) {
    pthread_mutex_lock(&g_ready_lock);
    const bool ready = g_ready_count > 0;
    const ReadyDecoder d = ready ? g_ready[--g_ready_count] : ReadyDecoder{-1, -1, -1};
    pthread_mutex_unlock(&g_ready_lock);
    *error = 0;
    return ready ? d : start_decoder(error);
}

// Main thread: starts decoders ahead until kReadyDecoders wait.
void start_ready_decoders() {
    for (;;) {
        pthread_mutex_lock(&g_ready_lock);
        const bool full = g_ready_count >= kReadyDecoders;
        pthread_mutex_unlock(&g_ready_lock);
        if (full || g_decoder.unavailable) return;
        int error = 0;
        const ReadyDecoder d = start_decoder(&error);
        if (d.pid < 0) return;  // the decode that needs one says why
        pthread_mutex_lock(&g_ready_lock);
        if (g_ready_count < kReadyDecoders) {
            g_ready[g_ready_count++] = d;
            pthread_mutex_unlock(&g_ready_lock);
            continue;
        }
        pthread_mutex_unlock(&g_ready_lock);
        ReadyDecoder spare = d;
        end_decoder(&spare);
        return;
    }
}

void end_ready_decoders() {
    pthread_mutex_lock(&g_ready_lock);
    for (int32_t i = 0; i < g_ready_count; ++i) end_decoder(&g_ready[i]);
    g_ready_count = 0;
    pthread_mutex_unlock(&g_ready_lock);
}

// The request with the file's descriptor and the pixel buffer's beside it,
// written with MSG_NOSIGNAL so that a decoder gone already cannot end the
// game with SIGPIPE. false when it could not be sent whole.
bool send_request(int fd, const DecoderRequest& ask, int file_fd, int pixels_fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kDecoderRequestFds)];
    memset(control, 0, sizeof control);
    iovec io{const_cast<DecoderRequest*>(&ask), sizeof ask};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* const c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * kDecoderRequestFds);
    const int fds[kDecoderRequestFds] = {file_fd, pixels_fd};
    memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t n = -1;
    do {
        n = sendmsg(fd, &m, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof ask);
}

// How a decode ended, as the game saw it.
struct DecoderRun {
    const char* word;       // null: it exited 0 and what it wrote is in the answer
    int32_t status;         // wait status
    int64_t cpu_ms;
    int64_t wall_ms;
    uint64_t peak_bytes;    // the largest resident size seen
    size_t answer_bytes;    // bytes of the answer read (one past the record when it sent more)
};

int64_t cpu_ms_of(const rusage& u) {
    return static_cast<int64_t>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// The answer as read: the record and one byte more, so that a longer one
// shows.
struct AnswerBuffer {
    char bytes[sizeof(DecoderAnswer) + 1];
};

// Reads what is there (all of it, to the end, when `to_end`); bytes past the
// buffer are read and dropped, so that the decoder never waits on a full
// socket. false once the decoder's end is closed.
bool read_answer(int fd, AnswerBuffer* got, size_t* count, bool to_end) {
    char extra[4096];
    // A decoder that writes without end is still looked at between reads:
    // at most this many per look while it runs.
    for (int32_t reads = 0; to_end || reads < 256; ++reads) {
        const bool room = *count < sizeof got->bytes;
        const ssize_t n = room ? read(fd, got->bytes + *count, sizeof got->bytes - *count) : read(fd, extra, sizeof extra);
        if (n > 0) {
            if (room) *count += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Once the decoder has ended, what is there is all that is read.
        return n < 0 && errno == EAGAIN && !to_end;
    }
    return true;
}

// Reads the answer while watching the decoder, until it has ended; kills it
// past a limit. The answer is read into `answer`, at most one byte more
// than the record (so that a longer one shows); what comes after is read
// and dropped, so that the decoder never waits on a full pipe.
// Where a decode thread shows the game which process its decoder is, so
// that a decode no longer wanted can be ended at once: a pidfd names the
// one process, even once it has been reaped.
struct DecoderHandle {
    pthread_mutex_t lock;
    int pidfd;      // -1 when there is none to signal
    int32_t ended;  // 1: asked to end
};

void handle_publish(DecoderHandle* h, int pidfd) {
    pthread_mutex_lock(&h->lock);
    h->pidfd = pidfd;
    const bool end = h->ended != 0;
    pthread_mutex_unlock(&h->lock);
    if (end && pidfd >= 0) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

void handle_end(DecoderHandle* h) {
    pthread_mutex_lock(&h->lock);
    h->ended = 1;
    if (h->pidfd >= 0) syscall(SYS_pidfd_send_signal, h->pidfd, SIGKILL, nullptr, 0);
    pthread_mutex_unlock(&h->lock);
}

DecoderRun watch_decoder(pid_t pid, int answer_fd, DecoderAnswer* answer, DecoderHandle* handle) {
    DecoderRun run{};
    const int64_t began = now_ms();
    AnswerBuffer got{};
    bool open = true;
    const char* killed_for = nullptr;
    int status = 0;
    rusage usage{};
    // Its end wakes the watch at once where the kernel gives a descriptor
    // for it; otherwise the next look finds it.
    const int ended_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    handle_publish(handle, ended_fd);
    for (;;) {
        pollfd p[2] = {{ended_fd, POLLIN, 0}, {open ? answer_fd : -1, POLLIN, 0}};
        poll(p, 2, kWatchIntervalMs);
        if (open) open = read_answer(answer_fd, &got, &run.answer_bytes, false);
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid) break;
        const uint64_t resident = resident_bytes(pid);
        if (resident > run.peak_bytes) run.peak_bytes = resident;
        if (resident > kResidentBytes) killed_for = "decoder-memory";
        else if (now_ms() - began > kWallMs) killed_for = "decoder-timeout";
        if (killed_for != nullptr) {
            kill(pid, SIGKILL);
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            break;
        }
    }
    handle_publish(handle, -1);
    if (ended_fd >= 0) close(ended_fd);
    // What it wrote before it ended.
    if (open) read_answer(answer_fd, &got, &run.answer_bytes, true);
    if (run.answer_bytes >= sizeof *answer) memcpy(answer, got.bytes, sizeof *answer);
    run.status = status;
    run.cpu_ms = cpu_ms_of(usage);
    run.wall_ms = now_ms() - began;
    if (killed_for != nullptr) {
        run.word = killed_for;
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // Past the soft CPU limit the kernel sends SIGXCPU, past the hard
        // one SIGKILL.
        if (sig == SIGXCPU || (sig == SIGKILL && run.cpu_ms >= static_cast<int64_t>(kCpuSeconds) * 1000)) {
            run.word = "decoder-time";
        } else if (sig == SIGSYS) {
            run.word = "decoder-syscall";
        } else {
            run.word = "decoder-crashed";
        }
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.word = "decoder-crashed";
    }
    return run;
}

struct Detail {
    char text[192];
};

// How the decoder ended and what it spent, and the limit that ended it.
Detail run_detail(const DecoderRun& run, const char* word) {
    Detail d{};
    const int ended = WIFSIGNALED(run.status) ? WTERMSIG(run.status)
                      : WIFEXITED(run.status) ? WEXITSTATUS(run.status)
                                              : -1;
    int n = snprintf(d.text, sizeof d.text, " %s=%d cpu_ms=%lld wall_ms=%lld peak_kb=%llu",
                     WIFSIGNALED(run.status) ? "signal" : "exit", ended, static_cast<long long>(run.cpu_ms),
                     static_cast<long long>(run.wall_ms), static_cast<unsigned long long>(run.peak_bytes / 1024));
    if (n < 0 || n >= static_cast<int>(sizeof d.text)) return d;
    if (strcmp(word, "decoder-time") == 0) {
        snprintf(d.text + n, sizeof d.text - n, " limit_ms=%lld", static_cast<long long>(kCpuSeconds) * 1000);
    } else if (strcmp(word, "decoder-timeout") == 0) {
        snprintf(d.text + n, sizeof d.text - n, " limit_ms=%d", kWallMs);
    } else if (strcmp(word, "decoder-memory") == 0) {
        snprintf(d.text + n, sizeof d.text - n, " limit_kb=%llu",
                 static_cast<unsigned long long>(kResidentBytes / 1024));
    }
    return d;
}

bool text_sound(const char* text) {
    for (int32_t i = 0; i < kDecoderTextBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0) return true;
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return false;  // no NUL inside its field
}

// The decoder's pixels, copied out of the shared buffer into one of the
// game's own.
uint8_t* take_pixels(int pixels_fd, int32_t width, int32_t height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    void* const mapped = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, pixels_fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    uint8_t* const pixels = static_cast<uint8_t*>(malloc(bytes));
    if (pixels != nullptr) memcpy(pixels, mapped, bytes);
    munmap(mapped, bytes);
    return pixels;
}

int64_t budget_ms() {
    if (g_decoder.budget_ms == 0) {
        g_decoder.budget_ms = gfx_env_integer("KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS", kBudgetMs, 1, INT32_MAX);
    }
    return g_decoder.budget_ms;
}

// The budget of the current sprite density.
int64_t* budget_spent() {
    const GfxRatio r = gfx_state()->sprite_raster_ratio;
    if (r.num != g_decoder.budget_num || r.den != g_decoder.budget_den) {
        g_decoder.budget_num = r.num;
        g_decoder.budget_den = r.den;
        g_decoder.spent_ms = 0;
    }
    return &g_decoder.spent_ms;
}

}  // namespace

SpriteDecoderLimits gfx_sprite_decoder_limits() {
    return SpriteDecoderLimits{kCpuSeconds, kWallMs, kResidentBytes, kAddressBytes, budget_ms()};
}

int64_t gfx_sprite_decoder_spent_ms() { return *budget_spent(); }

void gfx_sprite_decoder_forget() {
    end_ready_decoders();
    g_decoder = DecoderState{};
}

namespace {

// The lines a decode writes, kept until the bake takes its result on the
// main thread, so that they come out in the order the sprites are baked
// whatever order their decoders end in.
constexpr int32_t kJobLines = 3;
constexpr int32_t kJobLineBytes = 1024;

struct JobLine {
    int32_t to_stderr;  // 1: standard error; 0: the log
    char text[kJobLineBytes];
};

}  // namespace

struct SpriteDecodeJob {
    char* path;  // owned copy
    int32_t width;
    int32_t height;
    int32_t svg_name;
    SpriteDecodeLimits limits;
    SpriteFileIdentity identity;
    int file_fd;    // -1 once handed on
    int pixels_fd;
    int32_t threaded;
    pthread_t thread;
    // Written by the decode, read once it is over.
    int32_t spawn_error;  // errno of a start that failed; the decoder is then unavailable
    int64_t spent_ms;
    uint8_t* pixels;
    SpriteSource source;
    int32_t line_count;
    JobLine lines[kJobLines];
    int32_t finished;  // set (atomically) once everything above is written
    DecoderHandle handle;
};

namespace {

void job_line(SpriteDecodeJob* job, int32_t to_stderr, const char* format, ...) __attribute__((format(printf, 3, 4)));

void job_line(SpriteDecodeJob* job, int32_t to_stderr, const char* format, ...) {
    if (job->line_count >= kJobLines) return;
    JobLine* const line = &job->lines[job->line_count++];
    line->to_stderr = to_stderr;
    va_list args;
    va_start(args, format);
    vsnprintf(line->text, sizeof line->text, format, args);
    va_end(args);
}

void job_refuse(SpriteDecodeJob* job, const char* word, const char* detail) {
    job_line(job, 0, "%spath=%s reason=%s%s", kRefusedLine, job->path, word, detail != nullptr ? detail : "");
}

void job_unreadable(SpriteDecodeJob* job, bool too_large) {
    if (job->svg_name) {
        job_line(job, 1, "bake_svg_to_rgba_sized: failed to parse %s", job->path);
    } else {
        job_line(job, 1, "bake_raster_to_rgba_sized: IMG_Load failed for %s: %s", job->path,
                 too_large ? "the file is larger than the sprite file limit" : "not a readable regular file");
    }
}

void job_oom(SpriteDecodeJob* job) {
    job_line(job, 1, "bake_raster_to_rgba_sized: OOM allocating %d x %d buffer for %s", job->width, job->height,
             job->path);
}

// Decoders running at once: up to the cores, and never more than a few,
// since each may hold its limit's memory.
constexpr int32_t kMostAtOnce = 6;
pthread_once_t g_slots_once = PTHREAD_ONCE_INIT;
sem_t g_slots;

void make_slots() {
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    cores = cores < 1 ? 1 : (cores > kMostAtOnce ? kMostAtOnce : cores);
    sem_init(&g_slots, 0, static_cast<unsigned>(cores));
}

// Starts the decoder on the job's file and buffer, watches it and checks its
// answer; any thread. Takes the job's file descriptor.
void run_job(SpriteDecodeJob* job) {
    const int file_fd = job->file_fd;
    job->file_fd = -1;
    while (sem_wait(&g_slots) != 0 && errno == EINTR) {
    }
    // A job ended while it waited for its slot starts no decoder.
    pthread_mutex_lock(&job->handle.lock);
    const bool ended = job->handle.ended != 0;
    pthread_mutex_unlock(&job->handle.lock);
    if (ended) {
        sem_post(&g_slots);
        close(file_fd);
        return;
    }
    int error = 0;
    ReadyDecoder decoder = take_decoder(&error);
    if (decoder.pid < 0) {
        sem_post(&g_slots);
        close(file_fd);
        job->spawn_error = error != 0 ? error : EINVAL;
        return;
    }
    const pid_t pid = decoder.pid;
    DecoderRun run{};
    DecoderAnswer reply{};
    if (!set_limits(pid)) {
        close(file_fd);
        end_decoder(&decoder);
        run.word = "decoder-limits";
    } else {
        DecoderRequest ask{};
        ask.magic = kDecoderRequestMagic;
        ask.version = kDecoderProtocolVersion;
        ask.width = job->width;
        ask.height = job->height;
        ask.svg_name = job->svg_name ? 1 : 0;
        ask.file_bytes = job->identity.bytes;
        ask.max_dimension = job->limits.dimension;
        ask.max_pixels = job->limits.pixels;
        // A decoder that does not read its request, or has ended before it
        // could, is the watch's to end or to name.
        send_request(decoder.request_fd, ask, file_fd, job->pixels_fd);
        close(file_fd);
        run = watch_decoder(pid, decoder.answer_fd, &reply, &job->handle);
        close(decoder.request_fd);
        close(decoder.answer_fd);
    }
    sem_post(&g_slots);
    job->spent_ms = run.word != nullptr && strcmp(run.word, "decoder-timeout") == 0 ? run.wall_ms : run.cpu_ms;
    const char* const fault = run.word != nullptr ? run.word
                                                  : gfx_decoder_answer_fault(reply, run.answer_bytes, job->width,
                                                                             job->height, job->svg_name);
    if (fault != nullptr) {
        job_refuse(job, fault, run_detail(run, fault).text);
        return;
    }
    if (reply.outcome != DECODER_PIXELS) {
        const char* const named = reply.names_path ? job->path : "";
        job_line(job, reply.outcome == DECODER_REFUSED ? 0 : 1, "%s%s%s", reply.before, named, reply.after);
        return;
    }
    job->pixels = take_pixels(job->pixels_fd, job->width, job->height);
    if (job->pixels == nullptr) {
        job_oom(job);
        return;
    }
    if (reply.kind == DECODER_KIND_PNG) {
        job->source.width = reply.source_width;
        job->source.height = reply.source_height;
        job->source.enlarged = reply.enlarged;
        job->source.decoded_bytes = reply.decoded_bytes;
    }
}

void* job_thread(void* data) {
    SpriteDecodeJob* const job = static_cast<SpriteDecodeJob*>(data);
    run_job(job);
    __atomic_store_n(&job->finished, 1, __ATOMIC_RELEASE);
    return nullptr;
}

void free_job(SpriteDecodeJob* job) {
    pthread_mutex_destroy(&job->handle.lock);
    if (job->file_fd >= 0) close(job->file_fd);
    if (job->pixels_fd >= 0) close(job->pixels_fd);
    free(job->pixels);
    free(job->path);
    free(job);
}

// Waits for the job's decode to be over.
void join_job(SpriteDecodeJob* job) {
    if (!job->threaded) return;
    pthread_join(job->thread, nullptr);
    job->threaded = 0;
}

// Everything a decode needs before its decoder starts, on the main thread:
// the file opened and looked at, the budget and the decoder's state.
// false when the job is over already (its lines written into it).
bool prepare_job(SpriteDecodeJob* job) {
    job->file_fd = open_sprite_file(job->path, &job->identity);
    if (job->file_fd < 0) {
        job_unreadable(job, false);
        return false;
    }
    if (job->identity.bytes > static_cast<uint64_t>(job->limits.file_bytes)) {
        job_unreadable(job, true);
        return false;
    }
    const int64_t spent = *budget_spent();
    if (spent >= budget_ms()) {
        char detail[64];
        snprintf(detail, sizeof detail, " spent_ms=%lld budget_ms=%lld", static_cast<long long>(spent),
                 static_cast<long long>(budget_ms()));
        job_refuse(job, "decoder-budget", detail);
        return false;
    }
    if (g_decoder.unavailable) return false;
    job->pixels_fd = pixel_buffer(static_cast<uint64_t>(job->width) * static_cast<uint64_t>(job->height) * 4u);
    if (job->pixels_fd < 0) {
        job_oom(job);
        return false;
    }
    decoder_path();
    pthread_once(&g_slots_once, make_slots);
    return true;
}

SpriteDecodeJob* new_job(const char* path, int32_t width, int32_t height, int32_t svg_name,
                         const SpriteDecodeLimits& limits) {
    if (path == nullptr || width < 1 || height < 1) return nullptr;
    SpriteDecodeJob* const job = static_cast<SpriteDecodeJob*>(calloc(1, sizeof(SpriteDecodeJob)));
    if (job == nullptr) return nullptr;
    const size_t n = strlen(path) + 1;
    job->path = static_cast<char*>(malloc(n));
    if (job->path == nullptr) {
        free(job);
        return nullptr;
    }
    memcpy(job->path, path, n);
    job->width = width;
    job->height = height;
    job->svg_name = svg_name ? 1 : 0;
    job->limits = limits;
    job->file_fd = -1;
    job->pixels_fd = -1;
    pthread_mutex_init(&job->handle.lock, nullptr);
    job->handle.pidfd = -1;
    return job;
}

}  // namespace

SpriteDecodeJob* gfx_decode_sprite_begin(const char* path, int32_t width, int32_t height, int32_t svg_name,
                                         const SpriteDecodeLimits& limits) {
    SpriteDecodeJob* const job = new_job(path, width, height, svg_name, limits);
    if (job == nullptr || !prepare_job(job)) return job;
    start_ready_decoders();
    if (pthread_create(&job->thread, nullptr, job_thread, job) == 0) {
        job->threaded = 1;
    } else {
        run_job(job);
    }
    return job;
}

int32_t gfx_decode_sprite_asks(const SpriteDecodeJob* job, const char* path, int32_t width, int32_t height,
                               int32_t svg_name) {
    return job != nullptr && path != nullptr && job->width == width && job->height == height &&
                   job->svg_name == (svg_name ? 1 : 0) && strcmp(job->path, path) == 0
               ? 1
               : 0;
}

int32_t gfx_decode_sprite_done(const SpriteDecodeJob* job) {
    return job == nullptr || !job->threaded || __atomic_load_n(&job->finished, __ATOMIC_ACQUIRE) ? 1 : 0;
}

int32_t gfx_decode_sprite_current(const SpriteDecodeJob* job) {
    if (job == nullptr) return 0;
    struct stat st;
    if (stat(job->path, &st) != 0) return job->identity.inode == 0 ? 1 : 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) == job->identity.seconds &&
                   static_cast<int64_t>(st.st_mtim.tv_nsec) == job->identity.nanoseconds &&
                   static_cast<uint64_t>(st.st_size) == job->identity.bytes &&
                   static_cast<uint64_t>(st.st_ino) == job->identity.inode
               ? 1
               : 0;
}

uint8_t* gfx_decode_sprite_end(SpriteDecodeJob* job, SpriteSource* source, SpriteFileIdentity* identity) {
    *source = SpriteSource{};
    *identity = SpriteFileIdentity{};
    if (job == nullptr) return nullptr;
    join_job(job);
    *budget_spent() += job->spent_ms;
    if (job->spawn_error != 0 && !g_decoder.unavailable) {
        g_decoder.unavailable = 1;
        log_info("Kavrin sprite decoder unavailable: path=%s error=%s; every sprite is drawn as its fallback",
                 decoder_path(), strerror(job->spawn_error));
    }
    for (int32_t i = 0; i < job->line_count; ++i) {
        if (job->lines[i].to_stderr) {
            fprintf(stderr, "%s\n", job->lines[i].text);
        } else {
            log_info("%s", job->lines[i].text);
        }
    }
    uint8_t* const pixels = job->pixels;
    job->pixels = nullptr;
    *source = job->source;
    *identity = job->identity;
    free_job(job);
    return pixels;
}

void gfx_decode_sprite_end_soon(SpriteDecodeJob* job) {
    if (job != nullptr) handle_end(&job->handle);
}

void gfx_decode_sprite_discard(SpriteDecodeJob* job) {
    if (job == nullptr) return;
    // Its decoder is ended rather than waited for.
    handle_end(&job->handle);
    join_job(job);
    *budget_spent() += job->spent_ms;
    free_job(job);
}

uint8_t* gfx_decode_sprite(const char* path, int32_t width, int32_t height, int32_t svg_name,
                           const SpriteDecodeLimits& limits, SpriteSource* source, SpriteFileIdentity* identity) {
    SpriteDecodeJob* const job = new_job(path, width, height, svg_name, limits);
    if (job != nullptr && prepare_job(job)) {
        start_ready_decoders();
        run_job(job);
        // The next sprite's decoder loads while this one is committed and
        // the game goes on.
        start_ready_decoders();
    }
    return gfx_decode_sprite_end(job, source, identity);
}

const char* gfx_decoder_answer_fault(const DecoderAnswer& a, size_t got, int32_t width, int32_t height,
                                     int32_t svg_name) {
    if (got < sizeof a) return "decoder-answer-short";
    if (got > sizeof a) return "decoder-answer-long";
    if (a.magic != kDecoderAnswerMagic || a.version != kDecoderProtocolVersion) return "decoder-answer-wrong";
    if (a.outcome != DECODER_PIXELS && a.outcome != DECODER_REFUSED && a.outcome != DECODER_FAILED) {
        return "decoder-answer-wrong";
    }
    if (!text_sound(a.before) || !text_sound(a.after) || (a.names_path != 0 && a.names_path != 1)) {
        return "decoder-answer-wrong";
    }
    if (a.outcome != DECODER_PIXELS) return nullptr;
    const uint64_t asked = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (a.width != width || a.height != height) return "decoder-answer-wrong";
    if (a.pixel_bytes < asked) return "decoder-answer-short";
    if (a.pixel_bytes > asked) return "decoder-answer-long";
    if (a.kind == DECODER_KIND_SVG) {
        const bool empty = a.source_width == 0 && a.source_height == 0 && a.enlarged == 0 && a.decoded_bytes == 0;
        return empty ? nullptr : "decoder-answer-wrong";
    }
    if (a.kind != DECODER_KIND_PNG || svg_name) return "decoder-answer-wrong";
    if (a.source_width < 1 || a.source_height < 1 ||
        a.decoded_bytes != static_cast<uint64_t>(a.source_width) * static_cast<uint64_t>(a.source_height) * 4u) {
        return "decoder-answer-wrong";
    }
    const float sx = static_cast<float>(width) / static_cast<float>(a.source_width);
    const float sy = static_cast<float>(height) / static_cast<float>(a.source_height);
    const int32_t enlarged = (sx < sy ? sx : sy) > 1.0f ? 1 : 0;
    return a.enlarged == enlarged ? nullptr : "decoder-answer-wrong";
}
