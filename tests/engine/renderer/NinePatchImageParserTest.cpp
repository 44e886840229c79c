/*
 * Checks that a nine-patch parser turns marker pixels in an image into a cap inset rectangle. The
 * tests draw a small marked picture in memory, copy it into a larger transparent image, upright or
 * turned, and wrap that in an Image owned by the fixture. The parser gets the image with the
 * frame's place in it, and its result is compared with the marks that were drawn. Names, content
 * scale and frames that do not fit the image are covered as well.
 */
#include "engine/renderer/NinePatchImageParser.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace {

// A picture with a marker border, as RGBA rows from the top. Pixels of the
// top row in [hs, he) and of the left column in [vs, ve) are opaque black;
// the rest of the border is transparent and the inside opaque grey.
struct Picture {
    int width;
    int height;
    // Four bytes a pixel with no row padding, so pixel (x, y) starts at (y * width + x) * 4.
    std::vector<uint8_t> rgba;

    // The size_t cast comes before the multiplication, so the offset is not computed in int. There
    // is no bounds check: x and y must lie inside the picture.
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

Picture markedPicture(int width, int height, int hs, int he, int vs, int ve) {
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)};
    // Both loops start at 1, so row 0 and column 0 stay transparent for the marks, while the last
    // row and column are filled grey.
    for (int y = 1; y < height; ++y) {
        for (int x = 1; x < width; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = px[1] = px[2] = 128;
            px[3] = 255;
        }
    }
    // The buffer starts as zeros, so setting alpha alone makes the pixel opaque black. An empty
    // range such as 0 to 0 draws no mark.
    for (int x = hs; x < he; ++x)
        p.at(x, 0)[3] = 255;
    for (int y = vs; y < ve; ++y)
        p.at(0, y)[3] = 255;
    return p;
}

// The picture placed at (left, top) of a larger transparent image, upright
// or turned 90 degrees clockwise.
Picture placed(const Picture& picture, int imageWidth, int imageHeight, int left, int top, bool rotated) {
    Picture image{imageWidth, imageHeight, std::vector<uint8_t>(size_t(imageWidth) * imageHeight * 4, 0)};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Clockwise: upright (x, y) goes to stored (height - 1 - y, x).
            const int sx = rotated ? picture.height - 1 - y : x;
            const int sy = rotated ? x : y;
            const uint8_t* from = &picture.rgba[(size_t(y) * picture.width + x) * 4];
            std::copy(from, from + 4, image.at(left + sx, top + sy));
        }
    }
    return image;
}

// Owns the images the tests make, so that they outlive the parsers that were given them.
class NinePatchImageParserTest : public ::testing::Test {
protected:
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        for (Image* image : images)
            image->release();
    }

    Image* image(const Picture& p) {
        auto* img = new Image();
        // A failure here is not fatal, so the image is still recorded below and released in
        // TearDown.
        EXPECT_TRUE(img->initWithRawData(p.rgba.data(), ssize_t(p.rgba.size()), p.width, p.height, 8, false));
        images.push_back(img);
        return img;
    }

    std::vector<Image*> images;
};

TEST_F(NinePatchImageParserTest, RecognisesNinePatchNames) {
    // The suffix must match in lower case and must have something in front of it: ".9.png" alone
    // is not a nine-patch name.
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"button.9.png", true},
        {"a.9.png", true},
        {"ui/panel.9.png", true},
        {".9.png", false},
        {"button.9.PNG", false},
        {"button.png", false},
        {"", false},
        {"9.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.name), c.expected) << c.name;
    }
}

