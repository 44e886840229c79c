// Decoding cost of a 1024 x 1024 picture: PNG, JPEG and WebP files through
// the image decoder (files made once with the libraries' encoders), and the
// software block decoders on 1024 x 1024 compressed levels.

#include "engine/platform/Image.h"
#include "engine/platform/atitc.h"
#include "engine/platform/etc1.h"
#include "engine/platform/pvr.h"
#include "engine/platform/s3tc.h"

#include "tests/support/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 1024;
// Widened before multiplying, so the products with the iteration count below are 64-bit too.
constexpr int64_t kPixels = int64_t(kSide) * kSide;

using fixtures::Bytes;

// A picture with smooth areas and noise, so that no encoder gets it for free.
Bytes picture(int channels) {
    Bytes out = fixtures::gradient(kSide, kSide, channels);
    // The mask limits the noise to 0 to 15 per byte. The sum wraps at 256 in the cast, so 250 + 15
    // is stored as 9, which adds a few hard edges in bright areas.
    const Bytes noise = fixtures::pattern(out.size(), 99);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(out[i] + (noise[i] & 0x0F));
    return out;
}

const Bytes& pngFile() {
    // Encoded on the first call and kept for the process. The callers fetch the reference before
    // decodeFile starts its loop, so encoding is never timed.
    static const Bytes file = fixtures::encodeRgbaPng(kSide, kSide, picture(4));
    return file;
}

const Bytes& jpegFile() {
    static const Bytes file = fixtures::encodeJpeg(kSide, kSide, 3, picture(3), 85);
    return file;
}

const Bytes& webpFile() {
    static const Bytes file = fixtures::encodeLossyWebp(kSide, kSide, picture(3), 80);
    return file;
}

// Each iteration decodes into a fresh Image, so creating and releasing it is part of the time.
// Items are decoded pixels, whereas bytes are those of the compressed file, so the byte rate tells
// how fast input is consumed.
void decodeFile(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        auto* image = new engine::Image();
        if (!image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()))) {
            state.SkipWithError("decode failed");
            // The break skips the release at the end of the loop body, so the failed image is
            // released here.
            image->release();
            break;
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void BM_DecodePng(benchmark::State& state) {
    decodeFile(state, pngFile());
}
void BM_DecodeJpeg(benchmark::State& state) {
    decodeFile(state, jpegFile());
}
void BM_DecodeWebp(benchmark::State& state) {
    decodeFile(state, webpFile());
}

// Compressed level of 1024 x 1024 pixels at `bitsPerPixel`, filled with noise.
Bytes level(int bitsPerPixel) {
    // Multiplies before dividing by 8 to get bytes: 4 bits per pixel gives 524,288 bytes, 8 gives
    // 1,048,576 and 2 gives 262,144.
    return fixtures::pattern(static_cast<size_t>(kPixels) * bitsPerPixel / 8, 7);
}

void BM_S3tcDecode(benchmark::State& state) {
    const int flag = static_cast<int>(state.range(0));
    // DXT1 packs a 4 x 4 block into 8 bytes, or 4 bits per pixel; DXT3 and DXT5 add 8 bytes of
    // alpha, making 8 bits.
    const Bytes in = level(flag == DXT1 ? 4 : 8);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 4);
    for (auto _ : state) {
        s3tc_decode(in.data(), out.data(), kSide, kSide, flag, in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_AtitcDecode(benchmark::State& state) {
    const int flag = static_cast<int>(state.range(0));
    const Bytes in = level(flag == ATC_RGB ? 4 : 8);
    // Four output bytes per pixel, allocated once so that the loop times decoding without
    // allocation.
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 4);
    for (auto _ : state) {
        atitc_decode(in.data(), out.data(), kSide, kSide, flag, in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_PvrtcDecode(benchmark::State& state) {
    const bool twoBit = state.range(0) == 2;
    // The benchmark argument is the bits per pixel, 4 or 2. It sets the input size here and
    // becomes the decoder's 0 or 1 mode flag below, so the two must agree.
    const Bytes in = level(twoBit ? 2 : 4);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 4);
    for (auto _ : state) {
        pvrtc_decode(in.data(), kSide, kSide, out.data(), twoBit ? 1 : 0, in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_Etc1Decode(benchmark::State& state) {
    const Bytes in = level(4);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 3);
    for (auto _ : state) {
        // Output is three bytes per pixel, with a row stride of 1024 * 3 = 3072 bytes. No input
        // size is passed, so the buffer from level(4) has to cover the whole picture.
        etc1_decode_image(in.data(), out.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

} // namespace

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWebp)->Unit(benchmark::kMillisecond);
// The format constants travel as benchmark arguments and come back through state.range(0).
BENCHMARK(BM_S3tcDecode)->Arg(DXT1)->Arg(DXT3)->Arg(DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtitcDecode)
    ->Arg(ATC_RGB)
    ->Arg(ATC_EXPLICIT_ALPHA)
    ->Arg(ATC_INTERPOLATED_ALPHA)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PvrtcDecode)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc1Decode)->Unit(benchmark::kMillisecond);
