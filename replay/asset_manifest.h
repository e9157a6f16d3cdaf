// The asset digest of a replay's identity, taken over the asset root that
// this run reads: the packaged files the build wrote (named at build time),
// each as found there now. A recording made with other sprites or fonts
// measures other sizes and widths into the game state, so a package whose
// files differ from the recording's is refused at load rather than left to
// diverge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/identity.h"
#include "replay/sha256.h"

// Each file is digested through a buffer of this many bytes, whatever its
// size.
constexpr size_t kReplayAssetPieceBytes = 65536;

// The most bytes the game's loader reads of the packaged file at `relative`
// (a path below the asset root) at the default limits: the font loader's
// bound for a font, the sprite bake's for a sprite. A larger file is never
// read: it is digested as an unreadable one.
uint64_t replay_asset_file_bound(const char* relative);

// The manifest digest of the packaged files under asset_root, in the form
// the build computes it: 1, or 0 when a file is absent, unreadable or past
// its loader's bound (out then holds a digest that no build computes, so it
// matches no recording).
int32_t replay_asset_manifest_digest(const char* asset_root, char out[kSha256TextBytes]);

// The build's identity with the asset digest of the files under
// asset_root in place of the build's own (constant until the next call;
// main thread).
const ReplayIdentity* replay_packaged_identity(const char* asset_root);
