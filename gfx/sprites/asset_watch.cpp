// The asset watch on Linux: inotify on the asset root and on every folder
// below it (folders that appear later are added as they appear), with an
// eventfd as the stop event. The thread only raises the change flag; the
// main thread takes it back once per frame, so changes coalesce and the
// sprite table is touched by the main thread alone.
#include "gfx/sprites/asset_watch.h"

#include <SDL3/SDL_atomic.h>
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_thread.h>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/sprite_rebake.h"
#include "gfx/sprites/sprite_table.h"
#include "host/base/log.h"

namespace {

constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr int32_t kWatchPathMax = 4096;

struct WatchedFolder {
    int wd;
    char* path;
};

// Everything the thread uses; owned by the thread once it runs, and left
// alone (never freed) when the thread had to be detached.
struct WatchContext {
    int notify_fd;
    int stop_fd;
    WatchedFolder* folders;
    int32_t folder_count;
    int32_t folder_capacity;
    SDL_Semaphore* finished;  // signalled as the thread's last act
};

SDL_AtomicInt g_changed;
WatchContext* g_context = nullptr;
SDL_Thread* g_thread = nullptr;
int32_t g_joined = 0;

bool remember_folder(WatchContext* c, int wd, const char* path) {
    for (int32_t i = 0; i < c->folder_count; ++i) {
        if (c->folders[i].wd == wd) return true;  // the same folder watched again
    }
    if (c->folder_count == c->folder_capacity) {
        const int32_t capacity = c->folder_capacity > 0 ? c->folder_capacity * 2 : 16;
        void* const grown = realloc(c->folders, static_cast<size_t>(capacity) * sizeof(WatchedFolder));
        if (grown == nullptr) return false;
        c->folders = static_cast<WatchedFolder*>(grown);
        c->folder_capacity = capacity;
    }
    const size_t n = strlen(path) + 1;
    char* const copy = static_cast<char*>(malloc(n));
    if (copy == nullptr) return false;
    memcpy(copy, path, n);
    c->folders[c->folder_count++] = WatchedFolder{wd, copy};
    return true;
}

const char* folder_path(const WatchContext* c, int wd) {
    for (int32_t i = 0; i < c->folder_count; ++i) {
        if (c->folders[i].wd == wd) return c->folders[i].path;
    }
    return nullptr;
}

// "parent/name" into out; false when it does not fit.
bool join_path(const char* parent, const char* name, char* out) {
    const int n = snprintf(out, kWatchPathMax, "%s/%s", parent, name);
    return n > 0 && n < kWatchPathMax;
}

// Watches `path` and every folder below it. Folders whose path does not fit
// are not watched. false only when the folder itself cannot be watched.
bool watch_tree(WatchContext* c, const char* path) {
    const int wd = inotify_add_watch(c->notify_fd, path, kWatchMask);
    if (wd < 0 || !remember_folder(c, wd, path)) return false;
    DIR* const dir = opendir(path);
    if (dir == nullptr) return true;
    char child[kWatchPathMax];
    for (const dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (!join_path(path, e->d_name, child)) continue;
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = lstat(child, &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) watch_tree(c, child);
    }
    closedir(dir);
    return true;
}

void free_context(WatchContext* c) {
    if (c == nullptr) return;
    if (c->notify_fd >= 0) close(c->notify_fd);
    if (c->stop_fd >= 0) close(c->stop_fd);
    for (int32_t i = 0; i < c->folder_count; ++i) free(c->folders[i].path);
    free(c->folders);
    if (c->finished != nullptr) SDL_DestroySemaphore(c->finished);
    free(c);
}

// Reads the pending notifications; new folders below the root are watched
// too. false when reading fails (the notification cannot be re-armed).
bool drain_notifications(WatchContext* c) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(c->notify_fd, buffer, sizeof buffer);
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        if (got == 0) return false;
        for (ssize_t at = 0; at < got;) {
            const inotify_event* const e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if ((e->mask & IN_ISDIR) == 0 || (e->mask & (IN_CREATE | IN_MOVED_TO)) == 0 || e->len == 0) continue;
            const char* const parent = folder_path(c, e->wd);
            char child[kWatchPathMax];
            if (parent != nullptr && join_path(parent, e->name, child)) watch_tree(c, child);
        }
    }
}

