#include "engine/text/FontFreeType.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

struct DistanceMap {
    int width;
    int height;
    std::unique_ptr<unsigned char[]> bytes;

    unsigned char at(int x, int y) const { return bytes[static_cast<size_t>(y) * width + x]; }
};

DistanceMap distanceMapOf(const std::vector<unsigned char>& bitmap, int width, int height) {
    return {width + 6, height + 6,
            std::unique_ptr<unsigned char[]>(FontFreeType::makeDistanceMap(bitmap.data(), width, height))};
}

// A bitmap whose columns below `edge` are covered, the column `edge` half
// covered and the rest empty.
std::vector<unsigned char> verticalEdge(int width, int height, int edge, unsigned char edgeCoverage) {
    std::vector<unsigned char> bitmap(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap[static_cast<size_t>(y) * width + x] = x < edge ? 255 : x == edge ? edgeCoverage : 0;
        }
    }
    return bitmap;
}

TEST(DistanceMapTest, MapIsTheGlyphWithThreePixelsOfSpreadAndTheSpareRowsBelow) {
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{10, 12}, Case{1, 1}, Case{37, 5}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // One covered pixel in the top-left corner of the glyph.
        std::vector<unsigned char> bitmap(static_cast<size_t>(c.width) * c.height, 0);
        bitmap[0] = 255;
        DistanceMap map = distanceMapOf(bitmap, c.width, c.height);
        ASSERT_NE(map.bytes, nullptr);
        EXPECT_EQ(map.width, c.width + 6);
        EXPECT_EQ(map.height, c.height + 6);
        // The covered pixel lands three columns in, on the map's first row:
        // that is where the map is brightest.
        int brightestX = -1, brightestY = -1, brightest = -1;
        for (int y = 0; y < map.height; ++y) {
            for (int x = 0; x < map.width; ++x) {
                if (map.at(x, y) > brightest) {
                    brightest = map.at(x, y);
                    brightestX = x;
                    brightestY = y;
                }
            }
        }
        EXPECT_EQ(brightestX, 3);
        EXPECT_EQ(brightestY, 0);
    }
}

TEST(DistanceMapTest, EmptyBitmapGivesAnEmptyMap) {
    const std::vector<unsigned char> bitmap(8 * 9, 0);
    DistanceMap map = distanceMapOf(bitmap, 8, 9);
    ASSERT_NE(map.bytes, nullptr);
    for (int i = 0; i < map.width * map.height; ++i) {
        EXPECT_EQ(map.bytes[i], 0) << "byte " << i;
    }
}

TEST(DistanceMapTest, EdgeIs128AndTheMapSaturatesEightPixelsAway) {
    // 40 columns: 20 covered, then a half-covered column, then empty, on 30 rows.
    const int width = 40, height = 30;
    DistanceMap map = distanceMapOf(verticalEdge(width, height, 20, 128), width, height);
    ASSERT_NE(map.bytes, nullptr);
    const int row = 12;     // far from the top, bottom and spare rows
    const int edge = 20 + 3; // the half-covered column in the map
    struct Case {
        const char* label;
        int x;
        int expected;
    };
    const std::vector<Case> cases = {
        {"on the edge", edge, 128},
        {"one pixel inside", edge - 1, 128 + 16},
        {"one pixel outside", edge + 1, 128 - 16},
        {"eight pixels inside", edge - 8, 255},
        {"ten pixels inside", edge - 10, 255},
        {"eight pixels outside", edge + 8, 0},
        {"ten pixels outside", edge + 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(map.at(c.x, row), c.expected, 1) << c.label;
    }
}

TEST(DistanceMapTest, RefusesBitmapsWithoutPixels) {
    const unsigned char pixel = 255;
    EXPECT_EQ(FontFreeType::makeDistanceMap(nullptr, 4, 4), nullptr);
    EXPECT_EQ(FontFreeType::makeDistanceMap(&pixel, 0, 1), nullptr);
    EXPECT_EQ(FontFreeType::makeDistanceMap(&pixel, 1, -1), nullptr);
}

} // namespace
} // namespace engine
