/*
 * Checks TGA decoding at two levels: through engine::Image, comparing pixels, format and size, and
 * through tgaLoadBuffer, whose record carries a status code. Headers come from spec(), and
 * fixtures::tga joins them with the stored pixel data into file bytes. ImageHolder owns the image
 * in the first group and TgaRecord the C record in the second, so both are released even when an
 * assertion leaves the test early. Table cases carry a name that is printed on failure, and each
 * starts with a fresh object.
 */
#include "engine/platform/Image.h"
#include "engine/platform/Tga.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using engine::Image;
using fixtures::Bytes;
using fixtures::TgaSpec;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// Fills the header fields that the tests vary; the image id and colour map keep the defaults of
// TgaSpec until a test sets them on the result. With descriptor 0 the rows come out in file order.
TgaSpec spec(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor = 0) {
    TgaSpec s;
    s.type = type;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.descriptor = descriptor;
    return s;
}

// Owns the file bytes together with the record read from them, so the buffer handed to
// tgaLoadBuffer lives as long as the record does.
struct TgaRecord {
    explicit TgaRecord(Bytes bytes) : data(std::move(bytes)) {
        info = engine::tgaLoadBuffer(data.data(), static_cast<long>(data.size()));
    }
    ~TgaRecord() {
        // The pixels go first because their pointer is read from the record. The check is for this
        // member access; free itself accepts null.
        if (info) std::free(info->imageData);
        std::free(info);
    }
    Bytes data;
    engine::tImageTGA* info = nullptr;
};

// Four 3-byte pixels in two rows, 1 to 6 and 7 to 12. No value repeats, so a swapped channel or
// row shows up in the comparison.
const Bytes kBgr2x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

TEST(ImageTga, UncompressedTypes) {
    struct Case {
        const char* name;
        TgaSpec header;
        Bytes stored;
        PF format;
        Bytes pixels;
    };
    // The first and third channels change places while alpha stays last: 1,2,3 becomes 3,2,1 and
    // 1,2,3,4 becomes 3,2,1,4. With 0x20 the row 7 to 12 comes out before the row 1 to 6, each
    // still running left to right.
    const Case cases[] = {
        {"24-bit BGR becomes RGB",
         spec(2, 2, 2, 24),
         kBgr2x2,
         PF::RGB888,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"descriptor 0x20 reverses the rows",
         spec(2, 2, 2, 24, 0x20),
         kBgr2x2,
         PF::RGB888,
         {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"32-bit BGRA becomes RGBA", spec(2, 1, 1, 32), {1, 2, 3, 4}, PF::RGBA8888, {3, 2, 1, 4}},
        {"16-bit keeps the file's bytes",
         spec(2, 2, 1, 16),
         {0x12, 0x34, 0x56, 0x78},
         PF::RGB5A1,
         {0x12, 0x34, 0x56, 0x78}},
        {"8-bit grayscale", spec(3, 3, 1, 8), {9, 99, 199}, PF::I8, {9, 99, 199}},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(image.decode(fixtures::tga(c.header, c.stored))) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::TGA) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->getWidth(), c.header.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.header.height) << c.name;
        EXPECT_EQ(image.bytes(), c.pixels) << c.name;
    }
}

