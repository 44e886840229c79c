/*
 * Tests loading one cube map face from a file and getting pixels from it in a layout fit for
 * upload. A test writes an encoded image into a scratch resource tree, loads it by name with
 * loadCubeFaceImage and passes the result to getCubeFacePixels, which reports the format through
 * its second argument. The outcome is the image's own buffer, a newly allocated RGBA copy, or null
 * with format NONE.
 */
#include "engine/platform/CubeFaceImage.h"
#include "engine/platform/FileUtils.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using engine::Image;
using fixtures::Bytes;
using imagetest::Capabilities;
using PF = engine::PixelFormat;

namespace {

// Capabilities and FileUtils are global state, so both are reset before and after each test. The
// scratch tree is a member and outlives TearDown, which clears the root path first.
class CubeFaceImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Capabilities::reset();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(tree.resources());
    }
    void TearDown() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
        Capabilities::reset();
    }
    void write(const std::string& name, const Bytes& bytes) {
        tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }
    testsupport::ScratchTree tree;
};

// Owns one reference and gives it back even when an ASSERT leaves the test early. Null is allowed,
// as a failed load returns it. Do not copy a Face: both copies would release the same reference.
struct Face {
    explicit Face(Image* i) : image(i) {}
    ~Face() {
        if (image) image->release();
    }
    Image* image;
};

} // namespace

TEST_F(CubeFaceImageTest, UnknownNamesGiveNoImage) {
    EXPECT_EQ(engine::loadCubeFaceImage(""), nullptr);
    EXPECT_EQ(engine::loadCubeFaceImage("missing.png"), nullptr);
}

TEST_F(CubeFaceImageTest, FaceThatDoesNotDecodeGivesNoImage) {
    write("broken.png", Bytes(100, 0x33));
    // Half a PNG still starts with a valid signature, so this one fails during decoding, unlike
    // the 100 equal bytes above.
    Bytes cut = fixtures::encodeRgbaPng(4, 4, fixtures::pattern(64));
    cut.resize(cut.size() / 2);
    write("cut.png", cut);
    EXPECT_EQ(engine::loadCubeFaceImage("broken.png"), nullptr);
    EXPECT_EQ(engine::loadCubeFaceImage("cut.png"), nullptr);
}

TEST_F(CubeFaceImageTest, RgbaAndRgbFacesHandOverTheirOwnData) {
    write("rgba.png", fixtures::encodeRgbaPng(2, 2, fixtures::pattern(16)));
    write("rgb.jpg", fixtures::encodeJpeg(8, 8, 3, fixtures::gradient(8, 8, 3)));

    Face rgba(engine::loadCubeFaceImage("rgba.png"));
    ASSERT_NE(rgba.image, nullptr);
    EXPECT_EQ(rgba.image->getReferenceCount(), 1u);
    PF format = PF::NONE;
    EXPECT_EQ(engine::getCubeFacePixels(rgba.image, format), rgba.image->getData());
    EXPECT_EQ(format, PF::AUTO);

    Face rgb(engine::loadCubeFaceImage("rgb.jpg"));
    ASSERT_NE(rgb.image, nullptr);
    // The format still holds AUTO from the first face, so RGB888 here proves that the call sets
    // it.
    EXPECT_EQ(engine::getCubeFacePixels(rgb.image, format), rgb.image->getData());
    EXPECT_EQ(format, PF::RGB888);
}

TEST_F(CubeFaceImageTest, OtherUncompressedFormatsAreConvertedToRgba) {
    Capabilities::setBGRA8888(true);
    struct Case {
        const char* name;
        Bytes file;
        Bytes rgba; // first pixel
    };
    fixtures::PngSpec gray;
    gray.colorType = PNG_COLOR_TYPE_GRAY;
    gray.rows = {77};
    fixtures::PngSpec grayAlpha;
    grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grayAlpha.rows = {77, 128};
    // The 16-bit texels are stored low byte first: {0x3F, 0x12} is 0x123F, whose digits 1, 2, 3, F
    // widen to 0x11, 0x22, 0x33, 0xFF. In RGB5A1, 0x003F is alpha bit 1 under blue 31.
    const Case cases[] = {
        {"I8 png", fixtures::encodePng(gray), {77, 77, 77, 255}},
        {"AI88 png", fixtures::encodePng(grayAlpha), {77, 77, 77, 128}},
        {"BGRA8888", fixtures::pvr2(1, 1, 0x1A, {10, 20, 30, 40}), {30, 20, 10, 40}},
        {"RGB565", fixtures::pvr2(1, 1, 0x13, {0x00, 0xF8}), {255, 0, 0, 255}},
        {"RGBA4444", fixtures::pvr2(1, 1, 0x10, {0x3F, 0x12}), {0x11, 0x22, 0x33, 0xFF}},
        {"RGB5A1", fixtures::pvr2(1, 1, 0x11, {0x3F, 0x00}), {0, 0, 255, 255}},
        {"A8", fixtures::pvr2(1, 1, 0x1B, {200}), {0, 0, 0, 200}},
    };
    for (const auto& c : cases) {
        write("face.img", c.file);
        // The cases share one file name, so entries cached for the previous file must go before
        // the next load.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        Face face(engine::loadCubeFaceImage("face.img"));
        ASSERT_NE(face.image, nullptr) << c.name;
        PF format = PF::NONE;
        unsigned char* pixels = engine::getCubeFacePixels(face.image, format);
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_NE(pixels, face.image->getData()) << c.name;
        EXPECT_EQ(format, PF::AUTO) << c.name;
        EXPECT_EQ(Bytes(pixels, pixels + 4), c.rgba) << c.name;
        // A converted face is a separate array that the caller frees; the buffer returned for RGBA
        // and RGB faces belongs to the image and must not be deleted.
        delete[] pixels;
    }
}

TEST_F(CubeFaceImageTest, CompressedFacesAreRefused) {
    Capabilities::setPVRTC(true);
    write("compressed.pvr", fixtures::pvr2(8, 8, 0x19, fixtures::pattern(32)));
    Face face(engine::loadCubeFaceImage("compressed.pvr"));
    ASSERT_NE(face.image, nullptr);
    // Makes sure the image really stayed compressed; otherwise the refusal below would prove
    // nothing about compressed data.
    ASSERT_EQ(face.image->getRenderFormat(), PF::PVRTC4A);
    PF format = PF::AUTO;
    EXPECT_EQ(engine::getCubeFacePixels(face.image, format), nullptr);
    EXPECT_EQ(format, PF::NONE);

    Image* empty = new Image();
    EXPECT_EQ(engine::getCubeFacePixels(empty, format), nullptr);
    EXPECT_EQ(format, PF::NONE);
    empty->release();
}
