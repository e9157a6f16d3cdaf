#include "host/base/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A name the target's file system holds whenever it holds the target's:
// a longer name would only turn a write that could succeed into a failure.
constexpr size_t kNameMax = 255;

std::atomic<uint32_t> g_counter{0};

// The process id in a temporary's name after "<name>.": "<pid>-<n>.tmp";
// 0 for the fixed name "tmp"; -1 for anything else.
long owner_of(const char* rest) {
    if (strcmp(rest, "tmp") == 0) return 0;
    char* end = nullptr;
    const long pid = strtol(rest, &end, 10);
    if (end == rest || pid <= 0 || *end != '-' || rest[0] < '0' || rest[0] > '9') return -1;
    const char* counter = end + 1;
    if (*counter < '0' || *counter > '9') return -1;
    strtoul(counter, &end, 10);
    return strcmp(end, ".tmp") == 0 ? pid : -1;
}

bool process_is_gone(long pid) { return pid == 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH); }

}  // namespace

int temp_file_create(const char* target, char* temp_path, size_t capacity) {
    if (target == nullptr || target[0] == '\0' || temp_path == nullptr || capacity == 0) return -1;
    const char* const slash = strrchr(target, '/');
    const size_t folder_length = slash != nullptr ? static_cast<size_t>(slash - target) + 1 : 0;
    const char* const name = target + folder_length;
    const size_t name_length = strlen(name);
    if (name_length == 0) return -1;
    // A few attempts cover names left by a crashed process that had the
    // same id; each attempt takes a new counter value.
    for (int32_t attempt = 0; attempt < 16; ++attempt) {
        char suffix[40];
        const int s = snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()),
                               g_counter.fetch_add(1));
        if (s <= 0 || static_cast<size_t>(s) >= sizeof suffix) return -1;
        const size_t suffix_length = static_cast<size_t>(s);
        // The target's name is cut where the suffix would push the whole
        // past the file system's limit on one name.
        const size_t kept = name_length + suffix_length <= kNameMax ? name_length : kNameMax - suffix_length;
        const int n = snprintf(temp_path, capacity, "%.*s%.*s%s", static_cast<int>(folder_length), target,
                               static_cast<int>(kept), name, suffix);
        if (n < 0 || static_cast<size_t>(n) >= capacity) return -1;
        const int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void temp_file_remove_stale(const char* target) {
    if (target == nullptr) return;
    const char* const slash = strrchr(target, '/');
    if (slash == nullptr) return;
    const size_t folder_length = static_cast<size_t>(slash - target) + 1;
    const char* const name = slash + 1;
    const size_t name_length = strlen(name);
    char folder[kTempFilePathMax];
    if (name_length == 0 || folder_length >= sizeof folder) return;
    memcpy(folder, target, folder_length);
    folder[folder_length] = '\0';
    DIR* const dir = opendir(folder);
    if (dir == nullptr) return;
    char path[kTempFilePathMax];
    for (const dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
        if (strncmp(e->d_name, name, name_length) != 0 || e->d_name[name_length] != '.') continue;
        const long owner = owner_of(e->d_name + name_length + 1);
        if (owner < 0 || owner == static_cast<long>(getpid()) || !process_is_gone(owner)) continue;
        const int n = snprintf(path, sizeof path, "%s%s", folder, e->d_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) continue;
        struct stat st;
        if (lstat(path, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path);
    }
    closedir(dir);
}
