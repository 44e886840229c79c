/*
 * Checks where a FontAtlas puts glyphs on its pages, what it records for a letter, and which
 * pixels reach the page texture. A test opens a font through atlasOf, has prepareLetterDefinitions
 * pack a text, then looks letters up by character and, where pixels matter, reads the page back
 * with readPage. A glyph's place depends on what was packed before it, so the order of characters
 * in a text and of calls on one atlas is part of what is expected.
 */
#include "engine/text/FontAtlas.h"

#include "engine/text/FontFreeType.h"
#include "tests/engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using texttest::testFont;

// Atlases of the box font: at 100 points one unit is a tenth of a pixel, so
// every glyph box is a whole number of pixels (A 60 x 70, W 254 x 70,
// N 253 x 70, H and K 300 x 250, E 300 x 6, I 20 x 90). Each box on the page is the glyph plus
// 2 pixels of edge, and glyphs stand 1 pixel apart.
class FontAtlasTest : public texttest::TextFixture {
protected:
    FontAtlasTest() : TextFixture(512) {}

    // The atlases are released before the base fixture is torn down, so they go while what it set
    // up still stands.
    void TearDown() override {
        for (FontAtlas* atlas : _atlases) {
            atlas->release();
        }
        _atlases.clear();
        TextFixture::TearDown();
    }

    // Opens a test font and returns its atlas, which stays owned by the fixture: callers must not
    // release it. Outline comes before distanceField here but after it in FontFreeType::create,
    // and since float and bool convert into each other, a swapped pair would still compile.
    FontAtlas* atlasOf(const char* file, float size, float outline = 0.0f, bool distanceField = false) {
        FontFreeType* font =
            FontFreeType::create(testFont(file), size, GlyphCollectionDynamic, nullptr, distanceField, outline);
        // ASSERT macros need a function that returns void, so a font that does not open is
        // recorded here and the caller stops at its own null check.
        EXPECT_NE(font, nullptr);
        if (!font) {
            return nullptr;
        }
        FontAtlas* atlas = font->createFontAtlas();
        _atlases.push_back(atlas);
        return atlas;
    }

    // A missing letter fails the test, but the definition is returned all the same, so later
    // comparisons on it may fail too.
    static LetterDefinition letter(FontAtlas* atlas, char32_t c) {
        LetterDefinition def;
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, def)) << "U+" << std::hex << static_cast<unsigned>(c);
        return def;
    }

private:
    std::vector<FontAtlas*> _atlases;
};

