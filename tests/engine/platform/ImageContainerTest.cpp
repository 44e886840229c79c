// PKM, DDS and KTX containers.

#include "engine/platform/Image.h"
#include "engine/platform/atitc.h"
#include "engine/platform/etc1.h"
#include "engine/platform/s3tc.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using engine::Image;
using fixtures::Bytes;
using imagetest::Capabilities;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// Clears the simulated GPU capabilities on both sides of a test. They are shared static state, so
// a test that switches ATITC on would otherwise leave the next one with compressed blocks where it
// expects decoded RGBA pixels.
class ImageContainerTest : public ::testing::Test {
protected:
    void SetUp() override { Capabilities::reset(); }
    void TearDown() override { Capabilities::reset(); }
};

// Gathers the byte length of each mipmap in level order, so one vector comparison checks both how
// many levels there are and how large each is. An image without mipmaps gives an empty vector.
std::vector<int> levelLengths(const ImageHolder& image) {
    std::vector<int> out;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i)
        out.push_back(image->getMipmaps()[i].len);
    return out;
}

// Gets the expected pixels by calling the decoder directly on the blocks from offset onwards. w
// and h are the real size of the level, not rounded up to whole blocks, and the result has four
// bytes per pixel with no row padding.
Bytes s3tcDecoded(const Bytes& blocks, size_t offset, int w, int h, int flag) {
    Bytes out(static_cast<size_t>(w) * h * 4, 0);
    // The last argument is what remains of the payload after offset, which can cover later levels
    // too, not the size of this level alone.
    s3tc_decode(blocks.data() + offset, out.data(), w, h, flag, blocks.size() - offset);
    return out;
}

// Same idea for ATITC blocks. It needs no offset because the KTX tests keep each level in a vector
// of its own.
Bytes atitcDecoded(const Bytes& blocks, int w, int h, int flag) {
    Bytes out(static_cast<size_t>(w) * h * 4, 0);
    atitc_decode(blocks.data(), out.data(), w, h, flag, blocks.size());
    return out;
}

// A DXT1 block of one solid colour (565), opaque.
Bytes solidDxt1(uint16_t colour) {
    // A DXT1 block is two 565 end colours followed by sixteen 2-bit indices, 8 bytes in all. Zero
    // indices make each pixel take the first end colour, and a first colour above the second
    // selects the mode without transparency.
    Bytes out;
    fixtures::putLE(out, colour, 2);
    fixtures::putLE(out, 0, 2);
    fixtures::putLE(out, 0, 4);
    return out;
}

} // namespace

// --- PKM ------------------------------------------------------------------

TEST_F(ImageContainerTest, PkmDecodesToRgb) {
    const Bytes blocks = fixtures::pattern(16, 21); // 5 x 3: two blocks
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::pkm(5, 3, blocks)));
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    // Three bytes per pixel and a stride of 15, which is 5 * 3, so rows follow each other without
    // padding although the blocks cover 8 x 4 pixels.
    Bytes expected(5 * 3 * 3);
    ASSERT_EQ(etc1_decode_image(blocks.data(), expected.data(), 5, 3, 3, 15), 0);
    EXPECT_EQ(image.bytes(), expected);
    // A PKM picture reports no mipmaps at all, while a DDS file with a single level reports one.
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
}

TEST_F(ImageContainerTest, PkmWithoutItsBlocksOrSizeFails) {
    ImageHolder zero, shortBlocks, tooWide;
    // The zero width comes with a full block of data, so missing data cannot be what makes it
    // fail.
    EXPECT_FALSE(zero.decode(fixtures::pkm(0, 4, fixtures::pattern(8))));
    // 8 x 8 pixels are four blocks of 8 bytes, 32 in all, so 31 is one byte short.
    EXPECT_FALSE(shortBlocks.decode(fixtures::pkm(8, 8, fixtures::pattern(31))));
    // 20000 x 4 pixels are 5000 blocks and the payload holds them all, which leaves the width as
    // the reason to refuse.
    EXPECT_FALSE(tooWide.decode(fixtures::pkm(20000, 4, fixtures::pattern(5000 * 8))));
    EXPECT_EQ(shortBlocks->getFileType(), Image::Format::ETC);
    EXPECT_EQ(shortBlocks->getData(), nullptr);
}

