// Writes the seed corpus of the image fuzzer: one small file of every kind
// the decoder reads, made with the image libraries' encoders or assembled
// byte by byte.
//
// Usage: make_image_corpus <directory>

#include "tests/support/ImageFixtures.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using fixtures::Bytes;

namespace {

std::vector<std::pair<std::string, Bytes>> seeds() {
    std::vector<std::pair<std::string, Bytes>> out;
    // Takes the bytes by value and moves them into the list. A named buffer such as rgbaPng is
    // copied on the way in and can be used again.
    auto add = [&](const std::string& name, Bytes bytes) { out.emplace_back(name, std::move(bytes)); };

    // Eight pixels at one bit fill one byte, so the two rows are B0 (10110000) and 01 (00000001).
    fixtures::PngSpec gray1;
    gray1.width = 8;
    gray1.height = 2;
    gray1.colorType = PNG_COLOR_TYPE_GRAY;
    gray1.bitDepth = 1;
    gray1.rows = {0xB0, 0x01};
    add("gray1.png", fixtures::encodePng(gray1));

    // Each row byte is an index into the palette, and transparency runs parallel to it: index 0
    // has alpha 128, index 1 is fully transparent and index 2 opaque.
    fixtures::PngSpec palette;
    palette.width = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0, 1, 2};
    palette.palette = {{200, 100, 50}, {10, 20, 30}, {0, 0, 255}};
    palette.transparency = {128, 0, 255};
    add("palette_trns.png", fixtures::encodePng(palette));

    // Two pixels of three 16-bit channels take 2 * 3 * 2 = 12 bytes.
    fixtures::PngSpec rgb16;
    rgb16.width = 2;
    rgb16.bitDepth = 16;
    rgb16.rows = fixtures::pattern(12);
    add("rgb16.png", fixtures::encodePng(rgb16));

    fixtures::PngSpec grayAlpha;
    grayAlpha.width = 2;
    grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grayAlpha.rows = {50, 128, 200, 0};
    add("gray_alpha.png", fixtures::encodePng(grayAlpha));

    // At 7 by 5 all seven interlacing passes still hold pixels: the second starts at column 4 and
    // the third at row 4, so a width or height of 4 would leave one empty.
    fixtures::PngSpec interlaced;
    interlaced.width = 7;
    interlaced.height = 5;
    interlaced.rows = fixtures::gradient(7, 5, 3);
    interlaced.interlaced = true;
    add("interlaced.png", fixtures::encodePng(interlaced));

    // One PNG of 4 * 4 * 4 = 64 pixel bytes is saved bare and in two wrappers, so the three seeds
    // share the same image.
    const Bytes rgbaPng = fixtures::encodeRgbaPng(4, 4, fixtures::pattern(64));
    add("rgba.png", rgbaPng);
    add("rgba.png.gz", fixtures::gzip(rgbaPng));
    add("rgba.png.enz", fixtures::enz(rgbaPng));

    add("gray.jpg", fixtures::encodeJpeg(16, 8, 1, fixtures::gradient(16, 8, 1)));
    add("colour.jpg", fixtures::encodeJpeg(16, 16, 3, fixtures::gradient(16, 16, 3)));
    add("progressive.jpg", fixtures::encodeJpeg(16, 16, 3, fixtures::gradient(16, 16, 3), 80, true));

    add("rgba_le.tif", fixtures::encodeTiff(3, 2, 4, fixtures::pattern(24), false, 1));
    add("rgb_be.tif", fixtures::encodeTiff(5, 3, 3, fixtures::gradient(5, 3, 3), true, 2));

    add("rgb.webp", fixtures::encodeWebp(6, 4, fixtures::gradient(6, 4, 3), false));
    add("rgba.webp", fixtures::encodeWebp(2, 2, fixtures::pattern(16), true));
    add("lossy.webp", fixtures::encodeLossyWebp(16, 16, fixtures::gradient(16, 16, 3)));

