#include "replay/asset_manifest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "gfx/admission/asset_file.h"
#include "gfx/text/fonts.h"
#include "gfx/decoder/svg_raster.h"
#include "replay/build_identity.h"

namespace {

// In the build's manifest order (bytewise by path); the paths are relative
// to the asset root.
constexpr const char* kPackaged[] = {WOLDRUN_PACKAGED_ASSET_FILES nullptr};

bool is_font(const char* relative) {
    const size_t n = strlen(relative);
    return n >= 4 && strcasecmp(relative + n - 4, ".ttf") == 0;
}

void feed_piece(void* context, const uint8_t* bytes, size_t size) {
    sha256_update(static_cast<Sha256*>(context), bytes, size);
}

// One manifest line, "<path> <size> <sha256 of the bytes>\n", as
// cmake/build_identity.py writes it; a file that cannot be read whole within
// its loader's bound gives a line no build writes.
bool feed_file(Sha256* manifest, const char* root, const char* relative) {
    char path[2048];
    const int n = snprintf(path, sizeof path, "%s/%s", root, relative);
    // Read as the game reads its assets: opened without waiting and only
    // when a regular file, so a FIFO or device planted under an asset's
    // name cannot hold up start-up; and no further than the game would read
    // it, so a planted giant costs neither its size in memory nor the time
    // to read it.
    uint8_t buffer[kReplayAssetPieceBytes];
    Sha256 body;
    sha256_init(&body);
    uint64_t size = 0;
    const bool read_whole = n > 0 && static_cast<size_t>(n) < sizeof path &&
                            gfx_stream_asset_file(path, replay_asset_file_bound(relative), buffer, sizeof buffer,
                                                  feed_piece, &body, &size) == ASSET_FILE_OK;
    char digest[kSha256TextBytes];
    if (read_whole) sha256_final_text(&body, digest);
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

// A sprite's is the sprite bake's default bound, PNG or SVG alike. The
// default limits, not this run's, so that the packaged files keep their
// digest in a run whose KAVRIN_GFX_MAX_SPRITE_FILE_BYTES is lowered below
// one of them; a run that raises it may load a larger sprite, but no build
// packages one.
uint64_t replay_asset_file_bound(const char* relative) {
    return relative != nullptr && is_font(relative) ? kFontFileMaxBytes : kSvgFileMaxBytes;
}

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