// --- DDS ------------------------------------------------------------------

TEST_F(ImageContainerTest, DdsMipmapCountZeroIsOneLevel) {
    // In 565 this is red at its maximum of 31 with no green or blue. The decoder widens it by a
    // shift, 31 * 8 = 248, hence the 0xF8 rather than 0xFF below.
    const Bytes block = solidDxt1(0xF800);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::dds(4, 4, 0, "DXT1", block)));
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(levelLengths(image), (std::vector<int>{64}));
    const Bytes pixels = image.bytes();
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(Bytes(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4), (Bytes{0xF8, 0, 0, 0xFF}));
}

TEST_F(ImageContainerTest, DdsDxt5ChainDecodesEveryLevelIncludingTheSmallest) {
    // 64 x 64 down to 1 x 1: 256 + 64 + 16 + 4 + 1 + 1 + 1 blocks of 16 bytes.
    const Bytes payload = fixtures::pattern((256 + 64 + 16 + 4 + 1 + 1 + 1) * 16, 5);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::dds(64, 64, 7, "DXT5", payload)));
    ASSERT_EQ(levelLengths(image), (std::vector<int>{16384, 4096, 1024, 256, 64, 16, 4}));
    // The data length covers the whole decoded chain here, not just the first level.
    EXPECT_EQ(image->getDataLen(), 16384 + 4096 + 1024 + 256 + 64 + 16 + 4);
    const int sides[] = {64, 32, 16, 8, 4, 2, 1};
    size_t offset = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(image.level(i), s3tcDecoded(payload, offset, sides[i], sides[i], DXT5)) << i;
        // Sides round up to whole blocks: (2 + 3) / 4 and (1 + 3) / 4 are both 1, so the 2 x 2 and
        // 1 x 1 levels still use 16 bytes each. Dividing without rounding up would leave the
        // offset standing still.
        offset += static_cast<size_t>((sides[i] + 3) / 4) * ((sides[i] + 3) / 4) * 16;
    }
    // The 2 x 2 level is the top-left corner of its block, not transparent black.
    const Bytes corner = s3tcDecoded(payload, offset - 32, 4, 4, DXT5);
    // After the loop offset is at the end of the payload, so the 32 bytes before it are the blocks
    // of the 2 x 2 and the 1 x 1 level, and corner is the first of these decoded at full size.
    const Bytes level5 = image.level(5);
    // Eight bytes are the first row of two pixels. The second row could not be compared in the
    // same run, since it starts at byte 8 in the level but at byte 16 in the 4 x 4 corner.
    EXPECT_EQ(Bytes(level5.begin(), level5.begin() + 8), Bytes(corner.begin(), corner.begin() + 8));
}

TEST_F(ImageContainerTest, DdsSizesNotAMultipleOfFour) {
    const Bytes payload = fixtures::pattern(4 * 8 + 1 * 8, 9); // 6 x 6: 2 x 2 blocks; 3 x 3: one block
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::dds(6, 6, 2, "DXT1", payload)));
    // The decoded lengths follow the real sizes, 6 * 6 * 4 = 144 and 3 * 3 * 4 = 36, while the
    // blocks read are those of 8 x 8 and 4 x 4.
    ASSERT_EQ(levelLengths(image), (std::vector<int>{144, 36}));
    EXPECT_EQ(image.level(0), s3tcDecoded(payload, 0, 6, 6, DXT1));
    EXPECT_EQ(image.level(1), s3tcDecoded(payload, 32, 3, 3, DXT1));
}

