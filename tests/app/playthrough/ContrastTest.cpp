// What the number check reads off three pictures of a moment: how much of a
// number's ink shows, and how well its fill stands out from what lies under
// it (the contrast ratio of relative luminances, 3:1 at least), on patches
// drawn by hand: a "glyph" of white fill ringed in black on a plate.

#include "app/playthrough/Contrast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace contrasttest {

using playthrough::InkColour;
using playthrough::InkReading;
using playthrough::Patch;
using playthrough::PixelBox;

struct Rgb {
    uint8_t r, g, b;
};

Patch filled(int width, int height, Rgb colour) {
    Patch patch;
    patch.width = width;
    patch.height = height;
    patch.rgba.resize(static_cast<size_t>(width * height) * 4);
    for (size_t i = 0; i < patch.rgba.size(); i += 4) {
        patch.rgba[i] = colour.r;
        patch.rgba[i + 1] = colour.g;
        patch.rgba[i + 2] = colour.b;
        patch.rgba[i + 3] = 255;
    }
    return patch;
}

void paint(Patch& patch, const PixelBox& box, Rgb colour) {
    for (int y = box.bottom; y < box.top; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            uint8_t* p = patch.rgba.data() + (static_cast<size_t>(y * patch.width + x)) * 4;
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
}

// A 20 x 20 patch: the plate under it, and a glyph of white fill 10 x 10
// ringed by a black outline of one pixel, drawn over the plate.
struct Glyph {
    explicit Glyph(Rgb plate) : behind(filled(20, 20, plate)), over(behind) {
        paint(over, {4, 4, 16, 16}, {0, 0, 0});
        paint(over, {5, 5, 15, 15}, {255, 255, 255});
    }
    Patch behind;
    Patch over;
    const std::vector<PixelBox> boxes{{0, 0, 20, 20}};
};

const InkColour kWhite{255, 255, 255, 1.0f};

double ratio(Rgb a, Rgb b) {
    const uint8_t pa[3] = {a.r, a.g, a.b};
    const uint8_t pb[3] = {b.r, b.g, b.b};
    return playthrough::contrastRatio(pa, pb);
}

TEST(ContrastTest, TheRatioOfTwoColoursGoesFromOneForTheSameToTwentyOneForBlackOnWhite) {
    struct Case {
        Rgb a, b;
        double expected;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {0, 0, 0}, 21.0},
        {{119, 119, 119}, {119, 119, 119}, 1.0},
        // White on a light grey plate: under the least a number needs.
        {{255, 255, 255}, {170, 170, 170}, 2.32},
        {{255, 255, 255}, {118, 118, 118}, 4.54},
    };
    for (const Case& c : cases) EXPECT_NEAR(ratio(c.a, c.b), c.expected, 0.01);
}

TEST(ContrastTest, AWhiteNumberOnALightPlateReadsUnderThreeToOneAndOnADarkOneAbove) {
    struct Case {
        Rgb plate;
        bool readable;
    } cases[] = {{{170, 172, 180}, false}, {{205, 205, 205}, false}, {{60, 40, 120}, true}, {{0, 0, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plate.r));
        const Glyph glyph(c.plate);
        // Nothing drawn over it: the screen is the number over its plate.
        const InkReading reading = playthrough::readInk(glyph.boxes, {}, glyph.over, glyph.behind, glyph.over, kWhite);
        EXPECT_EQ(reading.hidden, 0);
        EXPECT_EQ(reading.fill, 100);
        EXPECT_NEAR(reading.contrast, ratio({255, 255, 255}, c.plate), 0.001);
        EXPECT_EQ(reading.contrast >= playthrough::kLeastContrast, c.readable);
    }
}

TEST(ContrastTest, InkUnderSomethingOpaqueIsHiddenAndUnderSomethingSeeThroughIsNot) {
    const Glyph glyph({60, 40, 120});
    // An opaque square drawn after the number over its left half: the
    // screen shows the square there, as does the screen without the number;
    // drawn over that last, the number shows whole.
    Patch whole = glyph.over;
    paint(whole, {0, 0, 10, 20}, {200, 30, 30});
    Patch behind = glyph.behind;
    paint(behind, {0, 0, 10, 20}, {200, 30, 30});
    Patch over = behind;
    paint(over, {4, 4, 16, 16}, {0, 0, 0});
    paint(over, {5, 5, 15, 15}, {255, 255, 255});
    InkReading reading = playthrough::readInk(glyph.boxes, {}, whole, behind, over, kWhite);
    EXPECT_EQ(reading.inked, 144);
    EXPECT_EQ(reading.hidden, 72);
    EXPECT_NEAR(reading.hiddenShare(), 0.5, 0.001);
    EXPECT_EQ(reading.hiddenBox.left, 4);
    EXPECT_EQ(reading.hiddenBox.right, 10);
    // A dimming veil drawn after it over the whole screen: the number shows
    // through, darker, and is read as it shows.
    auto veil = [](Patch patch) {
        for (size_t i = 0; i < patch.rgba.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) patch.rgba[i + c] = static_cast<uint8_t>(patch.rgba[i + c] / 2);
        }
        return patch;
    };
    const Patch veiledBehind = veil(glyph.behind);
    over = veiledBehind;
    paint(over, {4, 4, 16, 16}, {0, 0, 0});
    paint(over, {5, 5, 15, 15}, {255, 255, 255});
    reading = playthrough::readInk(glyph.boxes, {}, veil(glyph.over), veiledBehind, over, kWhite);
    EXPECT_EQ(reading.inked, 144);
    EXPECT_EQ(reading.hidden, 0);
    EXPECT_EQ(reading.fill, 100);
    EXPECT_NEAR(reading.contrast, ratio({127, 127, 127}, {30, 20, 60}), 0.001);
}

TEST(ContrastTest, PixelsInAnotherNumbersBoxesAreLeftToTheCheckOfWhereNumbersLie) {
    const Glyph glyph({60, 40, 120});
    // The other number's box takes the glyph's right half: only the left
    // half is read.
    const InkReading reading =
        playthrough::readInk(glyph.boxes, {{10, 0, 20, 20}}, glyph.over, glyph.behind, glyph.over, kWhite);
    EXPECT_EQ(reading.inked, 72);
    EXPECT_EQ(reading.fill, 50);
}

TEST(ContrastTest, APictureIsReadForItsInkButNotForAContrast) {
    const Glyph glyph({170, 172, 180});
    InkColour picture;
    picture.opacity = 0.0f;
    const InkReading reading = playthrough::readInk(glyph.boxes, {}, glyph.over, glyph.behind, glyph.over, picture);
    EXPECT_EQ(reading.inked, 144);
    EXPECT_EQ(reading.fill, 0);
    EXPECT_EQ(reading.contrast, 0.0);
}

} // namespace contrasttest
