#include "replay/asset_manifest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gfx/asset_file.h"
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
    // Read as the game reads its assets: opened without waiting and only
    // when a regular file, so a FIFO or device planted under an asset's
    // name cannot hold up start-up.
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    const bool read_whole = n > 0 && static_cast<size_t>(n) < sizeof path &&
                            gfx_read_asset_file(path, UINT64_MAX, &bytes, &size) == ASSET_FILE_OK;
    char digest[kSha256TextBytes];
    if (read_whole) {
        Sha256 body;
        sha256_init(&body);
        sha256_update(&body, bytes, static_cast<size_t>(size));
        sha256_final_text(&body, digest);
    }
    free(bytes);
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