TEST_F(FontAtlasTest, GlyphsFillARowUpToColumn512) {
    struct Place {
        char32_t c;
        float u, v;
    };
    struct Case {
        const char* label;
        std::u32string text;
        std::vector<Place> places;
    };
    // In the third case A's box is 62 wide, so H's starts at 63 and ends at 365. W's would run
    // from 366 to 622, so it opens a row at 252, the height of H's box and not of A's. Rows have
    // no spare pixel between them.
    const std::vector<Case> cases = {
        // W's box is 256 wide; N's 255 box, starting at 257, ends exactly at 512.
        {"a box ending at 512 stays in the row", U"WN", {{'W', 0, 0}, {'N', 257, 0}}},
        {"a box passing 512 starts a row", U"WNA", {{'W', 0, 0}, {'N', 257, 0}, {'A', 0, 72}}},
        {"rows are as tall as their tallest box", U"AHW", {{'A', 0, 0}, {'H', 63, 0}, {'W', 0, 252}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontAtlas* atlas = atlasOf("boxes.ttf", 100.0f);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(c.text));
        for (const Place& p : c.places) {
            const LetterDefinition def = letter(atlas, p.c);
            EXPECT_EQ(def.U, p.u) << static_cast<char>(p.c);
            EXPECT_EQ(def.V, p.v) << static_cast<char>(p.c);
            EXPECT_EQ(def.textureID, 0) << static_cast<char>(p.c);
        }
    }
}

// Packing goes on from where the last call stopped. I's box would start at column 303 and has room
// to the right of E, but 504 + 92 = 596 is past the last row, so it opens the second page at its
// corner.
TEST_F(FontAtlasTest, GlyphsReachingRow512MoveToANewPage) {
    FontAtlas* atlas = atlasOf("boxes.ttf", 100.0f);
    ASSERT_NE(atlas, nullptr);
    // H and K boxes are 302 x 252: one per row. E's 302 x 8 box then ends
    // exactly at row 512; I's 22 x 92 box beside it would pass it.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HK"));
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"E"));
    EXPECT_EQ(letter(atlas, 'E').V, 504.0f);
    EXPECT_EQ(letter(atlas, 'E').textureID, 0);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"I"));
    const LetterDefinition i = letter(atlas, 'I');
    EXPECT_EQ(i.textureID, 1);
    EXPECT_EQ(i.U, 0.0f);
    EXPECT_EQ(i.V, 0.0f);
    ASSERT_EQ(atlas->getTextures().size(), 2u);

    // The first page was uploaded down to its last row: E's pixels are there.
    const texttest::PageTexels first = texttest::readPage(atlas->getTexture(0));
    // The glyph lies one pixel inside its box, so its 6 rows are 505 to 510 and column 151 is in
    // its middle. Row 511 is the box's lower edge and stays empty.
    EXPECT_EQ(first.alphaAt(1 + 150, 504 + 1), 255);
    EXPECT_EQ(first.alphaAt(1 + 150, 504 + 6), 255);
    EXPECT_EQ(first.alphaAt(1 + 150, 511), 0);
}

TEST_F(FontAtlasTest, LettersWithoutPicturesAreValidOnlyWhenTheyAdvance) {
    FontAtlas* atlas = atlasOf("boxes.ttf", 100.0f);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U" \x01"));
    LetterDefinition space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(' ', space));
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_EQ(space.height, 0.0f);
    EXPECT_EQ(space.xAdvance, 25);
    LetterDefinition control;
    // Code 1 has neither a picture nor an advance. The second call below returns false because the
    // space is known already and a refused code does not count as an addition.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(1, control));
    // Nothing new: nothing to do.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U" \x01"));
}

// Sizes are the glyph plus 2, so A is 14 x 16. The offset leads to the box's corner, not the
// glyph's: across it is the bearing less the edge, 0 - 1 = -1, and down from the top of the line
// it is 16 - 14 - 1 = 1. The advance of 13 has no edge added.
TEST_F(FontAtlasTest, LetterDefinitionPlacesTheGlyphOnTheLine) {
    FontAtlas* atlas = atlasOf("boxes.ttf", 20.0f);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"AI"));
    // A: 12 x 14 at bearing (0, 14); I: 4 x 18 at bearing (2, 14); ascender 16.
    const LetterDefinition a = letter(atlas, 'A');
    EXPECT_EQ(a.width, 14.0f);
    EXPECT_EQ(a.height, 16.0f);
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.offsetY, 1.0f);
    EXPECT_EQ(a.xAdvance, 13);
    const LetterDefinition i = letter(atlas, 'I');
    // A's box takes 14 columns and one stays free.
    EXPECT_EQ(i.U, 15.0f);
    EXPECT_EQ(i.offsetX, 1.0f);
    EXPECT_EQ(i.offsetY, 1.0f);
    EXPECT_EQ(i.height, 20.0f);
}

