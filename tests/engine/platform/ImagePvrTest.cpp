/*
 * Runs both PVR versions through the image loader, once as if the GPU supported a format and once
 * as if it did not. Version 2 states a data length, from which the levels are counted until it is
 * used up; version 3 states the level count and may carry metadata before the pixels. Compressed
 * levels are kept as they are or decoded one by one, depending on simulated capabilities that are
 * shared by the whole process and therefore reset around each test. Level lengths are compared
 * first, since the offsets of later levels follow from them.
 */
#include "engine/platform/Image.h"
#include "engine/platform/etc1.h"
#include "engine/platform/pvr.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using engine::Image;
using fixtures::Bytes;
using imagetest::Capabilities;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

class ImagePvrTest : public ::testing::Test {
protected:
    void SetUp() override { Capabilities::reset(); }
    // The premultiplied setting belongs to the class, not to an image, so it has to be put back
    // here or it would change later version 2 decodes.
    void TearDown() override {
        Capabilities::reset();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }
};

// Level lengths in order, from the largest level down; the vector's size gives the level count.
std::vector<int> pvrLevelLengths(const ImageHolder& image) {
    std::vector<int> out;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i)
        out.push_back(image->getMipmaps()[i].len);
    return out;
}

// Calls the PVRTC decoder directly for one level to get the expected RGBA pixels. The last
// argument is what remains of the payload from offset on, which may include later levels.
Bytes pvrtcDecoded(const Bytes& payload, size_t offset, int w, int h, bool twoBit) {
    Bytes out(static_cast<size_t>(w) * h * 4);
    pvrtc_decode(payload.data() + offset, w, h, out.data(), twoBit ? 1 : 0, payload.size() - offset);
    return out;
}

// Expected pixels of one ETC1 level, three bytes each and without row padding. The decoder's
// status is checked here as well, so a comparison with an undecoded buffer cannot pass unnoticed.
Bytes etcDecoded(const Bytes& payload, size_t offset, unsigned w, unsigned h) {
    Bytes out(static_cast<size_t>(w) * h * 3);
    EXPECT_EQ(etc1_decode_image(payload.data() + offset, out.data(), w, h, 3, static_cast<int>(w * 3)), 0);
    return out;
}

// A version 3 format made of two halves: the low four bytes name the channels by letter and the
// high four give the bits of each.
constexpr uint64_t kRgba8888 = 0x0808080861626772ULL;

} // namespace

