// One sprite decoder process's life, shared by the decoder and by the
// tests' decoders that misbehave on purpose: the request read, the sandbox
// entered, the file's bytes read and the answer written.
#pragma once

#include <cstdint>

#include "gfx/decoder/decoder_protocol.h"

// Decodes the file's bytes into the answer and the pixels.
using DecoderWork = void (*)(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* pixels,
                             DecoderAnswer* answer);

// The decoder's main: 0 when it answered, else an exit status of its own.
int decoder_run(DecoderWork work);