TEST_F(FontAtlasTest, PagesHoldTheGlyphBitmaps) {
    struct Case {
        const char* label;
        float outline;
        bool distanceField;
        Texture2D::PixelFormat format;
        // How much wider the copied bitmap is than the glyph's rectangle. An outline gives 0
        // because the rectangle already includes the stroke.
        int margin;
    };
    const std::vector<Case> cases = {
        {"plain", 0.0f, false, Texture2D::PixelFormat::A8, 0},
        {"outlined", 1.0f, false, Texture2D::PixelFormat::AI88, 0},
        {"distance field", 0.0f, true, Texture2D::PixelFormat::A8, 6},
    };
    const std::u32string text = U"AVIW";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontAtlas* atlas = atlasOf("boxes.ttf", 20.0f, c.outline, c.distanceField);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        Texture2D* page = atlas->getTexture(0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getPixelFormat(), c.format);
        const texttest::PageTexels texels = texttest::readPage(page);

        // The same glyphs from a second font, as the atlas copied them.
        FontFreeType* reference =
            FontFreeType::create(testFont("boxes.ttf"), 20.0f, GlyphCollectionDynamic, nullptr, c.distanceField, c.outline);
        ASSERT_NE(reference, nullptr);
        for (char32_t ch : text) {
            SCOPED_TRACE(static_cast<char>(ch));
            const LetterDefinition def = letter(atlas, ch);
            int width = 0, height = 0, advance = 0;
            Rect rect;
            unsigned char* bitmap = reference->getGlyphBitmap(ch, width, height, rect, advance);
            ASSERT_NE(bitmap, nullptr);
            std::vector<unsigned char> alpha, luminance;
            int w = width, h = height;
            if (c.distanceField) {
                // makeDistanceMap returns a new array for the caller to free, and the source
                // bitmap still has to be released on its own. The map is 6 pixels larger both
                // ways: the 12 x 14 A becomes 18 x 20, and its box on the page is 12 + 6 + 2 = 20
                // wide.
                std::unique_ptr<unsigned char[]> map(FontFreeType::makeDistanceMap(bitmap, width, height));
                w += 6;
                h += 6;
                alpha.assign(map.get(), map.get() + w * h);
            } else if (c.outline > 0.0f) {
                // Outlined bitmaps have two bytes a pixel: the outline, found on the page as
                // luminance, then the glyph, found as alpha.
                for (int i = 0; i < w * h; ++i) {
                    luminance.push_back(bitmap[i * 2]);
                    alpha.push_back(bitmap[i * 2 + 1]);
                }
            } else {
                alpha.assign(bitmap, bitmap + w * h);
            }
            reference->releaseGlyphBitmap(bitmap);
            EXPECT_EQ(def.width, rect.size.width + c.margin + 2);
            const int left = static_cast<int>(def.U) + 1;
            const int top = static_cast<int>(def.V) + 1;
            // Differences are counted, so a misplaced glyph reports one number and not a failure
            // for each pixel.
            int mismatches = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    mismatches += texels.alphaAt(left + x, top + y) != alpha[y * w + x];
                    if (!luminance.empty()) {
                        mismatches += texels.luminanceAt(left + x, top + y) != luminance[y * w + x];
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
            // The edge around the box stays empty.
            EXPECT_EQ(texels.alphaAt(left - 1, top + h / 2), 0);
            EXPECT_EQ(texels.alphaAt(left + w, top + h / 2), 0);
        }
    }
}

// An outline of 3 is added above and below the line: 20 + 2 x 3 = 26.
TEST_F(FontAtlasTest, OutlinedAtlasesUseTwoChannelPagesAndTallerLines) {
    FontAtlas* plain = atlasOf("boxes.ttf", 20.0f);
    FontAtlas* outlined = atlasOf("boxes.ttf", 20.0f, 3.0f);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(plain->getLineHeight(), 20.0f);
    EXPECT_EQ(outlined->getLineHeight(), 26.0f);
    // 512 x 512 pages of one and two bytes a pixel: 262144 and 524288 bytes.
    const Texture2D* page = outlined->getTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getPixelsWide() * page->getPixelsHigh() * page->getBitsPerPixelForFormat() / 8, 524288u);
    EXPECT_EQ(plain->getTexture(0)->getPixelsWide() * plain->getTexture(0)->getPixelsHigh() *
                  plain->getTexture(0)->getBitsPerPixelForFormat() / 8,
              262144u);
    // A reset keeps the outline's extra height.
    outlined->reset();
    EXPECT_EQ(outlined->getLineHeight(), 26.0f);
}

