// The PNG decoder's work on the dearest streams the rows check admits, and
// the check's own. For two pictures, a 128 x 72 sprite and the largest
// picture whose decode fits its memory limit in a file at the 64 MiB
// sprite file bound (4096 x 4096 RGB of 16 bits, 101 MB of rows, grainy
// rows behind the Paeth filter), each shape of block the budget counts
// leads the rows with as many empty blocks as the budget leaves room for:
// fixed blocks (the dearest per byte of file), dynamic blocks spelling out
// all 316 code lengths (the dearest per block) and stored blocks (the
// most blocks). The largest picture's files are padded to the file bound
// with an ancillary chunk. The decode is SDL_image's, as a sprite's bake calls it; the
// plain rows are decoded too, for the cost the blocks add. Last, the check
// on 64 MiB of empty fixed blocks before the small picture's rows, which
// it refuses within its budget.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/decoder/png_peak.h"
#include "gfx/decoder/png_rows.h"
#include "tests/gfx/png_test_support.h"

namespace {

using namespace png_test;

constexpr uint64_t kFileBound = uint64_t{64} << 20;

struct Picture {
    uint32_t width, height;
    uint8_t depth, colour_type;
    uint32_t bytes_per_pixel;
};

constexpr Picture kSlot = {128, 72, 8, 6, 4};
constexpr Picture kLargest = {4096, 4096, 16, 2, 6};

// The picture's rows, each behind the Paeth filter, of grain that needs
// literals (4 bits of noise a byte), as raw deflate at zlib's fastest
// level; with its Adler-32.
struct Rows {
    Bytes deflate;
    uint32_t adler = 1;
    uint64_t bytes = 0;
};

Rows make_rows(const Picture& p) {
    Rows r;
    const uint64_t row = 1 + static_cast<uint64_t>(p.width) * p.bytes_per_pixel;
    Bytes line(row);
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(1 << 20);
    uint64_t grain = 1;
    for (uint32_t y = 0; y < p.height; ++y) {
        line[0] = 4;
        for (uint64_t i = 1; i < row; ++i) {
            grain = grain * 6364136223846793005u + 1442695040888963407u;
            line[i] = static_cast<uint8_t>(grain >> 60);
        }
        r.adler = static_cast<uint32_t>(adler32(r.adler, line.data(), static_cast<uInt>(row)));
        r.bytes += row;
        z.next_in = line.data();
        z.avail_in = static_cast<uInt>(row);
        const int flush = y + 1 == p.height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            r.deflate.insert(r.deflate.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return r;
}

// The PNG of the picture: `count` empty blocks of the kind, an empty
// stored block that brings the stream to a byte, the rows; the largest
// picture padded to the file bound.
Bytes make_png(const Picture& p, const Rows& rows, Empty kind, uint64_t count) {
    BitWriter w;
    for (uint64_t i = 0; i < count; ++i) empty_block(&w, kind);
    if (kind != Empty::kNone) empty_block(&w, Empty::kStored);
    Bytes stream = {0x78, 0x01};
    stream.insert(stream.end(), w.out.begin(), w.out.end());
    stream.insert(stream.end(), rows.deflate.begin(), rows.deflate.end());
    put_be32(&stream, rows.adler);
    Bytes file = png_head(p.width, p.height, p.depth, p.colour_type, 0);
    put_chunk(&file, "IDAT", stream.data(), stream.size());
    const uint64_t rest = 12 + 12;  // the padding chunk's frame and IEND
    if (&p == &kLargest && file.size() + rest < kFileBound) {
        const Bytes pad(kFileBound - file.size() - rest, 0);
        put_chunk(&file, "teXt", pad.data(), pad.size());
    }
    put_chunk(&file, "IEND", nullptr, 0);
    return file;
}

uint64_t work_per_block(Empty kind) {
    if (kind == Empty::kFixed) return kPngFixedBlockWork;
    if (kind == Empty::kStored) return kPngStoredBlockWork;
    BitWriter w;
    return kPngDynamicBlockWork + empty_block(&w, kind) / kPngDynamicHeaderBitsPerWork;
}

uint64_t bytes_per_block(Empty kind) {
    BitWriter w;
    for (int32_t i = 0; i < 8; ++i) empty_block(&w, kind);
    return (w.out.size() + 7) / 8;
}

// The dearest file of the shape the check admits: as many blocks as the
// budget leaves beside the rows' own and the aligning stored block, or as
// the file bound leaves room for, whichever is fewer.
Bytes dearest(const Picture& p, const Rows& rows, Empty kind) {
    if (kind == Empty::kNone) return make_png(p, rows, kind, 0);
    const Bytes plain = make_png(p, rows, Empty::kNone, 0);
    PngRowsCount count{};
    gfx_png_rows_count(plain.data(), plain.size(), &count);
    const uint64_t room = count.budget - count.work - kPngStoredBlockWork;
    uint64_t blocks = room / work_per_block(kind);
    if (&p == &kLargest) {
        // Less the plain file's own bytes before its padding.
        const uint64_t used = 8 + 25 + 12 + 2 + rows.deflate.size() + 4 + 12 + 5;
        const uint64_t spare = kFileBound > used + 12 ? kFileBound - used - 12 : 0;
        blocks = std::min(blocks, spare / bytes_per_block(kind));
    }
    return make_png(p, rows, kind, blocks);
}

const Rows& rows_of(const Picture& p) {
    static Rows slot = make_rows(kSlot);
    static Rows largest;
    if (&p == &kSlot) return slot;
    if (largest.bytes == 0) largest = make_rows(kLargest);
    return largest;
}

bool check_and_report(benchmark::State& state, const Bytes& file) {
    PngRowsCount count{};
    const PngRowsStatus status = gfx_png_rows_count(file.data(), file.size(), &count);
    state.counters["blocks"] = static_cast<double>(count.stored_blocks + count.fixed_blocks + count.dynamic_blocks);
    state.counters["work_pct"] = 100.0 * static_cast<double>(count.work) / static_cast<double>(count.budget);
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(gfx_png_decode_peak(file.data(), file.size(), 1, 1).peak) / 1e6;
    if (status != PNG_ROWS_FIT) {
        state.SkipWithError("the check refuses the file");
        return false;
    }
    return true;
}

void BM_Decode(benchmark::State& state, const Picture* p, Empty kind) {
    const Bytes file = dearest(*p, rows_of(*p), kind);
    if (!check_and_report(state, file)) return;
    for (auto _ : state) {
        SDL_IOStream* const io = SDL_IOFromConstMem(file.data(), file.size());
        SDL_Surface* const s = IMG_LoadPNG_IO(io);
        SDL_CloseIO(io);
        if (s == nullptr) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        SDL_DestroySurface(s);
    }
}

void BM_Check(benchmark::State& state, const Picture* p, Empty kind) {
    const Bytes file = dearest(*p, rows_of(*p), kind);
    if (!check_and_report(state, file)) return;
    for (auto _ : state) {
        PngRowsCount count{};
        benchmark::DoNotOptimize(gfx_png_rows_count(file.data(), file.size(), &count));
    }
}

// 64 MiB of empty fixed blocks before the small picture's rows: refused
// after its budget's worth of them.
void BM_CheckRefusesEmptyBlocks(benchmark::State& state) {
    Bytes stream = {0x78, 0x01};
    for (uint64_t i = 0; i < (kFileBound - 4096) / 5; ++i) stream.insert(stream.end(), {0x02, 0x08, 0x20, 0x80, 0x00});
    Bytes file = png_head(kSlot.width, kSlot.height, kSlot.depth, kSlot.colour_type, 0);
    put_chunk(&file, "IDAT", stream.data(), stream.size());
    put_chunk(&file, "IEND", nullptr, 0);
    PngRowsStatus status = PNG_ROWS_FIT;
    for (auto _ : state) {
        PngRowsCount count{};
        status = gfx_png_rows_count(file.data(), file.size(), &count);
        benchmark::DoNotOptimize(count);
    }
    if (status != PNG_ROWS_BLOCK_WORK) state.SkipWithError("the check admits the file");
}

#define PNG_BENCH(fn, name, picture, kind) \
    BENCHMARK_CAPTURE(fn, name, &picture, kind)->Unit(benchmark::kMillisecond)->UseRealTime()

PNG_BENCH(BM_Decode, slot_plain, kSlot, Empty::kNone);
PNG_BENCH(BM_Decode, slot_most_fixed, kSlot, Empty::kFixed);
PNG_BENCH(BM_Decode, slot_most_full_dynamic, kSlot, Empty::kFullDynamic);
PNG_BENCH(BM_Decode, slot_most_stored, kSlot, Empty::kStored);
PNG_BENCH(BM_Check, slot_most_fixed, kSlot, Empty::kFixed);
PNG_BENCH(BM_Check, slot_most_full_dynamic, kSlot, Empty::kFullDynamic);
PNG_BENCH(BM_Check, slot_most_stored, kSlot, Empty::kStored);
PNG_BENCH(BM_Decode, largest_plain, kLargest, Empty::kNone);
PNG_BENCH(BM_Decode, largest_most_fixed, kLargest, Empty::kFixed);
PNG_BENCH(BM_Decode, largest_most_full_dynamic, kLargest, Empty::kFullDynamic);
PNG_BENCH(BM_Decode, largest_most_stored, kLargest, Empty::kStored);
PNG_BENCH(BM_Check, largest_plain, kLargest, Empty::kNone);
PNG_BENCH(BM_Check, largest_most_fixed, kLargest, Empty::kFixed);
PNG_BENCH(BM_Check, largest_most_full_dynamic, kLargest, Empty::kFullDynamic);
PNG_BENCH(BM_Check, largest_most_stored, kLargest, Empty::kStored);
BENCHMARK(BM_CheckRefusesEmptyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
