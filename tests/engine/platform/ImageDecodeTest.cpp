/*
 * Checks how an image finds out what kind of data it was given and what state it is in after
 * success or failure. Bytes are recognised by signature and minimum length, unwrapped first if
 * they are packed, then handed to the decoder for the type found; raw pixels skip that path and
 * are checked by size alone. The file tests add the step before it, from a name or full path to
 * bytes, and depend on the process-wide file lookup being rebuilt around each test.
 */
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using engine::Image;
using fixtures::Bytes;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

namespace {

// size is the total length, not the amount of padding: zeros fill up what the prefix leaves, so
// the same signature can be tried right at and just below its minimum length.
Bytes withPrefix(std::initializer_list<uint8_t> prefix, size_t size) {
    Bytes out(prefix);
    out.resize(size, 0);
    return out;
}

// Four opaque pixels. With alpha 255 premultiplying changes nothing.
Bytes smallPng() {
    return fixtures::encodeRgbaPng(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255});
}

} // namespace

TEST(ImageDetect, SignaturesAndTheirMinimumLengths) {
    Bytes pvrTagged(52, 0);
    std::memcpy(&pvrTagged[44], "PVR!", 4);
    // Still holds the complete tag at bytes 44 to 47, so it is the length of 51 that makes it
    // unknown.
    Bytes pvrShort(pvrTagged.begin(), pvrTagged.end() - 1);
    Bytes riffOther = withPrefix({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 20);
    Bytes riffWebp = withPrefix({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13);

    struct Case {
        const char* name;
        Bytes data;
        Image::Format expected;
    };
    // Neighbouring rows mark the limits: PNG needs 9 bytes, JPEG 5, PVR 52 and KTX 4, while DDS is
    // accepted from its first three letters. In the second PKM row a width of 4 is stored with an
    // encoded width of 8; a difference of 4 is a whole block too many.
    const Case cases[] = {
        {"PNG signature alone", withPrefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8),
         Image::Format::UNKNOWN},
        {"PNG signature and one byte", withPrefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 9),
         Image::Format::PNG},
        {"JPEG, 4 bytes", withPrefix({0xFF, 0xD8, 0xFF, 0xE0}, 4), Image::Format::UNKNOWN},
        {"JPEG, 5 bytes", withPrefix({0xFF, 0xD8, 0xFF, 0xE0}, 5), Image::Format::JPG},
        {"TIFF II", withPrefix({'I', 'I', 0x2A, 0x00}, 5), Image::Format::TIFF},
        {"TIFF MM", withPrefix({'M', 'M', 0x00, 0x2A}, 5), Image::Format::TIFF},
        {"TIFF wrong order", withPrefix({'I', 'I', 0x00, 0x2A}, 5), Image::Format::UNKNOWN},
        {"RIFF WEBP", riffWebp, Image::Format::WEBP},
        {"RIFF AVI", riffOther, Image::Format::UNKNOWN},
        {"PVR! at 44, 52 bytes", pvrTagged, Image::Format::PVR},
        {"PVR! at 44, 51 bytes", pvrShort, Image::Format::UNKNOWN},
        {"PVR version 3", withPrefix({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {"PKM", fixtures::pkm(4, 4, Bytes(8, 0)), Image::Format::ETC},
        {"PKM encoded width 4 above", fixtures::pkm(4, 4, Bytes(8, 0), 8, 4), Image::Format::UNKNOWN},
        {"DDS", withPrefix({'D', 'D', 'S', ' '}, 4), Image::Format::S3TC},
        {"DDS, 3 bytes", withPrefix({'D', 'D', 'S'}, 3), Image::Format::S3TC},
        {"KTX", withPrefix({0xAB, 'K', 'T', 'X'}, 4), Image::Format::ATITC},
        {"KTX, 3 bytes", withPrefix({0xAB, 'K', 'T'}, 3), Image::Format::UNKNOWN},
        {"nothing known", withPrefix({1, 2, 3}, 40), Image::Format::UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.data.data(), static_cast<ssize_t>(c.data.size())), c.expected)
            << c.name;
        // Decoding records the detected type even when the decode then fails.
        ImageHolder image;
        // The result is ignored on purpose, as many rows are a bare signature that no decoder can
        // finish.
        image.decode(c.data);
        if (c.expected != Image::Format::UNKNOWN) {
            EXPECT_EQ(image->getFileType(), c.expected) << c.name;
        }
    }
}

TEST(ImageDecode, NullOrEmptyDataFails) {
    ImageHolder image;
    const unsigned char byte = 0;
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(&byte, 0));
    // The length is signed, so a negative one arrives as such and has to be refused before it is
    // used as a size.
    EXPECT_FALSE(image->initWithImageData(&byte, -1));
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::NONE);
}

