/*
 * Decodes JPEG streams made in memory and checks format, size and pixels, then damages such
 * streams to see which faults are fatal. Loss of scan data is tolerated and still gives a full
 * buffer, whereas a missing or cut header, or a frame size out of range, gives no image. Because
 * JPEG is lossy, colours are compared within a tolerance.
 */
#include "engine/platform/Image.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fixtures::Bytes;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// The sizes are compared first, so the loop cannot index past expected. A failed assertion leaves
// this helper, not the calling test.
void expectNear(const Bytes& actual, const Bytes& expected, int tolerance, const char* name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_LE(std::abs(int(actual[i]) - int(expected[i])), tolerance) << name << " byte " << i;
    }
}

// Repeats one pixel value; the number of components is the length of value.
Bytes flat(size_t pixels, std::initializer_list<uint8_t> value) {
    Bytes out;
    for (size_t i = 0; i < pixels; ++i)
        out.insert(out.end(), value);
    return out;
}

// Offset of the frame header's height field (SOF0 or SOF2 marker + 5).
size_t frameSizeOffset(const Bytes& jpeg) {
    // Starts behind the two-byte start marker and stops early enough that the four size bytes at i
    // + 5 to i + 8 exist. Marker, segment length and precision take the five bytes before them.
    // Zero means not found.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    }
    return 0;
}

} // namespace

TEST(ImageJpeg, GrayAndColourPictures) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
        PF format;
        Bytes pixels;
    };
    const Case cases[] = {
        {"grayscale", 1, false, PF::I8, flat(16 * 8, {100})},
        {"colour", 3, false, PF::RGB888, flat(16 * 8, {200, 100, 50})},
        {"progressive colour", 3, true, PF::RGB888, flat(16 * 8, {30, 160, 220})},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.decode(fixtures::encodeJpeg(16, 8, c.components, c.pixels, 95, c.progressive)))
            << c.name;
        EXPECT_EQ(image->getFileType(), engine::Image::Format::JPG);
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->getWidth(), 16);
        EXPECT_EQ(image->getHeight(), 8);
        EXPECT_EQ(image->getDataLen(), 16 * 8 * c.components) << c.name;
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        // Flat pictures at quality 95 lose very little, so 3 steps per byte is enough.
        expectNear(image.bytes(), c.pixels, 3, c.name);
    }
}

TEST(ImageJpeg, BrokenStreamsFailWithoutEndingTheProcess) {
    const Bytes jpeg = fixtures::encodeJpeg(16, 16, 3, fixtures::gradient(16, 16, 3));
    // Start and end markers with nothing between them. The extra zero brings the length to the 5
    // bytes needed for detection.
    Bytes noFrame = {0xFF, 0xD8, 0xFF, 0xD9, 0x00};
    Bytes garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
    Bytes headerCut(jpeg.begin(), jpeg.begin() + 100);
    // Returning at all is part of the check, since an error handler that exits would end the whole
    // test run.
    for (const Bytes& bad : {noFrame, garbage, headerCut}) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(bad));
        EXPECT_EQ(image->getData(), nullptr);
    }
}

TEST(ImageJpeg, ScanDataEndingEarlyStillGivesAWholeBuffer) {
    // The library pads missing scan data and goes on: the image keeps its full size.
    // Noise makes the scan data much larger than the tables in front of it.
    const Bytes jpeg = fixtures::encodeJpeg(32, 32, 3, fixtures::pattern(32 * 32 * 3));
    ImageHolder image;
    ASSERT_TRUE(image.decode(Bytes(jpeg.begin(), jpeg.end() - jpeg.size() / 4)));
    EXPECT_EQ(image->getDataLen(), 32 * 32 * 3);
}

TEST(ImageJpeg, FrameSizesAboveTheLimitAreRefused) {
    Bytes jpeg = fixtures::encodeJpeg(16, 16, 1, Bytes(256, 128));
    const size_t at = frameSizeOffset(jpeg);
    // Without a frame header the offset would be 0 and the patches below would overwrite the start
    // marker.
    ASSERT_NE(at, 0u);
    struct Case {
        unsigned height, width;
        bool ok;
    };
    // The first case writes back the size already there, which shows that patching alone does not
    // break the stream. Height comes before width, high byte first: 20000 is 0x4E20, stored as
    // 0x4E and 0x20.
    for (const Case c :
         {Case{16, 16, true}, Case{16, 20000, false}, Case{20000, 16, false}, Case{0, 16, false}}) {
        Bytes patched = jpeg;
        patched[at] = static_cast<uint8_t>(c.height >> 8);
        patched[at + 1] = static_cast<uint8_t>(c.height);
        patched[at + 2] = static_cast<uint8_t>(c.width >> 8);
        patched[at + 3] = static_cast<uint8_t>(c.width);
        ImageHolder image;
        EXPECT_EQ(image.decode(patched), c.ok) << c.width << " x " << c.height;
    }
}