int SDLCALL watch_thread(void* data) {
    WatchContext* const c = static_cast<WatchContext*>(data);
    for (;;) {
        // The stop event comes first, so a stop wins over pending changes.
        pollfd fds[2] = {{c->stop_fd, POLLIN, 0}, {c->notify_fd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        if (fds[1].revents & POLLIN) {
            SDL_SetAtomicInt(&g_changed, 1);
            if (!drain_notifications(c)) break;
        }
    }
    SDL_SignalSemaphore(c->finished);
    return 0;
}

// The file's bytes are no longer the ones the record's bake read: another
// modification time (to the nanosecond), size or inode, as long as the
// file is not older than the bake (a copy of an older version put back is
// left alone). A rewrite within the second of the bake, or while it baked,
// is a change.
bool file_changed_since_bake(const SpriteRecord* r) {
    struct stat st;
    if (stat(r->path, &st) != 0 || st.st_mtim.tv_sec == 0) return false;
    const int64_t seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    const int64_t nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    if (seconds < r->source_time || (seconds == r->source_time && nanoseconds < r->source_nanoseconds)) return false;
    return seconds != r->source_time || nanoseconds != r->source_nanoseconds ||
           static_cast<uint64_t>(st.st_size) != r->source_bytes || static_cast<uint64_t>(st.st_ino) != r->source_inode;
}

}  // namespace

int32_t gfx_asset_watch_start() {
    if (g_thread != nullptr) return 1;
    gfx_init_asset_root();
    const char* const root = gfx_asset_root();
    if (root[0] == '\0') return 0;
    WatchContext* const c = static_cast<WatchContext*>(calloc(1, sizeof(WatchContext)));
    if (c == nullptr) return 0;
    c->notify_fd = -1;
    c->stop_fd = eventfd(0, EFD_CLOEXEC);
    if (c->stop_fd >= 0) c->notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (c->notify_fd >= 0) c->finished = SDL_CreateSemaphore(0);
    if (c->finished == nullptr || !watch_tree(c, root)) {
        free_context(c);
        return 0;
    }
    SDL_SetAtomicInt(&g_changed, 0);
    g_thread = SDL_CreateThread(watch_thread, "kavrin-watch", c);
    if (g_thread == nullptr) {
        free_context(c);
        return 0;
    }
    g_context = c;
    return 1;
}

void gfx_asset_watch_stop() {
    WatchContext* const c = g_context;
    if (c == nullptr) return;
    const uint64_t one = 1;
    const ssize_t wrote = write(c->stop_fd, &one, sizeof one);
    (void)wrote;  // a failed signal shows as the timed-out wait below
    if (SDL_WaitSemaphoreTimeout(c->finished, GFX_WATCH_STOP_TIMEOUT_MS)) {
        SDL_WaitThread(g_thread, nullptr);
        free_context(c);
        g_joined = 1;
    } else {
        // Still running: its handles and context stay open for it.
        SDL_DetachThread(g_thread);
        g_joined = 0;
    }
    g_thread = nullptr;
    g_context = nullptr;
}

int32_t gfx_asset_watch_running() { return g_thread != nullptr ? 1 : 0; }
int32_t gfx_asset_watch_joined() { return g_joined; }

namespace {

// Re-bakes started by earlier polls, taken once their decodes are over;
// the old image is drawn until then.
int32_t g_pending = 0;

void finish_ready_rebakes() {
    int32_t pending = 0;
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (!r->in_use || !r->watch_pending) continue;
        if (!gfx_rebake_changed_ready(r)) {
            pending += 1;
            continue;
        }
        if (gfx_rebake_finish_changed(r) == GFX_REBAKE_FAILED) log_info("gfx_watch: reload failed for %s", r->path);
    }
    g_pending = pending;
}

}  // namespace

void gfx_watch() {
    if (g_pending > 0) finish_ready_rebakes();
    if (SDL_SetAtomicInt(&g_changed, 0) == 0) return;
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        // A dirty record is baked again when next drawn, where a failure
        // is remembered with the file it failed on; baking it here as well
        // would refuse a changed file twice.
        if (!r->in_use || r->path == nullptr || r->dirty || r->watch_pending) continue;
        if (!file_changed_since_bake(r)) continue;
        // A refused file stays newer than the last good bake until it is
        // fixed; it is read again only once it changes, not at every
        // change elsewhere under the root.
        if (gfx_rebake_start_changed(r) == GFX_REBAKE_STARTED) g_pending += 1;
    }
}
