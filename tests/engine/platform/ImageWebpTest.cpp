/*
 * Checks WebP decoding through engine::Image: pictures without alpha become RGB888, those with
 * alpha premultiplied RGBA8888, and broken files fail without leaving pixels. The fixtures encode
 * known pixels, which are compared byte for byte except for the lossy picture.
 */
#include "engine/platform/Image.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using imagetest::ImageHolder;
using PF = engine::PixelFormat;

TEST(ImageWebp, WithoutAlphaGivesRgb) {
    const Bytes rgb = fixtures::gradient(6, 4, 3);
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::encodeWebp(6, 4, rgb, false)));
    EXPECT_EQ(image->getFileType(), engine::Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getWidth(), 6);
    EXPECT_EQ(image->getHeight(), 4);
    EXPECT_EQ(image.bytes(), rgb);
}

TEST(ImageWebp, WithAlphaGivesPremultipliedRgba) {
    const Bytes rgba = {200, 100, 50, 128, 10, 20, 30, 0, 1, 2, 3, 255, 77, 66, 55, 255};
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::encodeWebp(2, 2, rgba, true)));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // Half-transparent 200,100,50 with alpha 128 becomes 100,50,25; the pixel with alpha 0 loses
    // its colour.
    EXPECT_EQ(image.bytes(), (Bytes{100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255, 77, 66, 55, 255}));
}

TEST(ImageWebp, LossyPictureDecodes) {
    ImageHolder image;
    ASSERT_TRUE(image.decode(fixtures::encodeLossyWebp(32, 16, fixtures::gradient(32, 16, 3))));
    // Lossy coding changes pixel values, so only the size is compared: 1536 bytes, 3 per pixel.
    EXPECT_EQ(image->getDataLen(), 32 * 16 * 3);
}

TEST(ImageWebp, TruncatedOrMalformedFilesFail) {
    const Bytes webp = fixtures::encodeLossyWebp(32, 32, fixtures::gradient(32, 32, 3));
    Bytes notVp8 = webp;
    std::memcpy(&notVp8[12], "XYZ8", 4); // an unknown chunk where the image should be
    // Twenty bytes cover the 12-byte RIFF header and one chunk header, with no picture data. The
    // second file lacks its last 10 bytes.
    for (const Bytes& bad :
         {Bytes(webp.begin(), webp.begin() + 20), Bytes(webp.begin(), webp.end() - 10), notVp8}) {
        ImageHolder image;
        EXPECT_FALSE(image.decode(bad));
        EXPECT_EQ(image->getData(), nullptr);
    }
}
