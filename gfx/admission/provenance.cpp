// The manifest is logged exactly as read and never interpreted: it says
// where the asset files came from, for whoever reads the log.
#include "gfx/admission/provenance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/log.h"

namespace {

constexpr int32_t kManifestPathMax = 1024;  // 1023 bytes and the NUL

void log_invalid(const char* reason, const char* path) {
    log_info("Kavrin package provenance is invalid: %s path=%s", reason, path);
}

}  // namespace

void gfx_log_provenance() {
    const char* root = getenv("KAVRIN_ASSET_ROOT");
    if (root == nullptr) root = "";
    const size_t n = strlen(root);
    const bool has_separator = n > 0 && (root[n - 1] == '/' || root[n - 1] == '\\');
    char path[kManifestPathMax];
    const int written = snprintf(path, sizeof path, "%s%s%s", root, has_separator ? "" : "/",
                                 "kavrin_provenance.json");
    if (written < 0 || written >= kManifestPathMax) return;
    // Opened without waiting: a FIFO at the manifest's name reads as empty
    // instead of holding start-up until some writer comes.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    FILE* const file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return;
    }
    char* const bytes = static_cast<char*>(malloc(GFX_PROVENANCE_MAX_BYTES));
    if (bytes == nullptr) {
        log_info("Kavrin package provenance is invalid: allocation failed path=%s", path);
        fclose(file);
        return;
    }
    const size_t got = fread(bytes, 1, GFX_PROVENANCE_MAX_BYTES, file);
    const bool read_error = ferror(file) != 0;
    const bool more = got == static_cast<size_t>(GFX_PROVENANCE_MAX_BYTES) && fgetc(file) != EOF;
    fclose(file);
    if (read_error) {
        log_invalid("manifest read failed", path);
    } else if (more) {
        log_invalid("manifest exceeds 1048576 bytes", path);
    } else if (memchr(bytes, '\0', got) != nullptr) {
        log_invalid("manifest contains an embedded NUL", path);
    } else {
        log_info("Kavrin package provenance: path=%s manifest=%.*s", path, static_cast<int>(got), bytes);
    }
    free(bytes);
}
