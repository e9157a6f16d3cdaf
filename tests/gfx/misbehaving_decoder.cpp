// A sprite decoder for the tests that does what a decoder gone wrong would:
// for a file whose bytes begin "misbehave:" and a word, it enters the
// sandbox as the real one does and then spins, grows, crashes, opens a
// socket, writes a file, signals the game, runs a program, never answers,
// or answers short, long or wrong; or, for "slow", takes a few seconds
// before decoding what follows its first line. Any other file it decodes as the real
// decoder does, so that one run of the game can put every misbehaviour
// beside sprites that load.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "gfx/decoder/decoder_run.h"
#include "gfx/decoder/sprite_decode.h"

namespace {

constexpr char kPrefix[] = "misbehave:";

bool is(const uint8_t* bytes, uint64_t size, const char* word) {
    const size_t p = sizeof kPrefix - 1;
    const size_t n = strlen(word);
    return size >= p + n && memcmp(bytes, kPrefix, p) == 0 && memcmp(bytes + p, word, n) == 0 &&
           (size == p + n || bytes[p + n] == '\n');
}

void write_raw(const void* data, size_t size) {
    const ssize_t n = write(kDecoderAnswerFd, data, size);
    (void)n;
}

// A sound answer with pixels, which the modes below spoil.
DecoderAnswer pixels_answer(const DecoderRequest& request, uint8_t* pixels) {
    const size_t bytes = static_cast<size_t>(request.width) * static_cast<size_t>(request.height) * 4u;
    memset(pixels, 0x80, bytes);
    DecoderAnswer a{};
    a.magic = kDecoderAnswerMagic;
    a.version = kDecoderProtocolVersion;
    a.outcome = DECODER_PIXELS;
    a.kind = DECODER_KIND_SVG;
    a.width = request.width;
    a.height = request.height;
    a.pixel_bytes = bytes;
    return a;
}

volatile uint64_t g_sink = 0;

void work(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* pixels,
          DecoderAnswer* answer) {
    if (is(bytes, size, "spin")) {
        for (uint64_t i = 0;; ++i) g_sink = g_sink + i;
    }
    if (is(bytes, size, "grow")) {
        for (;;) {
            const size_t step = 16u << 20;
            char* const block = static_cast<char*>(malloc(step));
            if (block != nullptr) {
                memset(block, 1, step);
                g_sink = g_sink + static_cast<uint64_t>(block[step - 1]);
            }
        }
    }
    if (is(bytes, size, "slow")) {
        // Sleeping spends no CPU time: the decode ends well inside its
        // limits, only late.
        timespec wait{3, 0};
        while (nanosleep(&wait, &wait) != 0) {
        }
        const uint64_t skip = sizeof kPrefix - 1 + strlen("slow") + 1;
        decoder_decode_sprite(bytes + skip, size - skip, request, pixels, answer);
        return;
    }
    if (is(bytes, size, "crash")) abort();
    if (is(bytes, size, "overflow")) {
        // A write past a heap block: the sanitizers' report, where there
        // are sanitizers; nothing to see otherwise.
        char* const block = static_cast<char*>(malloc(16));
        memset(block, 1, 16);
        block[static_cast<size_t>(g_sink) + 16] = 2;
        g_sink = g_sink + static_cast<uint64_t>(block[0]);
        free(block);
    }
    if (is(bytes, size, "socket")) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        _exit(fd >= 0 ? 0 : 1);
    }
    if (is(bytes, size, "write-file")) {
        const int fd = open("misbehaving-decoder-output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        _exit(fd >= 0 ? 0 : 1);
    }
    if (is(bytes, size, "signal")) {
        kill(getppid(), SIGTERM);
        _exit(0);
    }
    if (is(bytes, size, "exec")) {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", argv);
        _exit(1);
    }
    if (is(bytes, size, "silent")) {
        for (;;) pause();
    }
    DecoderAnswer a = pixels_answer(request, pixels);
    if (is(bytes, size, "short-answer")) {
        write_raw(&a, sizeof a / 2);
        _exit(0);
    }
    if (is(bytes, size, "long-answer")) {
        write_raw(&a, sizeof a);
        write_raw(&a, sizeof a);
        _exit(0);
    }
    if (is(bytes, size, "short-pixels")) {
        a.pixel_bytes -= 4;
        *answer = a;
        return;
    }
    if (is(bytes, size, "long-pixels")) {
        a.pixel_bytes += 4;
        *answer = a;
        return;
    }
    if (is(bytes, size, "wrong-size")) {
        a.width += 1;
        a.pixel_bytes = static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height) * 4u;
        *answer = a;
        return;
    }
    if (is(bytes, size, "wrong-text")) {
        memset(a.after, 'x', sizeof a.after);
        a.outcome = DECODER_REFUSED;
        *answer = a;
        return;
    }
    if (is(bytes, size, "wrong-source")) {
        // Pixels said to come of a PNG of no size.
        a.kind = DECODER_KIND_PNG;
        *answer = a;
        return;
    }
    decoder_decode_sprite(bytes, size, request, pixels, answer);
}

}  // namespace

int main() { return decoder_run(work); }
