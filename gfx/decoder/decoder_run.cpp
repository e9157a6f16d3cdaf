#include "gfx/decoder/decoder_run.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "gfx/decoder/decoder_input.h"
#include "gfx/decoder/decoder_sandbox.h"

namespace {

// Exit statuses of a decoder that could not even start its work; the game
// names them all decoder-crashed.
constexpr int kBadRequest = 90;
constexpr int kNoSandbox = 91;
constexpr int kNoPixels = 92;
constexpr int kNoAnswer = 93;

bool read_all(int fd, void* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, static_cast<char*>(out) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* data, size_t size) {
    size_t put = 0;
    while (put < size) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

bool request_sound(const DecoderRequest& r) {
    return r.magic == kDecoderRequestMagic && r.version == kDecoderProtocolVersion && r.width > 0 &&
           r.height > 0 && static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.height) <= (SIZE_MAX >> 3);
}

}  // namespace

int decoder_run(DecoderWork work) {
    // The game sets the limits before it writes the request: nothing is
    // read until they hold.
    DecoderRequest request{};
    if (!read_all(kDecoderRequestFd, &request, sizeof request) || !request_sound(request)) return kBadRequest;
    close(kDecoderRequestFd);
    if (!decoder_enter_sandbox()) return kNoSandbox;
    const size_t pixel_bytes = static_cast<size_t>(request.width) * static_cast<size_t>(request.height) * 4u;
    struct stat st;
    if (fstat(kDecoderPixelsFd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) != pixel_bytes) {
        return kNoPixels;
    }
    void* const mapped = mmap(nullptr, pixel_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kDecoderPixelsFd, 0);
    if (mapped == MAP_FAILED) return kNoPixels;
    uint8_t* bytes = nullptr;
    DecoderAnswer answer{};
    if (decoder_read_exactly(kDecoderFileFd, request.file_bytes, &bytes)) {
        work(bytes, request.file_bytes, request, static_cast<uint8_t*>(mapped), &answer);
    } else {
        // As the game has always said of a file it could not read whole.
        answer.magic = kDecoderAnswerMagic;
        answer.version = kDecoderProtocolVersion;
        answer.outcome = DECODER_FAILED;
        answer.kind = request.svg_name ? DECODER_KIND_SVG : DECODER_KIND_PNG;
        answer.width = request.width;
        answer.height = request.height;
        answer.names_path = 1;
        const char* const before = request.svg_name ? "bake_svg_to_rgba_sized: failed to parse "
                                                    : "bake_raster_to_rgba_sized: IMG_Load failed for ";
        const char* const after = request.svg_name ? "" : ": not a readable regular file";
        size_t i = 0;
        for (; before[i] != '\0'; ++i) answer.before[i] = before[i];
        for (i = 0; after[i] != '\0'; ++i) answer.after[i] = after[i];
    }
    free(bytes);
    munmap(mapped, pixel_bytes);
    close(kDecoderFileFd);
    close(kDecoderPixelsFd);
    if (!write_all(kDecoderAnswerFd, &answer, sizeof answer)) return kNoAnswer;
    close(kDecoderAnswerFd);
    return 0;
}
