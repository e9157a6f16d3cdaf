#include "host/prefs.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/base/temp_file.h"

namespace {

constexpr const char* kPrefOrganisation = "KavrinLang";
constexpr const char* kTextExtension = "ascii";
constexpr const char* kIntExtension = "i32";
// The first line of an integer file, newline included.
constexpr int32_t kIntLineMax = 63;

PrefWriteStepHook g_step_hook = nullptr;

void write_step(int32_t step) {
    if (g_step_hook != nullptr) g_step_hook(step);
}

struct PrefPath {
    char path[kPrefPathMaxLength + 1];
    char folder[kPrefPathMaxLength + 1];  // the preference folder, with its separator
};

#ifdef _WIN32
char* pref_folder(const char* app_id) { return SDL_GetPrefPath(kPrefOrganisation, app_id); }
#else
bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// "<home>/.local/share/KavrinLang/<app_id>/", each folder on the way made
// as SDL makes them (owner only); SDL_free releases the result.
char* make_home_pref_folder(const char* home, const char* app_id) {
    const size_t n = strlen(home);
    const char* const sep = home[n - 1] == '/' ? "" : "/";
    char* path = nullptr;
    if (SDL_asprintf(&path, "%s%s.local/share/%s/%s/", home, sep, kPrefOrganisation, app_id) < 0) return nullptr;
    for (char* p = path + 1; *p != '\0'; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        const bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
        *p = '/';
        if (!made) {
            SDL_free(path);
            return nullptr;
        }
    }
    return path;
}

// The desktop base-folder convention: an XDG_DATA_HOME that is not an
// absolute path (empty or relative) is ignored and $HOME/.local/share
// stands in for it; without an absolute HOME there is no folder at all, so
// nothing lands at the root of the file system or in the working folder.
// SDL would take either value as it is, so that one case is built here.
char* pref_folder(const char* app_id) {
    const char* const data_home = SDL_getenv("XDG_DATA_HOME");
    if (is_absolute(data_home)) return SDL_GetPrefPath(kPrefOrganisation, app_id);
    const char* const home = SDL_getenv("HOME");
    if (!is_absolute(home)) return nullptr;
    if (data_home == nullptr) return SDL_GetPrefPath(kPrefOrganisation, app_id);
    return make_home_pref_folder(home, app_id);
}
#endif

// Checks both names, finds the folder (created when missing) and formats
// the final path. The names are checked first so that a bad name never
// touches the disk.
bool pref_path(const char* app_id, const char* key, const char* extension, PrefPath* out) {
    if (!pref_name_is_valid(app_id) || !pref_name_is_valid(key)) return false;
    char* folder = pref_folder(app_id);
    if (folder == nullptr) return false;
    const int n = snprintf(out->path, sizeof out->path, "%s%s.%s", folder, key, extension);
    const int m = snprintf(out->folder, sizeof out->folder, "%s", folder);
    SDL_free(folder);
    return n >= 0 && n <= kPrefPathMaxLength && m >= 0 && m <= kPrefPathMaxLength;
}

// Opens a preference file for reading only when it is a regular file. The
// open does not wait (a FIFO would block until a writer came) and anything
// else (a FIFO, a device, a folder) reads as a missing file.
FILE* open_for_reading(const char* path) {
#ifdef _WIN32
    return fopen(path, "rb");
#else
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* const f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
#endif
}

// Creates this write's own temporary file beside the target. Its name is
// never another write's, so a second process writing the same key can
// neither remove this file nor have its bytes renamed into place by this
// write. Temporaries that crashed writes left behind go first.
FILE* create_temp_file(const PrefPath& target, char* temp_path, size_t capacity) {
#ifdef _WIN32
    const int n = snprintf(temp_path, capacity, "%s.tmp", target.path);
    if (n < 0 || static_cast<size_t>(n) >= capacity) return nullptr;
    return fopen(temp_path, "wb");
#else
    temp_file_remove_stale(target.path);
    const int fd = temp_file_create(target.path, temp_path, capacity);
    if (fd < 0) return nullptr;
    FILE* const f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(temp_path);
    }
    return f;
#endif
}

#ifndef _WIN32
// Makes the rename itself durable. A file system that cannot sync a folder
// (EINVAL) has nothing more to flush for it.
bool sync_folder(const char* folder) {
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}
#endif