TEST_F(FontAtlasTest, ResetLeavesOneEmptyPage) {
    FontAtlas* atlas = atlasOf("boxes.ttf", 100.0f);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HKEIA"));
    ASSERT_EQ(atlas->getTextures().size(), 2u);
    atlas->reset();
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    LetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('A', def));
    const texttest::PageTexels texels = texttest::readPage(atlas->getTexture(0));
    int lit = 0;
    for (uint8_t a : texels.alpha) {
        lit += a != 0;
    }
    EXPECT_EQ(lit, 0);
    // Packing starts again at the top-left corner.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"E"));
    EXPECT_EQ(letter(atlas, 'E').U, 0.0f);
    EXPECT_EQ(letter(atlas, 'E').V, 0.0f);
}

// A glyph that fits no page gets no valid definition, yet the call returns true and the rest of
// the text is packed. A comes after H and still lands at column 0, so the skipped glyph used no
// room.
TEST_F(FontAtlasTest, GlyphsLargerThanAPageAreSkipped) {
    // At 200 points H is 600 x 500 pixels: wider than a page.
    FontAtlas* atlas = atlasOf("boxes.ttf", 200.0f);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HA"));
    LetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('H', def));
    EXPECT_EQ(letter(atlas, 'A').U, 0.0f);
}

// Expected widths include the edge: 10 + 2 = 12, 6 + 2 = 8 and, for A, 12 + 2 = 14. The Apple
// Roman face gives no letter even for A, and the call then returns false.
TEST_F(FontAtlasTest, FacesAreAskedByTheirOwnCodes) {
    struct Case {
        const char* label;
        const char* file;
        std::u32string text;
        std::vector<std::pair<char32_t, float>> widths; // 0: no valid letter
        bool added;
    };
    const std::vector<Case> cases = {
        // At 20 points box1 is 10 pixels wide and box2 6. The Latin letter
        // before them has a two-byte GBK code: it must not shift them.
        {"GB2312 codes, one character at a time", "gb2312.ttf", U"\u00e9\u554a\u963fA",
         {{U'\u554a', 12.0f}, {U'\u963f', 8.0f}, {U'A', 14.0f}, {U'\u00e9', 0.0f}},
         true},
        {"another encoding adds nothing", "macroman.ttf", U"AV", {{U'A', 0.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontAtlas* atlas = atlasOf(c.file, 20.0f);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->prepareLetterDefinitions(c.text), c.added);
        for (const auto& expected : c.widths) {
            LetterDefinition def;
            const bool valid = atlas->getLetterDefinitionForChar(expected.first, def);
            EXPECT_EQ(valid, expected.second > 0.0f) << "U+" << std::hex << static_cast<unsigned>(expected.first);
            if (valid) {
                EXPECT_EQ(def.width, expected.second);
            }
        }
    }
}

TEST_F(FontAtlasTest, ScalingChangesSizesAndAdvanceButNotThePlace) {
    FontAtlas* atlas = atlasOf("boxes.ttf", 20.0f);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"IA"));
    // A copy, because scaleFontLetterDefinition changes the atlas's stored definitions: 14 x 16
    // becomes 7 x 8 and the offset -1 becomes -0.5.
    const LetterDefinition before = letter(atlas, 'A');
    atlas->scaleFontLetterDefinition(0.5f);
    const LetterDefinition after = letter(atlas, 'A');
    EXPECT_EQ(after.U, before.U);
    EXPECT_EQ(after.V, before.V);
    EXPECT_EQ(after.width, before.width / 2);
    EXPECT_EQ(after.height, before.height / 2);
    EXPECT_EQ(after.offsetX, before.offsetX / 2);
    EXPECT_EQ(after.xAdvance, 6); // 13 x 0.5, truncated
}

} // namespace
} // namespace engine