    add("rgba8888_v2.pvr", fixtures::pvr2(4, 4, 0x12, fixtures::pattern(64 + 16 + 16)));
    add("pvrtc4_v2.pvr", fixtures::pvr2(8, 8, 0x19, fixtures::pattern(128)));
    add("pvrtc2_v3.pvr", fixtures::pvr3(1, 16, 8, 2, fixtures::pattern(64)));
    // The sum lists the mip levels: 8x8 is four blocks of 8 bytes, and 4x4, 2x2 and 1x1 still need
    // one whole block each.
    add("etc1_v3.pvr", fixtures::pvr3(6, 8, 8, 4, fixtures::pattern(32 + 8 + 8 + 8)));
    // Two bytes a pixel over three levels: 4x2 takes 16, 2x1 takes 4 and 1x1 takes 2.
    add("rgb565_v3_meta.pvr", fixtures::pvr3(0x0005060500626772ULL, 4, 2, 3, fixtures::pattern(16 + 4 + 2), 2,
                                             fixtures::pattern(8)));

    // Sizes round up to whole 4x4 blocks, so 5x3 needs two blocks of 8 bytes.
    add("etc1.pkm", fixtures::pkm(5, 3, fixtures::pattern(16)));
    add("dxt1.dds", fixtures::dds(8, 8, 4, "DXT1", fixtures::pattern(32 + 8 + 8 + 8)));
    // The 6x6 level rounds up to four 16-byte blocks, 64 in all, and the 3x3 level to one.
    add("dxt5.dds", fixtures::dds(6, 6, 2, "DXT5", fixtures::pattern(64 + 16)));
    add("atc.ktx", fixtures::ktx(8, 8, 0x8C92, {fixtures::pattern(32), fixtures::pattern(8)}, 16));
    add("atc_alpha.ktx", fixtures::ktx(4, 4, 0x87EE, {fixtures::pattern(16)}));

    fixtures::TgaSpec tga24;
    tga24.width = 2;
    tga24.height = 2;
    add("bgr24.tga", fixtures::tga(tga24, fixtures::pattern(12)));
    fixtures::TgaSpec rle;
    rle.type = 10;
    rle.width = 7;
    rle.depth = 32;
    rle.descriptor = 0x20;
    // 0x83 repeats the pixel 1, 2, 3, 4 four times; 0x02 announces three literal pixels, the 12
    // bytes from 5 to 16. Together they fill the width of 7.
    add("rle32.tga", fixtures::tga(rle, {0x83, 1, 2, 3, 4, 0x02, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // In a TGA the image id and colour map come before the pixels, even for a gray image: 2 + 2 *
    // 3 = 8 bytes to pass before 9 and 99.
    fixtures::TgaSpec idmap;
    idmap.type = 3;
    idmap.width = 2;
    idmap.depth = 8;
    idmap.imageId = {'i', 'd'};
    idmap.colorMapType = 1;
    idmap.colorMapLength = 2;
    idmap.colorMapEntryBits = 24;
    add("gray_id_map.tga", fixtures::tga(idmap, {9, 99}));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    int written = 0;
    for (const auto& seed : seeds()) {
        const std::string path = std::string(argv[1]) + "/seed_" + seed.first;
        FILE* file = std::fopen(path.c_str(), "wb");
        // The null test comes first so that fwrite never gets a null file. A short write counts as
        // failure and ends the run, leaving the seeds already written in place.
        if (!file || std::fwrite(seed.second.data(), 1, seed.second.size(), file) != seed.second.size()) {
            std::fprintf(stderr, "make_image_corpus: cannot write %s\n", path.c_str());
            if (file) std::fclose(file);
            return 1;
        }
        std::fclose(file);
        ++written;
    }
    std::printf("make_image_corpus: %d seeds in %s\n", written, argv[1]);
    return 0;
}