TEST_F(ImagePvrTest, Version2LevelsFollowTheDataLength) {
    // Exactly the sum of the nine levels listed below, from 262144 down to the two of 16 bytes.
    const Bytes payload = fixtures::pattern(349536);
    ImageHolder one;
    // The stated length, 256 * 256 * 4, ends after the first level, so the bytes that follow it in
    // the file must not be counted as more levels.
    ASSERT_TRUE(one.decode(fixtures::pvr2(256, 256, 0x12, 262144, payload)));
    EXPECT_EQ(one->getFileType(), Image::Format::PVR);
    EXPECT_EQ(one->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(pvrLevelLengths(one), (std::vector<int>{262144}));

    ImageHolder chain;
    ASSERT_TRUE(chain.decode(fixtures::pvr2(256, 256, 0x12, payload)));
    // The 2 x 2 level and the 1 x 1 level (counted as 2 x 2) take 16 bytes each.
    EXPECT_EQ(pvrLevelLengths(chain), (std::vector<int>{262144, 65536, 16384, 4096, 1024, 256, 64, 16, 16}));
    EXPECT_EQ(chain->getData(), chain->getMipmaps()[0].address);
    // Uncompressed levels stay together in one buffer and are addressed by offset.
    EXPECT_EQ(chain->getMipmaps()[1].address, chain->getData() + 262144);
    EXPECT_EQ(chain.level(8), Bytes(payload.end() - 16, payload.end()));
    // The size must still be that of the first level after the walk has halved its way down to the
    // last.
    EXPECT_EQ(chain->getWidth(), 256);
    EXPECT_EQ(chain->getHeight(), 256);
}

TEST_F(ImagePvrTest, Version2LastLevelMayStopAtItsRealSize) {
    // A 1 x 1 level stored as its 4 real bytes, not the 16 of the 2 x 2 minimum.
    ImageHolder image;
    // The 2 x 2 level takes 16 bytes and leaves 4, less than the usual minimum but just enough for
    // one RGBA pixel.
    ASSERT_TRUE(image.decode(fixtures::pvr2(2, 2, 0x12, fixtures::pattern(20))));
    EXPECT_EQ(pvrLevelLengths(image), (std::vector<int>{16, 4}));
    ImageHolder shortLevel;
    // Here 3 bytes are left, which is less than a single pixel, so the whole file is refused.
    EXPECT_FALSE(shortLevel.decode(fixtures::pvr2(2, 2, 0x12, fixtures::pattern(19))));
}

TEST_F(ImagePvrTest, Version2Pvrtc4OnTheGpuKeepsTheCompressedLevels) {
    Capabilities::setPVRTC(true);
    const Bytes payload = fixtures::pattern(128);
    ImageHolder image;
    // At 4 bits per pixel 8 x 8 needs 32 bytes, which is already the minimum for this format; four
    // levels of 32 use up the 128.
    ASSERT_TRUE(image.decode(fixtures::pvr2(8, 8, 0x19, payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::PVRTC4A);
    EXPECT_TRUE(image->isCompressed());
    EXPECT_EQ(image->getBitPerPixel(), 4);
    // 2 x 2 words of 8 bytes for the 8 x 8 level and for every smaller one.
    EXPECT_EQ(pvrLevelLengths(image), (std::vector<int>{32, 32, 32, 32}));
    EXPECT_EQ(image.bytes(), payload);
}

TEST_F(ImagePvrTest, Version2PvrtcWithoutGpuSupportIsDecodedPerLevel) {
    const Bytes payload = fixtures::pattern(128, 7);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::pvr2(8, 8, 0x19, payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->isCompressed());
    // Decoded levels have their true sizes, 8 * 8 * 4 = 256 down to 4 for one pixel, although each
    // one takes 32 bytes in the file.
    ASSERT_EQ(pvrLevelLengths(image), (std::vector<int>{256, 64, 16, 4}));
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    // After decoding, the data length covers the first level only. When the levels stay compressed
    // it covers the whole payload.
    EXPECT_EQ(image->getDataLen(), 256);
    const int sides[] = {8, 4, 2, 1};
    // The source moves on by 32 bytes per level whatever its size, because the minimum of 2 x 2
    // words applies to each.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.level(i), pvrtcDecoded(payload, 32 * i, sides[i], sides[i], false)) << i;
}

TEST_F(ImagePvrTest, Version2FormatAndSizeRules) {
    ImageHolder rgb555, npot, bgra;
    // The three payloads are as long as their sizes need, so format, side length or capability is
    // the reason for refusal.
    EXPECT_FALSE(rgb555.decode(fixtures::pvr2(4, 4, 0x14, fixtures::pattern(32))));
    EXPECT_FALSE(npot.decode(fixtures::pvr2(100, 64, 0x12, fixtures::pattern(100 * 64 * 4))));
    EXPECT_FALSE(bgra.decode(fixtures::pvr2(2, 2, 0x1A, fixtures::pattern(16))));

    // The same two files are now accepted, so a side of 100 and the BGRA format depend on the
    // capabilities and not on the file.
    Capabilities::setNPOT(true);
    Capabilities::setBGRA8888(true);
    ImageHolder npotSupported, bgraSupported;
    ASSERT_TRUE(npotSupported.decode(fixtures::pvr2(100, 64, 0x12, fixtures::pattern(100 * 64 * 4))));
    EXPECT_EQ(npotSupported->getWidth(), 100);
    ASSERT_TRUE(bgraSupported.decode(fixtures::pvr2(2, 2, 0x1A, fixtures::pattern(16))));
    EXPECT_EQ(bgraSupported->getRenderFormat(), PF::BGRA8888);
}

TEST_F(ImagePvrTest, Version2CodesMapToPixelFormats) {
    struct Case {
        uint32_t code;
        PF format;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {0x10, PF::RGBA4444, 2}, {0x11, PF::RGB5A1, 2}, {0x12, PF::RGBA8888, 4}, {0x13, PF::RGB565, 2},
        {0x15, PF::RGB888, 3},   {0x16, PF::I8, 1},     {0x17, PF::AI88, 2},     {0x1B, PF::A8, 1},
    };
    for (const auto& c : cases) {
        // The payload is exactly one level long, and since the level count comes from the length,
        // one mipmap is expected.
        const Bytes payload = fixtures::pattern(4 * 4 * c.bytesPerPixel, c.code);
        ImageHolder image;
        ASSERT_TRUE(image.decode(fixtures::pvr2(4, 4, c.code, payload))) << c.code;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.code;
        // Uncompressed formats are passed through byte for byte, without widening 16-bit pixels.
        EXPECT_EQ(image.bytes(), payload) << c.code;
        EXPECT_EQ(image->getNumberOfMipmaps(), 1) << c.code;
    }
}

TEST_F(ImagePvrTest, PremultipliedFlagComesFromTheClassForVersion2AndTheFileForVersion3) {
    // The class setting is kept opposite to the file's own flag in both version 3 decodes: on for
    // the plain file and off for the flagged one. A loader that mixed up the two sources would
    // fail at least one of them.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    ImageHolder v2, v3plain, v3flagged;
    ASSERT_TRUE(v2.decode(fixtures::pvr2(2, 2, 0x12, fixtures::pattern(16))));
    EXPECT_TRUE(v2->hasPremultipliedAlpha());
    ASSERT_TRUE(v3plain.decode(fixtures::pvr3(kRgba8888, 2, 2, 1, fixtures::pattern(16))));
    EXPECT_FALSE(v3plain->hasPremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(false);
    ASSERT_TRUE(v3flagged.decode(fixtures::pvr3(kRgba8888, 2, 2, 1, fixtures::pattern(16), 0x02)));
    EXPECT_TRUE(v3flagged->hasPremultipliedAlpha());
}

TEST_F(ImagePvrTest, Version3SkipsMetadataAndWalksItsLevelCount) {
    const Bytes metadata = fixtures::pattern(12, 3);
    // 32 bytes for 4 x 2, 8 for 2 x 1 and 4 for 1 x 1. A side stops at 1 instead of reaching 0,
    // and there is no 2 x 2 minimum as in version 2.
    const Bytes payload = fixtures::pattern(4 * 2 * 4 + 2 * 1 * 4 + 4, 5);
    ImageHolder image;
    // The 12 bytes of metadata lie between header and pixels. If they were not skipped, each level
    // would be shifted and the comparison with the payload would fail.
    ASSERT_TRUE(image.decode(fixtures::pvr3(kRgba8888, 4, 2, 3, payload, 0, metadata)));
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    // 4 x 2, 2 x 1, 1 x 1: each level exactly its own bytes.
    EXPECT_EQ(pvrLevelLengths(image), (std::vector<int>{32, 8, 4}));
    EXPECT_EQ(image.level(2), Bytes(payload.end() - 4, payload.end()));
    EXPECT_EQ(image.bytes(), payload);
}

TEST_F(ImagePvrTest, Version3Etc1IsDecodedToRgbLevels) {
    // ETC1 uses 8 bytes per 4 x 4 block: 64 x 64 is 16 * 16 blocks or 2048 bytes, then 512 and
    // 128.
    const Bytes payload = fixtures::pattern(2048 + 512 + 128, 11);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::pvr3(6, 64, 64, 3, payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    // Three bytes per pixel after decoding, 64 * 64 * 3 = 12288, and a quarter of that for each
    // further level.
    ASSERT_EQ(pvrLevelLengths(image), (std::vector<int>{12288, 3072, 768}));
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 12288);
    EXPECT_EQ(image.level(0), etcDecoded(payload, 0, 64, 64));
    EXPECT_EQ(image.level(1), etcDecoded(payload, 2048, 32, 32));
    // 2560 is 2048 + 512, the compressed and not the decoded length of the two levels before it.
    EXPECT_EQ(image.level(2), etcDecoded(payload, 2560, 16, 16));
}

TEST_F(ImagePvrTest, Etc1LevelsNotAMultipleOfFourDecodeEveryBlock) {
    // 10 x 10 needs 3 x 3 blocks; the 5 x 5 level 2 x 2; then 2 x 2 and 1 x 1 one block each.
    const Bytes payload = fixtures::pattern(72 + 32 + 8 + 8, 13);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::pvr3(6, 10, 10, 4, payload)));
    // Partial blocks are cut to the real size: 10 * 10 * 3 = 300 although nine blocks cover 12 x
    // 12 pixels.
    ASSERT_EQ(pvrLevelLengths(image), (std::vector<int>{300, 75, 12, 3}));
    EXPECT_EQ(image.level(0), etcDecoded(payload, 0, 10, 10));
    EXPECT_EQ(image.level(1), etcDecoded(payload, 72, 5, 5));
    // The last block starts after 72 + 32 + 8 = 112 bytes.
    EXPECT_EQ(image.level(3), etcDecoded(payload, 112, 1, 1));

    ImageHolder cut;
    // Nine blocks take 72 bytes, so 71 is one short. Dividing 10 by 4 without rounding up would
    // ask for just four blocks and accept this file.
    EXPECT_FALSE(cut.decode(fixtures::pvr3(6, 10, 10, 1, Bytes(payload.begin(), payload.begin() + 71))));
}

TEST_F(ImagePvrTest, Version3Pvrtc2WithoutGpuSupport) {
    // At 2 bits per pixel 16 x 8 takes 32 bytes. The 8 x 4 level would need 8 but is stored with
    // the minimum of 32 as well, which makes 64 and puts the second level at offset 32.
    const Bytes payload = fixtures::pattern(64, 17);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::pvr3(1, 16, 8, 2, payload)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(pvrLevelLengths(image), (std::vector<int>{512, 128}));
    EXPECT_EQ(image.level(0), pvrtcDecoded(payload, 0, 16, 8, true));
    EXPECT_EQ(image.level(1), pvrtcDecoded(payload, 32, 8, 4, true));
}

TEST_F(ImagePvrTest, Version3FormatsMapToPixelFormats) {
    struct Case {
        uint64_t code;
        PF format;
        int bytesPerPixel;
    };
    // The high half changes with the channel sizes, as in 5, 6 and 5 bits for RGB565, and the bits
    // add up to the bytes per pixel in the last column.
    const Case cases[] = {
        {0x0808080861626772ULL, PF::RGBA8888, 4}, {0x0404040461626772ULL, PF::RGBA4444, 2},
        {0x0105050561626772ULL, PF::RGB5A1, 2},   {0x0005060500626772ULL, PF::RGB565, 2},
        {0x0008080800626772ULL, PF::RGB888, 3},   {0x0000000800000061ULL, PF::A8, 1},
        {0x000000080000006CULL, PF::I8, 1},       {0x000008080000616CULL, PF::AI88, 2},
    };
    for (const auto& c : cases) {
        const Bytes payload = fixtures::pattern(2 * 2 * c.bytesPerPixel);
        ImageHolder image;
        ASSERT_TRUE(image.decode(fixtures::pvr3(c.code, 2, 2, 1, payload))) << std::hex << c.code;
        EXPECT_EQ(image->getRenderFormat(), c.format) << std::hex << c.code;
        EXPECT_EQ(image.bytes(), payload);
    }
    ImageHolder bgra;
    EXPECT_FALSE(bgra.decode(fixtures::pvr3(0x0808080861726762ULL, 2, 2, 1, fixtures::pattern(16))));
    Capabilities::setBGRA8888(true);
    // Uses the holder that has just failed: a refused decode must not stop a later one from
    // succeeding.
    ASSERT_TRUE(bgra.decode(fixtures::pvr3(0x0808080861726762ULL, 2, 2, 1, fixtures::pattern(16))));
    EXPECT_EQ(bgra->getRenderFormat(), PF::BGRA8888);
}

TEST_F(ImagePvrTest, UnsupportedOrLyingHeadersFail) {
    const Bytes rgba2x2 = fixtures::pattern(16);
    Bytes v2Short = fixtures::pvr2(4, 4, 0x12, fixtures::pattern(64));
    v2Short.resize(v2Short.size() - 1); // the header's data length now passes the end
    struct Case {
        const char* name;
        Bytes file;
    };
    // The DXT cases come with complete blocks and are refused for their format. For the levels
    // beyond the data, 4 x 4 uses up all 64 bytes and leaves nothing for the 2 x 2 level. In
    // version 2 a 1 x 1 level counts as 16 bytes, so 17 * 16 bytes would mean seventeen levels.
    const Case cases[] = {
        {"v3 DXT1", fixtures::pvr3(7, 4, 4, 1, fixtures::pattern(8))},
        {"v3 DXT3", fixtures::pvr3(9, 4, 4, 1, fixtures::pattern(16))},
        {"v3 DXT5", fixtures::pvr3(11, 4, 4, 1, fixtures::pattern(16))},
        {"v3 unknown channels", fixtures::pvr3(0x0808080861626773ULL, 2, 2, 1, rgba2x2)},
        {"v3 no levels", fixtures::pvr3(kRgba8888, 2, 2, 0, rgba2x2)},
        {"v3 seventeen levels", fixtures::pvr3(kRgba8888, 1, 1, 17, fixtures::pattern(17 * 16))},
        {"v3 levels beyond the data", fixtures::pvr3(kRgba8888, 4, 4, 2, fixtures::pattern(64))},
        {"v3 zero width", fixtures::pvr3(kRgba8888, 0, 2, 1, rgba2x2)},
        {"v3 width over the limit", fixtures::pvr3(kRgba8888, 16385, 1, 1, fixtures::pattern(16385 * 4))},
        {"v2 data length beyond the file", v2Short},
        {"v2 more than sixteen levels", fixtures::pvr2(1, 1, 0x12, fixtures::pattern(17 * 16))},
        {"v2 zero height", fixtures::pvr2(4, 0, 0x12, fixtures::pattern(64))},
        {"v2 empty data", fixtures::pvr2(4, 4, 0x12, Bytes())},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(c.file)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        // No level entries may remain either, since they could point at data that is gone.
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << c.name;
    }
    Bytes v3Meta = fixtures::pvr3(kRgba8888, 2, 2, 1, rgba2x2);
    // Byte 48 holds the metadata length. Sixteen bytes follow the header, so 17 is the smallest
    // value that goes too far.
    fixtures::patchLE32(v3Meta, 48, 17); // metadata longer than what follows the header
    ImageHolder meta;
    EXPECT_FALSE(meta.decode(v3Meta));
    ImageHolder sixteen;
    // The allowed side of the limit: 256 bytes make sixteen levels of 16, far more than a 1 x 1
    // picture can have, and are still accepted.
    EXPECT_TRUE(sixteen.decode(fixtures::pvr2(1, 1, 0x12, fixtures::pattern(16 * 16))));
    EXPECT_EQ(sixteen->getNumberOfMipmaps(), 16);
}
