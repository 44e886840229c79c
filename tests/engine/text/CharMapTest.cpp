/*
 * Checks fonts whose letters are equal cells of one grid image, numbered from a start character.
 * The font comes from a texture, an image file or a property list naming the image; its atlas is
 * then asked for letters at the edges of the grid. Atlases made by the tests go through own(), and
 * the fixture releases them at the end.
 */
#include "engine/text/FontCharMap.h"

#include "engine/foundation/Value.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/text/FontAtlas.h"
#include "tests/engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
namespace {

class CharMapTest : public texttest::TextFixture {
protected:
    // The atlases are released before the base TearDown(), while what the base fixture set up is
    // still there.
    void TearDown() override {
        for (Ref* object : _owned) {
            object->release();
        }
        _owned.clear();
        TextFixture::TearDown();
    }

    static std::string folder() { return ::testing::TempDir() + "char-map-test/"; }

    // The grid as a PNG file, with a property list describing it.
    static std::string writeMap(const std::string& name, const std::string& image, int itemWidth, int itemHeight,
                                int firstChar) {
        std::filesystem::create_directories(folder());
        const std::vector<uint8_t> pixels = rendertest::cellGridPixels();
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(writePNG(folder() + "grid.png", pixels.data(), pixels.size(), 256, 64));
        ValueMap map;
        map["textureFilename"] = Value(image);
        map["itemWidth"] = Value(itemWidth);
        map["itemHeight"] = Value(itemHeight);
        map["firstChar"] = Value(firstChar);
        const std::string path = folder() + name;
        EXPECT_TRUE(FileUtils::getInstance()->writeToFile(map, path));
        return path;
    }

    // Takes over the caller's reference for release in TearDown(). Null is passed through and not
    // stored, so callers can still test for it.
    FontAtlas* own(FontAtlas* atlas) {
        if (atlas) {
            _owned.push_back(atlas);
        }
        return atlas;
    }

private:
    std::vector<Ref*> _owned;
};

TEST_F(CharMapTest, GridCellsBecomeLettersFromTheStartCharacter) {
    FontCharMap* font = FontCharMap::create(makeCellGrid(), 16, 32, '0');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = own(font->createFontAtlas());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 32.0f);
    // The letter's cell number is its code less 48. Letter 63 is cell 15, at U 15 * 16 = 240 in
    // the first row; letter 64 is cell 16 and wraps to U 0, V 32. Codes 47 and 80 lie just outside
    // the grid.
    struct Case {
        char32_t c;
        bool defined;
        float u, v;
    };
    // Two rows of 16: 48 to 79.
    for (const Case& c : {Case{47, false, 0, 0}, Case{48, true, 0, 0}, Case{63, true, 240, 0}, Case{64, true, 0, 32},
                          Case{79, true, 240, 32}, Case{80, false, 0, 0}}) {
        LetterDefinition def;
        EXPECT_EQ(atlas->getLetterDefinitionForChar(c.c, def), c.defined) << static_cast<int>(c.c);
        if (c.defined) {
            EXPECT_EQ(def.U, c.u) << static_cast<int>(c.c);
            EXPECT_EQ(def.V, c.v) << static_cast<int>(c.c);
            EXPECT_EQ(def.width, 16.0f);
            EXPECT_EQ(def.height, 32.0f);
            EXPECT_EQ(def.xAdvance, 16);
        }
    }
    int count = 0;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"01", count), nullptr);
}

TEST_F(CharMapTest, PropertyListNamesTheImageBesideIt) {
    struct Case {
        const char* label;
        std::string image;
        int itemWidth, itemHeight;
        bool made;
    };
    // The upward and absolute paths both lead to the existing grid.png, so they are refused for
    // their form and not for a missing file.
    const std::vector<Case> cases = {
        {"the image in the list's folder", "grid.png", 16, 32, true},
        {"an image above the folder", "../char-map-test/grid.png", 16, 32, false},
        {"an image by absolute path", folder() + "grid.png", 16, 32, false},
        {"a missing image", "none.png", 16, 32, false},
        {"a zero cell width", "grid.png", 0, 32, false},
        {"a negative cell height", "grid.png", 16, -32, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string list = writeMap("map" + std::to_string(n++) + ".plist", c.image, c.itemWidth, c.itemHeight, 48);
        FontCharMap* font = FontCharMap::create(list);
        EXPECT_EQ(font != nullptr, c.made) << c.label;
        if (font) {
            FontAtlas* atlas = own(font->createFontAtlas());
            LetterDefinition def;
            // 79 is the last of the 32 cells, so finding it shows that both rows were taken.
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(79, def)) << c.label;
        }
    }
    EXPECT_EQ(FontCharMap::create(folder() + "no-such-list.plist"), nullptr);
    EXPECT_EQ(FontCharMap::create(makeCellGrid(), 16, 0, 48), nullptr);
    // The image was written by the cases above, so the negative width is what stops this font.
    EXPECT_EQ(FontCharMap::create(folder() + "grid.png", -1, 32, 48), nullptr);
}

} // namespace
} // namespace engine
