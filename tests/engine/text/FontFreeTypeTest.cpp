/*
 * Checks what a FontFreeType reports and draws for test fonts made of plain boxes, so that
 * expected numbers follow from font units by arithmetic: at 20 pixels per em, 50 units are one
 * pixel. Tests open a face through open and ask it for metrics, bitmaps, encodings or kerning,
 * whose sizes and counts come back through reference arguments beside the returned pointer. The
 * director's content scale multiplies the point size, so tests set it before opening a font.
 */
#include "engine/text/FontFreeType.h"

#include "tests/engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using texttest::testFont;

class FontFreeTypeTest : public texttest::TextFixture {
protected:
    // Returns nullptr when create refuses. The font belongs to the autorelease pool, so a caller
    // that needs it after the pool is cleared must retain it.
    FontFreeType* open(const std::string& path, float size, float outline = 0.0f, bool distanceField = false) {
        return FontFreeType::create(path, size, GlyphCollectionDynamic, nullptr, distanceField, outline);
    }
};

// At 20 points and scale 2 the line is (800 + 200) x 40 / 1000 = 40 pixels, the ascender 32, and
// A, 600 x 700 units, is 24 x 28. The first and third cases expect the same numbers because only
// the product of size and scale counts.
TEST_F(FontFreeTypeTest, SizeIsPointsTimesTheContentScale) {
    // The test font's em is 1000 units with an ascender of 800 and a descender of -200.
    struct Case {
        float size, scale;
        int lineHeight, ascender, glyphWidth, glyphHeight;
    };
    const std::vector<Case> cases = {
        {20.0f, 2.0f, 40, 32, 24, 28}, // a char size of 2560 in 26.6: 40 pixels per em
        {20.0f, 1.0f, 20, 16, 12, 14},
        {40.0f, 1.0f, 40, 32, 24, 28},
        {100.0f, 1.0f, 100, 80, 60, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " points at scale " << c.scale);
        director->setContentScaleFactor(c.scale);
        FontFreeType* font = open(testFont("boxes.ttf"), c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getFontMaxHeight(), c.lineHeight);
        EXPECT_EQ(font->getFontAscender(), c.ascender);
        int width = 0, height = 0, advance = 0;
        Rect rect;
        ASSERT_NE(font->getGlyphBitmap('A', width, height, rect, advance), nullptr);
        EXPECT_EQ(width, c.glyphWidth);
        EXPECT_EQ(height, c.glyphHeight);
    }
}

TEST_F(FontFreeTypeTest, RendersAGlyphWithItsRectangleAndAdvance) {
    FontFreeType* font = open(testFont("boxes.ttf"), 20.0f);
    ASSERT_NE(font, nullptr);
    int width = 0, height = 0, advance = 0;
    Rect rect;
    const unsigned char* bitmap = font->getGlyphBitmap('I', width, height, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    // "I" spans x 100..300 and y -200..700 units: 4 x 18 pixels at 20 per em.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 18);
    // The rectangle's y runs downward from the baseline: the top, 700 units up, gives -14, and 18
    // rows further the box ends 4 pixels below the baseline. Its x is the left bearing of 100
    // units.
    EXPECT_EQ(rect, Rect(2.0f, -14.0f, 4.0f, 18.0f));
    EXPECT_EQ(advance, 8);
    // The box's sides fall on whole pixels, so none is partly covered.
    for (int i = 0; i < width * height; ++i) {
        EXPECT_EQ(bitmap[i], 255) << "pixel " << i;
    }
}

// hasGlyph tells whether the face maps a code, not whether there is ink: the space counts although
// it draws nothing, while code 0 does not.
TEST_F(FontFreeTypeTest, AFaceTellsWhichCharactersHaveAGlyphOfTheirOwn) {
    FontFreeType* font = open(testFont("boxes.ttf"), 20.0f);
    ASSERT_NE(font, nullptr);
    struct Case {
        uint32_t code;
        bool has;
    };
    // The face maps A, V, W, N, H, K, E, I and the space; the rest fall to its
    // empty placeholder glyph.
    for (const Case& c : {Case{'A', true}, Case{' ', true}, Case{'B', false}, Case{0x0421, false},
                          Case{0x3042, false}, Case{0, false}}) {
        EXPECT_EQ(font->hasGlyph(c.code), c.has) << "U+" << std::hex << c.code;
    }
}

TEST_F(FontFreeTypeTest, SpaceKeepsItsAdvanceWithoutAPicture) {
    for (float outline : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "outline " << outline);
        FontFreeType* font = open(testFont("boxes.ttf"), 20.0f, outline);
        ASSERT_NE(font, nullptr);
        // Start values that the call must overwrite: a null bitmap still comes with zero sizes and
        // a true advance, 250 units x 20 / 1000 = 5, with or without an outline.
        int width = -1, height = -1, advance = 0;
        Rect rect(1, 1, 1, 1);
        EXPECT_EQ(font->getGlyphBitmap(' ', width, height, rect, advance), nullptr);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_EQ(rect.size, Size::ZERO);
        EXPECT_EQ(advance, 5);
    }
}

TEST_F(FontFreeTypeTest, WithoutAUnicodeMapTheFirstEncodedMapIsUsed) {
    struct Case {
        const char* file;
        uint32_t encoding;
    };
    const std::vector<Case> cases = {
        {"boxes.ttf", FontFreeType::kEncodingUnicode},
        {"gb2312.ttf", FontFreeType::kEncodingGB2312},
        {"macroman.ttf", FontFreeType::kEncodingAppleRoman},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FontFreeType* font = open(testFont(c.file), 20.0f);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getEncoding(), c.encoding);
    }
}