TEST_F(NinePatchImageParserTest, MarksOfAnUprightFrameGiveTheCapInsets) {
    struct Case {
        const char* what;
        int hs, he, vs, ve;
        float factor;
        Rect expected;
    };
    // Ranges are half-open, so 5 to 15 gives an inset at 5 with width 10. Marks starting at 0 or
    // ending at the picture's edge have no transparent pixel to bound them on that side.
    const Case cases[] = {
        {"centre marks", 5, 15, 3, 9, 1.0f, Rect(5, 3, 10, 6)},
        {"in points", 5, 15, 3, 9, 2.0f, Rect(2.5f, 1.5f, 5, 3)},
        {"mark from the first pixel", 0, 10, 0, 4, 1.0f, Rect(0, 0, 10, 4)},
        {"mark up to the last pixel", 12, 20, 6, 12, 1.0f, Rect(12, 6, 8, 6)},
        {"no marks", 0, 0, 0, 0, 1.0f, Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Insets come out divided by this factor: with 2, the pixel rectangle (5, 3, 10, 6)
        // becomes (2.5, 1.5, 5, 3).
        Director::getInstance()->setContentScaleFactor(c.factor);
        const Picture picture = markedPicture(20, 12, c.hs, c.he, c.vs, c.ve);
        // Inside a larger image, away from its corner, to exercise the addressing.
        Image* img = image(placed(picture, 40, 30, 7, 5, false));
        NinePatchImageParser parser(img, Rect(7, 5, 20, 12), false);
        EXPECT_EQ(parser.parseCapInset(), c.expected);
    }
}

TEST_F(NinePatchImageParserTest, RotatedFrameGivesTheInsetsOfTheUprightPicture) {
    struct Case {
        int hs, he, vs, ve;
    };
    // The vertical range 2 to 12 is lopsided on purpose: turned, it occupies stored columns 0 to 9
    // of the top row, so a parser that forgot to reverse it would answer 0 instead of 2.
    const Case cases[] = {{5, 15, 3, 9}, {1, 6, 2, 12}, {1, 19, 1, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hs << " " << c.he << " " << c.vs << " " << c.ve);
        const Picture picture = markedPicture(20, 12, c.hs, c.he, c.vs, c.ve);
        NinePatchImageParser upright(image(placed(picture, 40, 30, 3, 2, false)), Rect(3, 2, 20, 12), false);
        NinePatchImageParser turned;
        // The frame keeps its upright size of 20 x 12 even though the stored pixels cover 12 x 20;
        // the flag tells the parser to swap them.
        turned.setSpriteFrameInfo(image(placed(picture, 40, 30, 3, 2, true)), Rect(3, 2, 20, 12), true);
        EXPECT_EQ(turned.parseCapInset(), upright.parseCapInset());
        // Checking against the drawn marks as well keeps two equally wrong results from passing.
        EXPECT_EQ(turned.parseCapInset(),
                  Rect(float(c.hs), float(c.vs), float(c.he - c.hs), float(c.ve - c.vs)));
    }
}

TEST_F(NinePatchImageParserTest, FramesOutsideTheImageGiveNoInsets) {
    Image* img = image(markedPicture(20, 12, 5, 15, 3, 9));
    // The image is exactly 20 x 12, so a shift by one pixel is enough to leave it. Comparisons
    // with NAN are false, so a plain "too large" test would let the last frame through.
    const struct {
        Rect frame;
        bool rotated;
    } cases[] = {
        {Rect(1, 0, 20, 12), false},  // one column too far right
        {Rect(0, 1, 20, 12), false},  // one row too low
        {Rect(-1, 0, 10, 10), false}, // negative origin
        {Rect(0, 0, 20, 12), true},   // turned, it covers 12 x 20: too high
        {Rect(0, 0, NAN, 12), false},
    };
    for (const auto& c : cases) {
        NinePatchImageParser parser(img, c.frame, c.rotated);
        EXPECT_EQ(parser.parseCapInset(), Rect::ZERO) << c.frame.origin.x << "," << c.frame.origin.y;
    }
    // A parser that was given no image also answers with the zero rectangle.
    EXPECT_EQ(NinePatchImageParser().parseCapInset(), Rect::ZERO);
}

} // namespace
} // namespace engine
