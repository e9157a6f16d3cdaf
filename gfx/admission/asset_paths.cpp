// Asset paths. The game's paths are outside input as far as the file system
// is concerned: normalising folds "." and ".." without ever climbing above
// the start, so a resolved path always lies under the asset root. A path
// that does not fit its buffer is refused, never cut short, since a cut
// path would name another file.
#include "gfx/admission/asset_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>


namespace {

char g_root[GFX_ASSET_ROOT_MAX + 1];
int32_t g_root_fixed = 0;
int32_t g_root_usable = 0;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends n bytes to out at *len, keeping room for the NUL; false when they
// do not fit.
bool append(char* out, int32_t capacity, int32_t* len, const char* s, int32_t n) {
    if (static_cast<int64_t>(*len) + n + 1 > capacity) return false;
    memcpy(out + *len, s, static_cast<size_t>(n));
    *len += n;
    out[*len] = '\0';
    return true;
}

// Folds the segments of `path` (split at '/' and '\\') onto out, which
// already holds `len` bytes; ".." never removes what was there before
// (`floor` bytes). false when the result does not fit.
bool fold_segments(const char* path, char* out, int32_t capacity, int32_t* len, int32_t floor,
                   bool lead_with_separator) {
    const char* p = path;
    while (*p != '\0') {
        while (is_separator(*p)) ++p;
        const char* const start = p;
        while (*p != '\0' && !is_separator(*p)) ++p;
        const int32_t n = static_cast<int32_t>(p - start);
        if (n == 0 || (n == 1 && start[0] == '.')) continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            int32_t cut = *len;
            while (cut > floor && out[cut - 1] != '/') --cut;
            // Drop the separator before the removed segment too, but keep a
            // leading "/" that is part of the floor.
            if (cut > floor) --cut;
            *len = cut;
            out[*len] = '\0';
            continue;
        }
        const bool separate = *len > floor || lead_with_separator;
        if (separate && !append(out, capacity, len, "/", 1)) return false;
        if (!append(out, capacity, len, start, n)) return false;
    }
    return true;
}

void replace_backslashes(char* s) {
    for (; *s != '\0'; ++s) {
        if (*s == '\\') *s = '/';
    }
}

// The platform's full path of `path` into out: made absolute against the
// working folder, with "." and ".." folded lexically (the file need not
// exist). false when the working folder is unknown or the result does not
// fit.
bool full_path(const char* path, char* out, int32_t capacity) {
    int32_t len = 0;
    out[0] = '\0';
    if (path[0] != '/') {
        char cwd[GFX_ASSET_PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return false;
        if (!fold_segments(cwd, out, capacity, &len, 0, true)) return false;
    }
    if (!fold_segments(path, out, capacity, &len, 0, true)) return false;
    if (len == 0 && !append(out, capacity, &len, "/", 1)) return false;
    return true;
}

}  // namespace

void gfx_init_asset_root() {
    if (g_root_fixed) return;
    g_root_fixed = 1;
    const char* value = getenv("KAVRIN_ASSET_ROOT");
    if (value == nullptr || value[0] == '\0') value = ".";
    const size_t n = strlen(value);
    if (n > static_cast<size_t>(GFX_ASSET_ROOT_MAX)) return;
    memcpy(g_root, value, n + 1);
    g_root_usable = 1;
}

const char* gfx_asset_root() {
    gfx_init_asset_root();
    return g_root_usable ? g_root : "";
}

int32_t gfx_is_assets_path(const char* path) {
    if (path == nullptr || strncmp(path, "/assets", 7) != 0) return 0;
    return path[7] == '\0' || path[7] == '/';
}

int32_t gfx_is_absolute_path(const char* path) {
    if (path == nullptr) return 0;
    if (is_separator(path[0])) return 1;
    return is_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

int32_t gfx_normalize_asset_path(const char* path, char* out, int32_t capacity) {
    if (path == nullptr || out == nullptr || capacity < 2) return 0;
    out[0] = '\0';
    const int32_t assets = gfx_is_assets_path(path);
    if (path[0] == '/' && !assets) return 0;
    if (path[0] == '\\') return 0;
    if (is_letter(path[0]) && path[1] == ':') return 0;
    if (strstr(path, "://") != nullptr) return 0;
    const char* rest = assets ? path + 1 : path;
    if (rest[0] == '\0') return 0;
    int32_t len = 0;
    if (!fold_segments(rest, out, capacity, &len, 0, false)) {
        out[0] = '\0';
        return 0;
    }
    if (len == 0) return 0;
    if (assets && !(strcmp(out, "assets") == 0 || strncmp(out, "assets/", 7) == 0)) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int32_t gfx_resolve_asset_path(const char* path, char* out, int32_t capacity) {
    if (out == nullptr || capacity < 2 || path == nullptr || path[0] == '\0') return 0;
    out[0] = '\0';
    gfx_init_asset_root();
    if (!g_root_usable) return 0;
    if (gfx_is_absolute_path(path) && !gfx_is_assets_path(path)) return 0;
    char normal[GFX_ASSET_PATH_MAX];
    if (!gfx_normalize_asset_path(path, normal, sizeof normal)) return 0;
    char joined[GFX_ASSET_PATH_MAX * 2];
    int32_t len = 0;
    joined[0] = '\0';
    if (!append(joined, sizeof joined, &len, g_root, static_cast<int32_t>(strlen(g_root))) ||
        !append(joined, sizeof joined, &len, "/", 1) ||
        !append(joined, sizeof joined, &len, normal, static_cast<int32_t>(strlen(normal)))) {
        return 0;
    }
    replace_backslashes(joined);
    char full[GFX_ASSET_PATH_MAX];
    const char* const result = full_path(joined, full, sizeof full) ? full : joined;
    const size_t n = strlen(result);
    if (n + 1 > static_cast<size_t>(capacity)) return 0;
    memcpy(out, result, n + 1);
    replace_backslashes(out);
    return 1;
}

int64_t gfx_asset_mtime(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    char resolved[GFX_ASSET_PATH_MAX];
    const char* file = path;
    if (!gfx_is_absolute_path(path) || gfx_is_assets_path(path)) {
        if (!gfx_resolve_asset_path(path, resolved, sizeof resolved)) return 0;
        file = resolved;
    }
    struct stat st;
    if (stat(file, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}
