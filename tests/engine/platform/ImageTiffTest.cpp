/*
 * Checks that TIFF files decode to premultiplied RGBA with the top row first, whatever the byte
 * order and whether or not the file has alpha. Well-formed files come from fixtures::encodeTiff.
 * Damaged ones come from handMadeTiff, which lets a test state a strip offset or byte count that
 * does not match the data. One hand-made file is decoded successfully first, which shows that the
 * builder itself is sound before its altered files are expected to fail.
 */
#include "engine/platform/Image.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// A little-endian RGB TIFF assembled by hand: header, one strip described
// by the given offset and byte count, and the strip bytes after the directory.
Bytes handMadeTiff(uint32_t width, uint32_t height, uint32_t stripOffset, uint32_t stripBytes,
                   const Bytes& strip) {
    // The 4 bytes after the signature give the directory's position: 8, directly behind this
    // header.
    Bytes out = {'I', 'I', 0x2A, 0x00};
    fixtures::putLE(out, 8, 4);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // Tags stand in ascending order, as TIFF requires. Each value is written as 4 bytes; in
    // little-endian order a 16-bit value then occupies the first two, so one layout serves both
    // field types.
    const Entry entries[] = {
        {256, 4, 1, width},      {257, 4, 1, height},      {258, 3, 1, 8}, {259, 3, 1, 1},
        {262, 3, 1, 2},          {273, 4, 1, stripOffset}, {277, 3, 1, 3}, {278, 4, 1, height},
        {279, 4, 1, stripBytes}, {284, 3, 1, 1},
    };
    fixtures::putLE(out, sizeof(entries) / sizeof(entries[0]), 2);
    for (const auto& e : entries) {
        fixtures::putLE(out, e.tag, 2);
        fixtures::putLE(out, e.type, 2);
        fixtures::putLE(out, e.count, 4);
        fixtures::putLE(out, e.value, 4);
    }
    fixtures::putLE(out, 0, 4); // no next directory
    fixtures::append(out, strip);
    return out;
}

// Header, entry count, ten entries of 12 bytes and the next-directory link: the strip starts at
// byte 134. Adding or removing an entry in handMadeTiff changes this number.
constexpr uint32_t kHandMadeStripOffset = 8 + 2 + 10 * 12 + 4;

} // namespace

TEST(ImageTiff, BothByteOrdersGivePremultipliedRgba) {
    const Bytes pixels = {200, 100, 50,  128, 10, 20, 30, 0,   1, 2, 3, 255,
                          255, 255, 255, 255, 9,  8,  7,  255, 0, 0, 0, 0};
    // Colour is scaled by alpha / 255 and rounded here to whole numbers: 200 * 128 / 255 is about
    // 100.4 and gives 100. Alpha 0 clears the colour, alpha 255 keeps it.
    const Bytes expected = {100, 50,  25,  128, 0, 0, 0, 0,   1, 2, 3, 255,
                            255, 255, 255, 255, 9, 8, 7, 255, 0, 0, 0, 0};
    for (bool bigEndian : {false, true}) {
        const Bytes tiff = fixtures::encodeTiff(3, 2, 4, pixels, bigEndian, 1);
        // Makes sure the fixture really wrote the requested byte order, or the loop could test one
        // order twice.
        ASSERT_EQ(tiff[0], bigEndian ? 'M' : 'I');
        ImageHolder image;
        ASSERT_TRUE(image.decode(tiff)) << bigEndian;
        EXPECT_EQ(image->getFileType(), engine::Image::Format::TIFF);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image->getWidth(), 3);
        EXPECT_EQ(image->getHeight(), 2);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        EXPECT_EQ(image.bytes(), expected) << bigEndian;
    }
}

TEST(ImageTiff, RgbGetsOpaqueAlphaAndRowsFromTheTop) {
    const Bytes rgb = fixtures::gradient(5, 7, 3);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::encodeTiff(5, 7, 3, rgb, true, 3)));
    const Bytes out = image.bytes();
    // Stops here on a wrong size, since the loop below indexes all 140 bytes.
    ASSERT_EQ(out.size(), 5u * 7 * 4);
    for (size_t i = 0; i < 5 * 7; ++i) {
        EXPECT_EQ(out[i * 4 + 0], rgb[i * 3 + 0]) << i;
        EXPECT_EQ(out[i * 4 + 1], rgb[i * 3 + 1]) << i;
        EXPECT_EQ(out[i * 4 + 2], rgb[i * 3 + 2]) << i;
        EXPECT_EQ(out[i * 4 + 3], 255) << i;
    }
}

TEST(ImageTiff, HandMadeFileReadsAndLyingStripsFail) {
    const Bytes strip = fixtures::pattern(2 * 2 * 3);
    ImageHolder good;
    ASSERT_TRUE(good.decode(handMadeTiff(2, 2, kHandMadeStripOffset, 12, strip)));
    // Byte 4 of the output is the first channel of the second pixel, which sits at byte 3 in the
    // strip because alpha is added on decoding.
    EXPECT_EQ(good.bytes()[4], strip[3]);

    Bytes directoryCut = handMadeTiff(2, 2, kHandMadeStripOffset, 12, strip);
    // Keeps the header, the entry count and 30 bytes of entries: two and a half of the ten
    // announced.
    directoryCut.resize(40);

    struct Case {
        const char* name;
        Bytes file;
    };
    // The intact file is 134 + 12 = 146 bytes long, so an offset of 234 lies outside it. The
    // shortened strip has 5 of its 12 bytes.
    const Case cases[] = {
        {"strip beyond the end", handMadeTiff(2, 2, kHandMadeStripOffset + 100, 12, strip)},
        {"strip cut short",
         handMadeTiff(2, 2, kHandMadeStripOffset, 12, Bytes(strip.begin(), strip.begin() + 5))},
        {"zero width", handMadeTiff(0, 2, kHandMadeStripOffset, 12, strip)},
        {"width over the limit", handMadeTiff(20000, 1, kHandMadeStripOffset, 12, strip)},
        {"directory cut off", directoryCut},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(c.file)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getRenderFormat(), PF::NONE) << c.name;
    }
}
