#include "replay/asset_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "replay/build_identity.h"

namespace {

// In the build's manifest order (bytewise by path); the paths are relative
// to the asset root.
constexpr const char* kPackaged[] = {WOLDRUN_PACKAGED_ASSET_FILES nullptr};

// One manifest line, "<path> <size> <sha256 of the bytes>\n", as
// cmake/build_identity.py writes it; a file that cannot be read whole gives
// a line no build writes.
bool feed_file(Sha256* manifest, const char* root, const char* relative) {
    char path[2048];
    const int n = snprintf(path, sizeof path, "%s/%s", root, relative);
    // Opened without waiting and read only when it is a regular file: a
    // FIFO or device planted under an asset's name must not hold up start-up.
    const int fd = n > 0 && static_cast<size_t>(n) < sizeof path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat st;
    bool read_whole = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    Sha256 body;
    sha256_init(&body);
    uint64_t size = 0;
    if (read_whole) {
        unsigned char chunk[1 << 16];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                read_whole = got == 0;
                break;
            }
            sha256_update(&body, chunk, static_cast<size_t>(got));
            size += static_cast<uint64_t>(got);
        }
    }
    if (fd >= 0) close(fd);
    char digest[kSha256TextBytes];
    sha256_final_text(&body, digest);
    char line[sizeof path + 96];
    const int len = read_whole ? snprintf(line, sizeof line, "%s %llu %s\n", relative,
                                    static_cast<unsigned long long>(size), digest)
                         : snprintf(line, sizeof line, "%s unreadable\n", relative);
    if (len > 0 && static_cast<size_t>(len) < sizeof line) sha256_update(manifest, line, static_cast<size_t>(len));
    return read_whole;
}

ReplayIdentity g_identity;
char g_digest[kSha256TextBytes];

}  // namespace

int32_t replay_asset_manifest_digest(const char* asset_root, char out[kSha256TextBytes]) {
    static const char kHeader[] = "woldrun.asset-manifest.v2\n";
    Sha256 manifest;
    sha256_init(&manifest);
    sha256_update(&manifest, kHeader, sizeof kHeader - 1);
    bool complete = true;
    for (const char* const* p = kPackaged; *p != nullptr; ++p) {
        complete = feed_file(&manifest, asset_root != nullptr ? asset_root : ".", *p) && complete;
    }
    sha256_final_text(&manifest, out);
    return complete ? 1 : 0;
}

const ReplayIdentity* replay_packaged_identity(const char* asset_root) {
    g_identity = *replay_identity();
    replay_asset_manifest_digest(asset_root, g_digest);
    g_identity.asset_manifest_sha256 = g_digest;
    return &g_identity;
}
