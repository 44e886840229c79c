/*
 * Encodes small PNG pictures with known rows and compares the decoded bytes exactly, since PNG is
 * lossless. The decoder brings each colour type and bit depth to 8 bits per channel and
 * premultiplies RGBA, but not gray with alpha. Truncated, corrupt or oversized files must leave no
 * pixels behind.
 */
#include "engine/platform/Image.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::PngSpec;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// rows holds the samples packed as PNG stores them, so at low bit depths a byte carries several
// pixels.
PngSpec spec(int width, int height, int colorType, int bitDepth, Bytes rows) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.rows = std::move(rows);
    return s;
}

} // namespace

TEST(ImagePng, EveryColourTypeEndsInItsPixelFormat) {
    PngSpec palette = spec(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2});
    palette.palette = {{200, 100, 50}, {10, 20, 30}, {0, 0, 255}};
    // One alpha per palette entry: the first is half transparent, the second fully transparent and
    // the third opaque.
    palette.transparency = {128, 0, 255};
    PngSpec opaquePalette = spec(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x1B}); // indices 0, 1, 2, 3
    opaquePalette.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};

    struct Case {
        const char* name;
        PngSpec png;
        PF format;
        Bytes pixels;
        bool premultiplied;
    };
    // Low depths are stretched to the full range: 0xB0 is 10110000, giving 255, 0, 255, 255 and
    // four zeros, and the 4-bit samples 1 and 15 become 17 and 255. Of a 16-bit sample the first
    // byte is kept. Premultiplying takes 200 * 128 / 255 to 100, and alpha 0 clears the colour
    // altogether.
    const Case cases[] = {
        {"1-bit gray",
         spec(8, 2, PNG_COLOR_TYPE_GRAY, 1, {0xB0, 0x01}),
         PF::I8,
         {255, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255},
         false},
        {"4-bit gray", spec(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x1F}), PF::I8, {17, 255}, false},
        {"8-bit gray", spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}), PF::I8, {7, 200}, false},
        {"palette with transparency",
         palette,
         PF::RGBA8888,
         {100, 50, 25, 128, 0, 0, 0, 0, 0, 0, 255, 255},
         true},
        {"2-bit palette without transparency",
         opaquePalette,
         PF::RGB888,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         false},
        {"16-bit RGB keeps the high bytes",
         spec(2, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0, 1, 2, 3, 4, 5}),
         PF::RGB888,
         {0x12, 0xAB, 0xFF, 0, 2, 4},
         false},
        {"gray with alpha is not premultiplied",
         spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 128, 200, 0}),
         PF::AI88,
         {50, 128, 200, 0},
         false},
        {"RGBA is premultiplied",
         spec(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 128, 10, 20, 30, 0, 1, 2, 3, 255}),
         PF::RGBA8888,
         {100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255},
         true},
        {"16-bit RGBA",
         spec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {200, 9, 100, 9, 50, 9, 128, 9}),
         PF::RGBA8888,
         {100, 50, 25, 128},
         true},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.decode(fixtures::encodePng(c.png))) << c.name;
        EXPECT_EQ(image->getFileType(), engine::Image::Format::PNG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->getWidth(), c.png.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.png.height) << c.name;
        EXPECT_EQ(image.bytes(), c.pixels) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.name;
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << c.name;
    }
}

TEST(ImagePng, InterlacedDecodesLikeProgressiveRows) {
    // 7 x 5 is smaller than the 8 x 8 pattern used for interlacing, so its passes end in
    // incomplete rows and columns.
    PngSpec plain = spec(7, 5, PNG_COLOR_TYPE_RGB, 8, fixtures::gradient(7, 5, 3));
    PngSpec interlaced = plain;
    interlaced.interlaced = true;
    ImageHolder a, b;
    ASSERT_TRUE(a.decode(fixtures::encodePng(plain)));
    ASSERT_TRUE(b.decode(fixtures::encodePng(interlaced)));
    // Both are compared with the source rows and not just with each other, so a mistake shared by
    // the two paths would show.
    EXPECT_EQ(a.bytes(), plain.rows);
    EXPECT_EQ(b.bytes(), plain.rows);
}

TEST(ImagePng, DataEndingEarlyFails) {
    const Bytes png = fixtures::encodeRgbaPng(16, 16, fixtures::pattern(16 * 16 * 4));
    // 9 bytes just pass detection, and 40 end shortly after the 33 bytes of signature and image
    // header. Dropping 13 removes the 12-byte end chunk and one byte before it, so a file that
    // lacks nothing but its tail must fail too.
    for (size_t keep : {size_t(9), size_t(40), png.size() / 2, png.size() - 13}) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(Bytes(png.begin(), png.begin() + keep))) << keep;
        EXPECT_EQ(image->getData(), nullptr) << keep;
        // The format goes back to NONE even where the header had been read before the data ran
        // out.
        EXPECT_EQ(image->getRenderFormat(), PF::NONE) << keep;
    }
}

TEST(ImagePng, CorruptDataFails) {
    Bytes png = fixtures::encodeRgbaPng(8, 8, fixtures::pattern(8 * 8 * 4));
    png[png.size() / 2] ^= 0x55; // breaks the image data's checksum
    ImageHolder image;
    EXPECT_FALSE(image.decode(png));
    EXPECT_EQ(image->getData(), nullptr);
}

TEST(ImagePng, SidesAboveTheLimitAreRefusedBeforeAllocating) {
    const int limit = engine::Image::MAX_IMAGE_SIDE;
    ImageHolder atLimit, wide, tall;
    // One bit per pixel keeps these files tiny. Complete rows are supplied in all three, so the
    // side length decides the outcome: limit itself is allowed, while a wider or taller picture is
    // not.
    EXPECT_TRUE(
        atLimit.decode(fixtures::encodePng(spec(limit, 1, PNG_COLOR_TYPE_GRAY, 1, Bytes(limit / 8, 0)))));
    EXPECT_FALSE(wide.decode(
        fixtures::encodePng(spec(limit + 8, 1, PNG_COLOR_TYPE_GRAY, 1, Bytes(limit / 8 + 1, 0)))));
    EXPECT_FALSE(
        tall.decode(fixtures::encodePng(spec(1, limit + 1, PNG_COLOR_TYPE_GRAY, 1, Bytes(limit + 1, 0)))));
    EXPECT_EQ(wide->getData(), nullptr);
}