TEST(ImageTga, RunLengthPackets) {
    // 0x83: one pixel repeated 4 times; 0x02: three literal pixels.
    const Bytes stored = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The run of 4 and the 3 literals fill the width of 7 exactly, and the channel swap has to
    // happen in both kinds of packet.
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::tga(spec(10, 7, 1, 24), stored)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(image.bytes(), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // A run longer than the pixels left ends with the image.
    ImageHolder longRun;
    // 0x85 asks for 6 copies but the image has 2 pixels: two are written, the rest of the run is
    // dropped, and the decode still succeeds.
    ASSERT_TRUE(longRun.decode(fixtures::tga(spec(10, 2, 1, 32), {0x85, 1, 2, 3, 4})));
    EXPECT_EQ(longRun.bytes(), (Bytes{3, 2, 1, 4, 3, 2, 1, 4}));
}

TEST(ImageTga, ImageIdAndColourMapAreSkipped) {
    TgaSpec header = spec(2, 2, 1, 24);
    // Five id bytes and a map of 2 entries of 3 bytes put 11 bytes between the 18-byte header and
    // the pixels. Skipping too few or too many would shift the colours.
    header.imageId = {'h', 'e', 'l', 'l', 'o'};
    header.colorMapType = 1;
    header.colorMapLength = 2;
    header.colorMapEntryBits = 24;
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::tga(header, {1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(image.bytes(), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ImageTga, TruncatedOrUnsupportedFilesFail) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // The first four files hold less than their header promises: the first has 6 of the 9 literal
    // bytes, the second 4 of 7 pixels. The others carry enough data for their size, so it is the
    // width, depth or type that gets them refused.
    const Case cases[] = {
        {"run-length data ending early", fixtures::tga(spec(10, 7, 1, 24), {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9})},
        {"run-length data ending at a packet", fixtures::tga(spec(10, 7, 1, 24), {0x83, 1, 2, 3})},
        {"uncompressed data ending early", fixtures::tga(spec(2, 2, 2, 24), Bytes(kBgr2x2.begin(), kBgr2x2.end() - 1))},
        {"colour map passing the end", [] {
             TgaSpec h = spec(2, 1, 1, 24);
             h.colorMapType = 1;
             h.colorMapLength = 1000;
             h.colorMapEntryBits = 24;
             Bytes f = fixtures::tga(h, {});
             // The map claims 1000 entries of 3 bytes, 3000 in all, in a file of 40 bytes.
             f.resize(40);
             return f;
         }()},
        {"zero width", fixtures::tga(spec(2, 0, 2, 24), kBgr2x2)},
        {"12-bit pixels", fixtures::tga(spec(2, 2, 1, 12), kBgr2x2)},
        {"8-bit true colour", fixtures::tga(spec(2, 2, 1, 8), {1, 2})},
        {"16-bit grayscale", fixtures::tga(spec(3, 1, 1, 16), {1, 2})},
        {"colour-mapped", fixtures::tga(spec(1, 1, 1, 8), {0})},
        {"run-length grayscale", fixtures::tga(spec(11, 1, 1, 8), {0, 0})},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(c.file)) << c.name;
        // A failed decode has to leave neither pixels nor a format behind.
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getRenderFormat(), PF::NONE) << c.name;
    }
}

TEST(TgaReader, StatusCodes) {
    struct Case {
        const char* name;
        Bytes file;
        int status;
    };
    // Seventeen bytes are one short of a TGA header. In the last case 0x81 yields 2 of the 4
    // pixels and then the data ends.
    const Case cases[] = {
        {"true colour", fixtures::tga(spec(2, 2, 2, 24), kBgr2x2), engine::TGA_OK},
        {"colour-mapped", fixtures::tga(spec(1, 1, 1, 8), {0}), engine::TGA_ERROR_INDEXED_COLOR},
        {"type 9", fixtures::tga(spec(9, 1, 1, 8), {0}), engine::TGA_ERROR_COMPRESSED_FILE},
        {"header of 17 bytes", Bytes(17, 2), engine::TGA_ERROR_MEMORY},
        {"short pixels", fixtures::tga(spec(2, 2, 2, 24), {1, 2, 3}), engine::TGA_ERROR_READING_FILE},
        {"short run-length data", fixtures::tga(spec(10, 2, 2, 24), {0x81, 1, 2, 3}),
         engine::TGA_ERROR_READING_FILE},
    };
    for (const auto& c : cases) {
        TgaRecord record(c.file);
        // A file that fails to load still gives a record, which is how the caller learns the
        // status; a null buffer gives no record at all.
        ASSERT_NE(record.info, nullptr) << c.name;
        EXPECT_EQ(record.info->status, c.status) << c.name;
        EXPECT_EQ(record.info->imageData != nullptr, c.status == engine::TGA_OK) << c.name;
    }
    EXPECT_EQ(engine::tgaLoadBuffer(nullptr, 100), nullptr);
}

TEST(TgaReader, SizesAreUnsigned) {
    // 40000 is negative as a signed 16-bit number; it must read as 40000 and be refused as too wide.
    TgaRecord record(fixtures::tga(spec(2, 40000, 1, 24), Bytes(30, 0)));
    ASSERT_NE(record.info, nullptr);
    // Taken as signed, the width would be 40000 - 65536 = -25536.
    EXPECT_EQ(record.info->width, 40000);
    EXPECT_EQ(record.info->status, engine::TGA_ERROR_READING_FILE);
    EXPECT_EQ(record.info->imageData, nullptr);
}