TEST_F(FontFreeTypeTest, OutlineIsScaledAndStrokedAroundTheGlyph) {
    director->setContentScaleFactor(2.0f);
    FontFreeType* font = open(testFont("boxes.ttf"), 20.0f, 1.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->getOutlineSize(), 2.0f);

    int width = 0, height = 0, advance = 0;
    Rect rect;
    unsigned char* blended = font->getGlyphBitmap('A', width, height, rect, advance);
    ASSERT_NE(blended, nullptr);
    // "A" is 24 x 28 pixels; a stroke of radius 128 (2 pixels) grows it by 2 on every side.
    EXPECT_EQ(width, 28);
    EXPECT_EQ(height, 32);
    // The stroke moves x from 0 to -2. The stroked top is 30 pixels up, but the outline's 2 are
    // added back, so y is -28, the top of the plain glyph. The advance does not grow with the
    // outline: it is twice the 13 of A at 20 pixels per em.
    EXPECT_EQ(rect, Rect(-2.0f, 2.0f - 30.0f, 28.0f, 32.0f));
    EXPECT_EQ(advance, 26);
    // Two bytes a pixel: outline then glyph. The ring around the glyph is
    // outline only; the glyph's middle is glyph.
    const auto at = [&](int x, int y, int channel) { return blended[(y * width + x) * 2 + channel]; };
    // Row 16 is halfway up the 32 rows. Column 0 lies in the 2-pixel ring and column 14 in the
    // middle of the 28.
    EXPECT_EQ(at(0, 16, 1), 0);
    EXPECT_GT(at(0, 16, 0), 200);
    EXPECT_EQ(at(14, 16, 1), 255);
    font->releaseGlyphBitmap(blended);
}

// Asking for both is no error: the outline wins, so a caller has to query isDistanceFieldEnabled
// and not rely on what it passed.
TEST_F(FontFreeTypeTest, DistanceFieldGivesWayToAnOutline) {
    FontFreeType* both = open(testFont("boxes.ttf"), 20.0f, 1.0f, true);
    ASSERT_NE(both, nullptr);
    EXPECT_FALSE(both->isDistanceFieldEnabled());
    FontFreeType* fieldOnly = open(testFont("boxes.ttf"), 20.0f, 0.0f, true);
    ASSERT_NE(fieldOnly, nullptr);
    EXPECT_TRUE(fieldOnly->isDistanceFieldEnabled());
}

// An entry belongs to the pair its letter forms with the one before, so the first is 0. In AVA,
// -100 x 20 / 1000 gives -2 at V, and -50 units give -1 at the last A. In AWV the W parts A from V
// and no pair matches.
TEST_F(FontFreeTypeTest, KerningSitsAtTheSecondLetterOfEachPair) {
    // Kerning: A V -100 units, V A -50 units; 20 pixels per em.
    struct Case {
        const char* file;
        std::u32string text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"boxes.ttf", U"AV", {0, -2}},
        {"boxes.ttf", U"AVA", {0, -2, -1}},
        {"boxes.ttf", U"A", {0}},
        {"boxes.ttf", U"AWV", {0, 0, 0}},
        {"macroman.ttf", U"AV", {0, 0}}, // no kerning table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.text.size() << " letters");
        FontFreeType* font = open(testFont(c.file), 20.0f);
        ASSERT_NE(font, nullptr);
        int count = -1;
        // The array belongs to the caller and is freed with delete[].
        std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(c.text, count));
        ASSERT_NE(kerning, nullptr);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<int>(kerning.get(), kerning.get() + count), c.expected);
    }
    FontFreeType* font = open(testFont("boxes.ttf"), 20.0f);
    int count = -1;
    // Empty text gives no array at all, so callers must expect null; count is still written.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontFreeTypeTest, AFileIsReadOnceForAllItsSizesAndDroppedWithTheLastFont) {
    const std::string path = ::testing::TempDir() + "fonts-read-once.ttf";
    std::filesystem::copy_file(testFont("boxes.ttf"), path, std::filesystem::copy_options::overwrite_existing);

    FontFreeType* small = open(path, 20.0f);
    ASSERT_NE(small, nullptr);
    // The reference from create belongs to the pool, so the test takes its own to decide when the
    // font ends.
    small->retain();
    std::filesystem::remove(path);
    // The bytes are already in memory: a second size does not need the file.
    FontFreeType* large = open(path, 30.0f);
    ASSERT_NE(large, nullptr);
    large->retain();
    EXPECT_EQ(large->getFontMaxHeight(), 30);

    // These give up the test's references and the clear gives up the pool's; only after both do
    // the fonts die and let go of the shared bytes. The next open then has to go to the deleted
    // file and fails.
    small->release();
    large->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With both fonts gone, so are the bytes.
    EXPECT_EQ(open(path, 20.0f), nullptr);
}

TEST_F(FontFreeTypeTest, MissingOrBrokenFilesGiveNoFont) {
    const std::string garbage = ::testing::TempDir() + "fonts-not-a-font.ttf";
    FILE* file = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("definitely not a font", file);
    // Closing writes out the buffered text, so the font loader finds it in the file.
    std::fclose(file);

    EXPECT_EQ(open(::testing::TempDir() + "fonts-no-such-file.ttf", 20.0f), nullptr);
    EXPECT_EQ(open(garbage, 20.0f), nullptr);
    EXPECT_EQ(open(testFont("boxes.ttf"), 0.0f), nullptr);
    EXPECT_EQ(open(testFont("boxes.ttf"), -3.0f), nullptr);
    std::remove(garbage.c_str());
}

} // namespace
} // namespace engine