TEST_F(ImageContainerTest, DdsLevelCountStopsAtTheSmallestLevel) {
    // The header asks for 5 levels; a 4 x 4 image has three (4, 2, 1).
    ImageHolder image;
    // 48 bytes are exactly three DXT3 blocks, so a walk that went on to a fourth level would run
    // out of data and fail.
    ASSERT_TRUE(image.decode(fixtures::dds(4, 4, 5, "DXT3", fixtures::pattern(48))));
    EXPECT_EQ(levelLengths(image), (std::vector<int>{64, 16, 4}));
}

TEST_F(ImageContainerTest, DdsBrokenFilesFail) {
    Bytes shortHeader = fixtures::dds(4, 4, 1, "DXT1", Bytes(8, 0));
    // The magic and header take 128 bytes; this leaves one less and drops the block as well.
    shortHeader.resize(127);
    struct Case {
        const char* name;
        Bytes file;
    };
    // The short payloads miss by one byte: 8 x 8 needs 32, and with its 4 x 4 level 40, against 31
    // and 39 given. The last case carries enough data for the fifteen levels a width of 16384 has,
    // so it is the count of 17 that is refused, not cut down like the 5 in the test above.
    const Case cases[] = {
        {"unknown four-character code", fixtures::dds(4, 4, 1, "DXT2", fixtures::pattern(16))},
        {"uncompressed code", fixtures::dds(4, 4, 1, "\0\0\0\0", fixtures::pattern(64))},
        {"header cut short", shortHeader},
        {"payload short of the first level", fixtures::dds(8, 8, 1, "DXT1", fixtures::pattern(31))},
        {"payload short of a later level", fixtures::dds(8, 8, 2, "DXT1", fixtures::pattern(32 + 7))},
        {"zero width", fixtures::dds(0, 4, 1, "DXT1", fixtures::pattern(8))},
        {"width over the limit", fixtures::dds(1u << 20, 4, 1, "DXT1", fixtures::pattern(64))},
        {"seventeen levels", fixtures::dds(16384, 1, 17, "DXT1", fixtures::pattern(70000))},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(c.file)) << c.name;
        // A failure at a later level must also discard the levels before it, so no partial image
        // is left.
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << c.name;
    }
    ImageHolder three;
    // Three letters are enough to recognise the type, which stays recorded although the header is
    // missing.
    EXPECT_FALSE(three.decode(Bytes{'D', 'D', 'S'}));
    EXPECT_EQ(three->getFileType(), Image::Format::S3TC);
}

// --- KTX ------------------------------------------------------------------

TEST_F(ImageContainerTest, KtxSkipsKeyValueDataAndLevelSizes) {
    const Bytes level0 = fixtures::pattern(4 * 8, 1); // 8 x 8: 2 x 2 blocks
    const Bytes level1 = fixtures::pattern(8, 2);     // 4 x 4
    const Bytes level2 = fixtures::pattern(8, 3);     // 2 x 2
    const Bytes file = fixtures::ktx(8, 8, 0x8C92, {level0, level1, level2}, 16);
    // With a key-value length of 16 the first level's blocks start at byte 84.
    ASSERT_EQ(Bytes(file.begin() + 84, file.begin() + 84 + 32), level0);

    // 84 is the 64-byte header, 16 bytes of key-value data and the 4-byte size field that stands
    // before each level.
    ImageHolder image;
    ASSERT_TRUE(image.decode(file));
    EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(levelLengths(image), (std::vector<int>{256, 64, 16}));
    EXPECT_EQ(image.level(0), atitcDecoded(level0, 8, 8, ATC_RGB));
    EXPECT_EQ(image.level(1), atitcDecoded(level1, 4, 4, ATC_RGB));
    EXPECT_EQ(image.level(2), atitcDecoded(level2, 2, 2, ATC_RGB));
}