// Moves the temporary file over the final path and returns only once the
// move has reached the disk.
bool replace_file(const char* temp_path, const PrefPath& target) {
#ifdef _WIN32
    return MoveFileExA(temp_path, target.path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    if (rename(temp_path, target.path) != 0) return false;
    write_step(6);
    const bool synced = sync_folder(target.folder);
    write_step(7);
    return synced;
#endif
}

bool sync_file(FILE* f) {
#ifdef _WIN32
    (void)f;
    return true;  // MOVEFILE_WRITE_THROUGH flushes the file with the move
#else
    return fsync(fileno(f)) == 0;
#endif
}

// Writes bytes through the temporary file and replaces the final file with
// it; on any failure the temporary file is removed and the final file is
// left as it was.
int32_t write_through_temp(const PrefPath& target, const uint8_t* bytes, size_t length) {
    char temp_path[kTempFilePathMax];
    FILE* f = create_temp_file(target, temp_path, sizeof temp_path);
    if (f == nullptr) return 0;
    write_step(1);
    if (length > 0 && fwrite(bytes, 1, length, f) != length) {
        fclose(f);
        remove(temp_path);
        return 0;
    }
    write_step(2);
    const bool flushed = fflush(f) == 0;
    write_step(3);
    const bool synced = flushed && sync_file(f);
    write_step(4);
    const bool closed = fclose(f) == 0;
    write_step(5);
    if (!synced || !closed || !replace_file(temp_path, target)) {
        // After a successful rename there is no temporary file left, and
        // this finds nothing to remove.
        remove(temp_path);
        return 0;
    }
    return 1;
}

}  // namespace

int32_t pref_name_is_valid(const char* name) {
    if (name == nullptr) return 0;
    int32_t n = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok || ++n > kPrefNameMaxLength) return 0;
    }
    return n >= 1 ? 1 : 0;
}

int32_t pref_read_text(const char* app_id, const char* key, uint8_t* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) return -1;
    PrefPath target;
    if (!pref_path(app_id, key, kTextExtension, &target)) return -1;
    FILE* f = open_for_reading(target.path);
    if (f == nullptr) return -1;
    const size_t n = fread(buffer, 1, static_cast<size_t>(capacity), f);
    // One byte more means the file does not fit; a read error is no
    // better than a short file.
    const bool longer = getc(f) != EOF;
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (longer || failed) return -1;
    for (size_t i = 0; i < n; ++i) {
        if (!pref_text_byte_ok(buffer[i])) return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t pref_read_int(const char* app_id, const char* key, int32_t fallback) {
    PrefPath target;
    if (!pref_path(app_id, key, kIntExtension, &target)) return fallback;
    FILE* f = open_for_reading(target.path);
    if (f == nullptr) return fallback;
    char line[kIntLineMax + 1];
    int32_t n = 0;
    while (n < kIntLineMax) {
        const int c = getc(f);
        if (c == EOF) break;
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = '\0';
    const bool at_end = getc(f) == EOF;
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (n == 0 || !at_end || failed) return fallback;

    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(line, &end, 10);
    if (errno == ERANGE || end == line) return fallback;
    // Everything after the number must be white space; the walk goes by the
    // count read, so a NUL inside the line is caught too.
    for (const char* p = end; p < line + n; ++p) {
        if (!isspace(static_cast<unsigned char>(*p))) return fallback;
    }
    if (value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int32_t>(value);
}

int32_t pref_write_text(const char* app_id, const char* key, const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 0) return 0;
    PrefPath target;
    if (!pref_path(app_id, key, kTextExtension, &target)) return 0;
    for (int32_t i = 0; i < length; ++i) {
        if (!pref_text_byte_ok(bytes[i])) return 0;
    }
    return write_through_temp(target, bytes, static_cast<size_t>(length));
}

int32_t pref_write_int(const char* app_id, const char* key, int32_t value) {
    PrefPath target;
    if (!pref_path(app_id, key, kIntExtension, &target)) return 0;
    char text[32];
    const int n = snprintf(text, sizeof text, "%d\n", value);
    if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
    return write_through_temp(target, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(n));
}

void pref_set_write_step_hook(PrefWriteStepHook hook) { g_step_hook = hook; }