TEST(ImageDecode, WrappedFilesDecodeLikeThePlainFile) {
    const Bytes png = smallPng();
    ImageHolder plain;
    ASSERT_TRUE(plain.decode(png));
    for (const Bytes& wrapped : {fixtures::gzip(png), fixtures::enz(png)}) {
        ImageHolder image;
        ASSERT_TRUE(image.decode(wrapped));
        // The type reported is that of the file inside, not of the wrapper.
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image.bytes(), plain.bytes());
    }
}

TEST(ImageDecode, WrapperThatDoesNotUnpackFails) {
    Bytes gz = fixtures::gzip(smallPng());
    // Half a gzip stream keeps its signature, so it is taken for a wrapper and fails while
    // unpacking.
    gz.resize(gz.size() / 2);
    Bytes enz = fixtures::enz(smallPng());
    // Flips the bits of one byte close to the end and leaves the length and the start as they
    // were.
    enz[enz.size() - 3] ^= 0xFF;
    Bytes enzEnciphered = fixtures::enz(smallPng());
    enzEnciphered[3] = 'p';
    for (const Bytes& bad : {gz, enz, enzEnciphered}) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(bad));
        EXPECT_EQ(image->getData(), nullptr);
    }
}

TEST(ImageDecode, ReinitialisingReleasesThePreviousPixels) {
    ImageHolder image;
    ASSERT_TRUE(image.decode(smallPng()));
    // One component per pixel gives I8, so the format of the earlier PNG must be replaced along
    // with its pixels.
    ASSERT_TRUE(image.decode(fixtures::encodeJpeg(4, 4, 1, Bytes(16, 90))));
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    // Thirty equal bytes match no signature. Even then the previous picture must go, which the
    // null data and zero width confirm.
    EXPECT_FALSE(image.decode(Bytes(30, 0x42)));
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getWidth(), 0);
    // LeakSanitizer reports the first two buffers if they were dropped.
}

TEST(ImageRawData, WrapsRgbaPixels) {
    const Bytes pixels = fixtures::pattern(24);
    ImageHolder image;
    // 2 x 3 pixels of four bytes are exactly 24. The 8 is bits per component.
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 24, 2, 3, 8, true));
    EXPECT_EQ(image.bytes(), pixels);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
}

TEST(ImageRawData, RefusesBadSizes) {
    const Bytes pixels(64, 1);
    struct Case {
        const char* name;
        const unsigned char* data;
        ssize_t len;
        int width, height;
    };
    // 4 x 4 pixels need 64 bytes, so 63 is one short. Zero and negative sides need their own
    // check: their product is not above 64, and a test of the length alone would let them through.
    const Case cases[] = {
        {"zero width", pixels.data(), 64, 0, 3},
        {"zero height", pixels.data(), 64, 3, 0},
        {"negative width", pixels.data(), 64, -4, 4},
        {"length short of the pixels", pixels.data(), 63, 4, 4},
        {"null data", nullptr, 64, 4, 4},
        {"over the side limit", pixels.data(), 64, Image::MAX_IMAGE_SIDE + 1, 1},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image->initWithRawData(c.data, c.len, c.width, c.height, 8, false)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    // The file lookup is dropped before the root changes, so an instance made for an earlier root
    // cannot serve this test. The tear-down keeps the same order.
    void SetUp() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(tree.resources());
    }
    void TearDown() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }
    // Writes below the resource root and returns the full path, which is what a lookup by relative
    // name should arrive at.
    std::string writeResource(const std::string& name, const Bytes& bytes) {
        return tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // A member, so each test gets a tree of its own that lasts until after the tear-down.
    testsupport::ScratchTree tree;
};

TEST_F(ImageFileTest, ReadsThroughTheSearchPaths) {
    const std::string full = writeResource("images/face.png", smallPng());
    ImageHolder image;
    ASSERT_TRUE(image->initWithImageFile("images/face.png"));
    EXPECT_EQ(image->getFilePath(), full);
    EXPECT_EQ(image->getWidth(), 2);

    ImageHolder worker;
    // The worker variant is given the full path, so it does not need the search paths.
    ASSERT_TRUE(worker->initWithImageFileOnWorker(full));
    EXPECT_EQ(worker->getFilePath(), full);
    EXPECT_EQ(worker.bytes(), image.bytes());
}

TEST_F(ImageFileTest, MissingOrEmptyFilesFail) {
    // This file exists and can be found, so the failure has to come from its having no bytes.
    writeResource("empty.png", {});
    ImageHolder missing, empty, worker;
    EXPECT_FALSE(missing->initWithImageFile("nowhere.png"));
    EXPECT_EQ(missing->getFilePath(), "");
    EXPECT_FALSE(empty->initWithImageFile("empty.png"));
    EXPECT_FALSE(worker->initWithImageFileOnWorker(tree.resources() + "nowhere.png"));
}