TEST_F(ImageContainerTest, KtxInternalFormatsSelectTheDecoder) {
    struct Case {
        uint32_t internalFormat;
        int flag;
        size_t blockBytes;
        PF gpuFormat;
        bool alpha;
    };
    const Case cases[] = {
        {0x8C92, ATC_RGB, 8, PF::ATC_RGB, false},
        {0x8C93, ATC_EXPLICIT_ALPHA, 16, PF::ATC_EXPLICIT_ALPHA, true},
        {0x87EE, ATC_INTERPOLATED_ALPHA, 16, PF::ATC_INTERPOLATED_ALPHA, true},
    };
    for (const auto& c : cases) {
        const Bytes blocks = fixtures::pattern(c.blockBytes, c.internalFormat);
        const Bytes file = fixtures::ktx(4, 4, c.internalFormat, {blocks});
        // Each file is decoded twice, first without and then with GPU support, into separate
        // holders so neither result depends on the other.
        Capabilities::setATITC(false);
        ImageHolder software;
        ASSERT_TRUE(software.decode(file)) << std::hex << c.internalFormat;
        EXPECT_EQ(software.bytes(), atitcDecoded(blocks, 4, 4, c.flag));

        Capabilities::setATITC(true);
        ImageHolder gpu;
        ASSERT_TRUE(gpu.decode(file));
        EXPECT_EQ(gpu->getRenderFormat(), c.gpuFormat);
        // With GPU support the blocks pass through unchanged.
        EXPECT_EQ(gpu.level(0), blocks);
        // Formats without an entry in the texture's map answer from their block layout.
        EXPECT_TRUE(gpu->isCompressed());
        EXPECT_EQ(gpu->hasAlpha(), c.alpha);
        // A block covers 16 pixels, so 8 bytes give 64 / 16 = 4 bits per pixel and 16 bytes give
        // 8.
        EXPECT_EQ(gpu->getBitPerPixel(), c.blockBytes == 8 ? 4 : 8);
    }
}

TEST_F(ImageContainerTest, KtxOnTheGpuKeepsLevelsInThePayloadCopy) {
    Capabilities::setATITC(true);
    const Bytes level0 = fixtures::pattern(8, 4), level1 = fixtures::pattern(8, 5);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::ktx(4, 4, 0x8C92, {level0, level1})));
    ASSERT_EQ(levelLengths(image), (std::vector<int>{8, 8}));
    // Level addresses point into the image's own buffer, so they are valid no longer than that
    // buffer.
    EXPECT_EQ(image->getMipmaps()[0].address, image->getData());
    EXPECT_EQ(image->getMipmaps()[1].address, image->getData() + 12); // after level 0 and the size field
    EXPECT_EQ(image.level(1), level1);
}

TEST_F(ImageContainerTest, KtxBrokenFilesFail) {
    const Bytes block = fixtures::pattern(8);
    Bytes kvBeyond = fixtures::ktx(4, 4, 0x8C92, {block});
    // Byte 60 is the header field with the key-value length; 1000 reaches far past the end of this
    // file.
    fixtures::patchLE32(kvBeyond, 60, 1000);
    Bytes header = fixtures::ktx(4, 4, 0x8C92, {});
    header.resize(63);
    struct Case {
        const char* name;
        Bytes file;
    };
    // The fifth argument is the key-value length and the sixth the level count written to the
    // header, which lets a count disagree with the levels supplied. An 8 x 8 level needs 32 bytes,
    // so one block of 8 is too little.
    const Case cases[] = {
        {"no levels", fixtures::ktx(4, 4, 0x8C92, {block}, 0, 0)},
        {"unknown internal format", fixtures::ktx(4, 4, 0x8D64, {block})},
        {"key-value data beyond the file", kvBeyond},
        {"header cut short", header},
        {"level beyond the file", fixtures::ktx(8, 8, 0x8C92, {block})},
        {"seventeen levels", fixtures::ktx(16384, 1, 0x8C92, {fixtures::pattern(70000)}, 0, 17)},
        {"zero height", fixtures::ktx(4, 0, 0x8C92, {block})},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(c.file)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getRenderFormat(), PF::NONE) << c.name;
    }
}
