/*
 * Checks that bitmap font descriptors, written as text lines or as binary blocks, are parsed into
 * the expected configuration, and that fonts and atlases are built from it. A test typically
 * writes a descriptor into a temporary folder beside a white page image, loads it through
 * FNTConfigLoadFile or FontFNT::create, and compares glyphs, kerning and sizes. Binary assembles
 * the binary form piece by piece, so a case can also declare a wrong block size or end too early.
 * The fixture writes the page image first, because creating a font needs the picture as well as
 * the descriptor. The last test compares two asset files instead.
 */
#include "engine/text/FontFNT.h"

#include "engine/shell/linux/PngWriter.h"
#include "engine/text/FontAtlas.h"
#include "tests/engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Several tests share these numbers, so a change here must be carried into their expectations and
// into sameAsTextDescriptor(). The ids are 'A' (65), 'V' (86) and 70000, which does not fit in 16
// bits. The four paddings differ so that a swapped side shows up.
const char kTextDescriptor[] =
    "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=38 base=30 scaleW=128 scaleH=128 pages=1 packed=0\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=3\n"
    "char id=65   x=10 y=20 width=30 height=40 xoffset=-2 yoffset=5 xadvance=28 page=0 chnl=15\n"
    "char id=86   x=100 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=70000 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-3\n";

// Little-endian binary descriptors, block by block.
struct Binary {
    // The signature is already in place, so Binary().bytes without a block is a header alone.
    std::string bytes = std::string("BMF\3", 4);

    // Low byte first. Negative values come out in two's complement: -2 becomes FE FF. Bits above
    // the sixteenth are dropped.
    static void put16(std::string& out, int value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8 & 0xFF);
    }
    // Low half first: 70000 is 0x11170, written as 70 11 01 00.
    static void put32(std::string& out, uint32_t value) {
        put16(out, static_cast<int>(value & 0xFFFF));
        put16(out, static_cast<int>(value >> 16));
    }
    // Appends one type byte, a four-byte size and the data, and returns the builder so that calls
    // can be chained. A negative declaredSize means the real size of the data; another value goes
    // into the size field unchanged, which lets a test announce more bytes than follow.
    Binary& block(int type, const std::string& data, int declaredSize = -1) {
        bytes += static_cast<char>(type);
        put32(bytes, static_cast<uint32_t>(declaredSize < 0 ? static_cast<int>(data.size()) : declaredSize));
        bytes += data;
        return *this;
    }
    // The size takes bytes 0 and 1 and the padding bytes 7 to 10; the record is 19 bytes long.
    static std::string info(int size) {
        std::string data;
        put16(data, size);
        data += std::string(5, '\0');
        data += "\1\2\3\4"; // padding top, right, bottom, left
        // The explicit length keeps the zero bytes inside the literal; without it the string would
        // stop at the first one.
        data += std::string("\1\1\0Test\0", 8);
        return data;
    }
    // Five 16-bit fields and five zero bytes make 15 bytes. The fixed 30, 128 and 128 match base,
    // scaleW and scaleH of the text descriptor.
    static std::string common(int lineHeight, int pages = 1) {
        std::string data;
        put16(data, lineHeight);
        put16(data, 30);
        put16(data, 128);
        put16(data, 128);
        put16(data, pages);
        data += std::string(5, '\0');
        return data;
    }
    // One record is 20 bytes: four for the id, fourteen for the seven 16-bit fields, and two for
    // page and channel. The block tests rely on that size.
    static std::string character(uint32_t id, int x, int y, int w, int h, int xo, int yo, int xa) {
        std::string data;
        put32(data, id);
        for (int v : {x, y, w, h, xo, yo, xa}) {
            put16(data, v);
        }
        // Octal 17 is 15, so these two bytes say page 0 and channel 15, as the text lines do.
        data += std::string("\0\17", 2);
        return data;
    }
    // One record is 10 bytes: two 32-bit ids and a signed 16-bit amount.
    static std::string kerning(uint32_t first, uint32_t second, int amount) {
        std::string data;
        put32(data, first);
        put32(data, second);
        put16(data, amount);
        return data;
    }
};

// Must stay equal in content to kTextDescriptor, since both are held against the same
// expectations. The page name's length of 9 counts its closing zero.
std::string sameAsTextDescriptor() {
    return Binary()
        .block(1, Binary::info(32))
        .block(2, Binary::common(38))
        .block(3, std::string("page.png\0", 9))
        .block(4, Binary::character(65, 10, 20, 30, 40, -2, 5, 28) + Binary::character(86, 100, 2, 3, 4, 0, 0, 5) +
                      Binary::character(70000, 0, 0, 1, 1, 0, 0, 1))
        .block(5, Binary::kerning(65, 86, -3))
        .bytes;
}

class BitmapFontTest : public texttest::TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        const std::string dir = folder();
        std::filesystem::create_directories(dir);
        // Four bytes a pixel, all 255; the 128 x 128 size agrees with scaleW and scaleH in the
        // descriptor.
        const std::vector<uint8_t> pixels(128 * 128 * 4, 255);
        ASSERT_TRUE(writePNG(dir + "page.png", pixels.data(), pixels.size(), 128, 128));
    }

    static std::string folder() { return ::testing::TempDir() + "bitmap-font-test/"; }

    // Writes the descriptor under a name of its own (configurations are cached by path).
    static std::string write(const std::string& name, const std::string& contents) {
        const std::string path = folder() + name;
        // Binary mode and the string's own length keep zero bytes intact. The temporary stream
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // The assertion on null leaves this helper but not the calling test, so a second descriptor is
    // still checked after the first one fails.
    static void expectTheTestGlyphs(const BMFontConfiguration* config) {
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65, 86, 70000}));
        const BMFontDef& a = config->_fontDefDictionary.at(65);
        EXPECT_EQ(a.charID, 65u);
        EXPECT_EQ(a.rect, Rect(10, 20, 30, 40));
        EXPECT_EQ(a.xOffset, -2);
        EXPECT_EQ(a.yOffset, 5);
        EXPECT_EQ(a.xAdvance, 28);
        // A pair's key holds the first letter in the upper 32 bits and the second in the lower 32.
        // The cast comes before the shift because an int cannot be shifted by 32.
        EXPECT_EQ(config->_kerningDictionary.at((uint64_t(65) << 32) + 86), -3);
        EXPECT_EQ(config->_commonHeight, 38);
        EXPECT_EQ(config->_fontSize, 32);
        EXPECT_EQ(config->_padding.top, 1);
        EXPECT_EQ(config->_padding.right, 2);
        EXPECT_EQ(config->_padding.bottom, 3);
        EXPECT_EQ(config->_padding.left, 4);
        EXPECT_EQ(config->getAtlasName(), folder() + "page.png");
    }
};

TEST_F(BitmapFontTest, TextAndBinaryDescriptorsGiveTheSameConfiguration) {
    // The two forms need different file names; under one name the second load could be answered
    // with the first result.
    expectTheTestGlyphs(FNTConfigLoadFile(write("text.fnt", kTextDescriptor)));
    expectTheTestGlyphs(FNTConfigLoadFile(write("binary.fnt", sameAsTextDescriptor())));
}

TEST_F(BitmapFontTest, KerningSitsAtTheFirstLetterOfEachPair) {
    FontFNT* font = FontFNT::create(write("kerning.fnt", kTextDescriptor));
    ASSERT_NE(font, nullptr);
    int count = 0;
    // The array belongs to the caller and is freed with delete[]. In "AVA" the pair A-V gives -3
    // at index 0, V-A has no entry and gives 0, and the last letter has no follower.
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(U"AVA", count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(kerning.get(), kerning.get() + 3), (std::vector<int>{-3, 0, 0}));
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", count), nullptr);
    EXPECT_EQ(font->getNominalFontSize(), 32);
    // The font reports 0 here although the descriptor's line height is 38; the atlas is what
    // carries that height.
    EXPECT_EQ(font->getFontMaxHeight(), 0);
}

TEST_F(BitmapFontTest, BinaryBlocksHoldWholeRecords) {
    struct Case {
        const char* label;
        std::string descriptor;
        size_t characters;
        size_t kernings;
        int fontSize;
    };
    // The number of records follows from the block size: 40 / 20 gives two characters and 30 / 10
    // three pairs. In the overrun case the second block declares 400 bytes but only 20 follow, so
    // just the first character counts. A kerning block of 9 bytes is one short of a record and
    // gives no pair.
    const std::vector<Case> cases = {
        {"a 40-byte chars block holds two characters",
         Binary().block(4, Binary::character(1, 0, 0, 1, 1, 0, 0, 1) + Binary::character(2, 0, 0, 1, 1, 0, 0, 1)).bytes,
         2, 0, 0},
        {"a 30-byte kerning block holds three pairs",
         Binary().block(5, Binary::kerning(1, 2, -1) + Binary::kerning(2, 3, -2) + Binary::kerning(3, 4, -3)).bytes, 0,
         3, 0},
        {"a size field of 0xFFFF is 65535", Binary().block(1, Binary::info(0xFFFF)).bytes, 0, 0, 65535},
        {"a header alone holds nothing", Binary().bytes, 0, 0, 0},
        {"a block running past the end stops the reading",
         Binary()
                 .block(4, Binary::character(1, 0, 0, 1, 1, 0, 0, 1))
                 .block(4, Binary::character(2, 0, 0, 1, 1, 0, 0, 1), 400)
                 .bytes,
         1, 0, 0},
        {"a block header cut short stops the reading",
         Binary().block(4, Binary::character(1, 0, 0, 1, 1, 0, 0, 1)).bytes + std::string("\4\1\0", 3), 1, 0, 0},
        {"fields are read only inside their block",
         Binary().block(1, std::string("\7", 1)).block(2, std::string("\5", 1)).block(5, std::string(9, '\1')).bytes, 0,
         0, 0},
        {"unknown blocks are skipped",
         Binary().block(9, "xyz").block(4, Binary::character(7, 0, 0, 1, 1, 0, 0, 1)).bytes, 1, 0, 0},
    };
    // The counter gives each case a fresh file name, so no case meets the cached result of
    // another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMFontConfiguration* config = FNTConfigLoadFile(write("blocks" + std::to_string(n++) + ".fnt", c.descriptor));
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCharacterSet()->size(), c.characters);
        EXPECT_EQ(config->_kerningDictionary.size(), c.kernings);
        EXPECT_EQ(config->_fontSize, c.fontSize);
    }
}

TEST_F(BitmapFontTest, TextLinesAreReadOnlyWhenWhole) {
    // The 600 spaces push the remaining keys of character 66 far behind its id, so the cut line
    // lacks them. The line after it must still be read.
    const std::string longLine = "char id=66" + std::string(600, ' ') +
                                 " x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n";
    struct Case {
        const char* label;
        std::string descriptor;
        std::set<unsigned int> characters;
    };
    const std::string header = "common lineHeight=10 base=8 scaleW=128 scaleH=128 pages=1 packed=0\n";
    // It has no line feed, so that each case decides whether the line is finished.
    const std::string charA = "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15";
    // "chars count=1" begins with the same letters as a char line, which is why it has a case of
    // its own.
    const std::vector<Case> cases = {
        {"a last line without a line feed is not read", header + charA, {}},
        {"no line feed at all", charA, {}},
        {"a line longer than the line buffer is cut", header + longLine + charA + "\n", {65}},
        {"a char line without all its keys is skipped",
         header + "char id=67 x=1 y=1 width=1\n" + charA + "\n", {65}},
        {"the count line is not a character", header + "chars count=1\n" + charA + "\n", {65}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMFontConfiguration* config = FNTConfigLoadFile(write("lines" + std::to_string(n++) + ".fnt", c.descriptor));
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(*config->getCharacterSet(), c.characters);
    }
}

TEST_F(BitmapFontTest, DescriptorsThatCannotBeUsedAreRefused) {
    // A valid character line, so that a refusal comes from the line in front of it.
    const std::string charA = "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n";
    struct Case {
        const char* label;
        std::string descriptor;
    };
    // More than one page is refused wherever it shows: in page lines, in the common line or block,
    // or in the binary name list. Page names that leave the descriptor's folder are refused in
    // both forms.
    const std::vector<Case> cases = {
        {"an empty file", ""},
        {"a file starting with a zero byte", std::string("\0info face=\"x\"\n", 15)},
        {"two pages", "page id=0 file=\"page.png\"\npage id=1 file=\"page.png\"\n" + charA},
        {"a common line with two pages", "common lineHeight=10 base=8 scaleW=1 scaleH=1 pages=2 packed=0\n" + charA},
        {"a page image above the folder", "page id=0 file=\"../page.png\"\n" + charA},
        {"a page image by absolute path", "page id=0 file=\"/etc/page.png\"\n" + charA},
        {"a page line without a file name", "page id=0 file=page.png\n" + charA},
        {"two binary page names", Binary().block(3, std::string("page.png\0page.png\0", 18)).bytes},
        {"a binary common block with two pages", Binary().block(2, Binary::common(10, 2)).bytes},
        {"a binary page image above the folder", Binary().block(3, std::string("../page.png\0", 12)).bytes},
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(FNTConfigLoadFile(write("refused" + std::to_string(n++) + ".fnt", c.descriptor)), nullptr)
            << c.label;
    }
    EXPECT_EQ(FNTConfigLoadFile(folder() + "missing.fnt"), nullptr);
}

TEST_F(BitmapFontTest, AtlasTakesTheGlyphsBelowCode65536AndThePage) {
    FontFNT* font = FontFNT::create(write("atlas.fnt", kTextDescriptor));
    ASSERT_NE(font, nullptr);
    // The atlas is reference counted, so the deleter calls release() to give back the reference
    // from createFontAtlas() instead of deleting the object.
    std::unique_ptr<FontAtlas, void (*)(FontAtlas*)> atlas(font->createFontAtlas(),
                                                          [](FontAtlas* a) { a->release(); });
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 38.0f);
    LetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(65, def));
    EXPECT_EQ(def.U, 10.0f);
    EXPECT_EQ(def.V, 20.0f);
    EXPECT_EQ(def.width, 30.0f);
    EXPECT_EQ(def.height, 40.0f);
    EXPECT_EQ(def.offsetX, -2.0f);
    EXPECT_EQ(def.offsetY, 5.0f);
    EXPECT_EQ(def.xAdvance, 28);
    EXPECT_EQ(def.textureID, 0);
    // The configuration does keep 70000, as expectTheTestGlyphs() shows; it is the atlas that
    // leaves it out.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(70000, def));
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 128);
}

TEST_F(BitmapFontTest, OffsetAndRectanglesAreInPoints) {
    // Set before the atlas is made, because the glyph rectangles are divided by this factor while
    // it is built.
    director->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create(write("scaled.fnt", kTextDescriptor), Vec2(10.0f, 4.0f));
    ASSERT_NE(font, nullptr);
    std::unique_ptr<FontAtlas, void (*)(FontAtlas*)> atlas(font->createFontAtlas(),
                                                          [](FontAtlas* a) { a->release(); });
    ASSERT_NE(atlas, nullptr);
    LetterDefinition def;
    // Letter 86 is 3 pixels wide, so its 1.5 points also show that halves are not rounded away.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(86, def));
    EXPECT_EQ(def.U, 55.0f); // 100 / 2 + 10 / 2
    EXPECT_EQ(def.V, 3.0f);  // 2 / 2 + 4 / 2
    EXPECT_EQ(def.width, 1.5f);
}

TEST_F(BitmapFontTest, AtlasNeedsCharactersALineHeightAndAPicture) {
    struct Case {
        const char* label;
        std::string descriptor;
    };
    const std::string page = "page id=0 file=\"page.png\"\n";
    const std::string charA = "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n";
    const std::vector<Case> cases = {
        {"no characters", "common lineHeight=10 base=8 scaleW=1 scaleH=1 pages=1 packed=0\n" + page},
        {"no line height", page + charA},
    };
    int n = 0;
    for (const Case& c : cases) {
        FontFNT* font = FontFNT::create(write("no-atlas" + std::to_string(n++) + ".fnt", c.descriptor));
        // The font itself is made in both cases; what is missing shows only when the atlas is
        // asked for.
        ASSERT_NE(font, nullptr) << c.label;
        EXPECT_EQ(font->createFontAtlas(), nullptr) << c.label;
    }
    // A missing picture already stops the font. The absent line height is not the cause, since the
    // case above without one still gets its font.
    EXPECT_EQ(FontFNT::create(write("no-picture.fnt", "page id=0 file=\"none.png\"\n" + charA)), nullptr);
}

TEST_F(BitmapFontTest, ADescriptorIsParsedOnceAndShared) {
    const std::string path = write("shared.fnt", kTextDescriptor);
    FontFNT* first = FontFNT::create(path);
    ASSERT_NE(first, nullptr);
    // With the file gone, a second reading would fail, so success below proves that the
    // configuration came from the cache.
    std::filesystem::remove(path);
    // The second font does not read the file again.
    FontFNT* second = FontFNT::create(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getConfiguration(), second->getConfiguration());
    FontFNT::purgeCachedData();
    // After the purge the descriptor has to be read again, and there is no file left to read.
    EXPECT_EQ(FontFNT::create(path), nullptr);
}

TEST_F(BitmapFontTest, OurToolWritesMatchingTextAndBinaryDescriptors) {
    BMFontConfiguration* text = FNTConfigLoadFile(texttest::demoAsset("demo-font.fnt"));
    BMFontConfiguration* binary = FNTConfigLoadFile(texttest::demoAsset("demo-font-binary.fnt"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(text->getCharacterSet()->size(), 95u); // the printable ASCII characters
    EXPECT_EQ(*text->getCharacterSet(), *binary->getCharacterSet());
    // at() throws for an id without a glyph, so a set that disagrees with its dictionary fails the
    // test too.
    for (unsigned int id : *text->getCharacterSet()) {
        const BMFontDef& a = text->_fontDefDictionary.at(id);
        const BMFontDef& b = binary->_fontDefDictionary.at(id);
        EXPECT_EQ(a.rect, b.rect) << id;
        EXPECT_EQ(a.xOffset, b.xOffset) << id;
        EXPECT_EQ(a.yOffset, b.yOffset) << id;
        EXPECT_EQ(a.xAdvance, b.xAdvance) << id;
    }
    // Without this check two empty kerning tables would pass as equal.
    EXPECT_FALSE(text->_kerningDictionary.empty());
    EXPECT_EQ(text->_kerningDictionary, binary->_kerningDictionary);
    EXPECT_EQ(text->_commonHeight, binary->_commonHeight);
    EXPECT_EQ(text->_fontSize, 32);
    EXPECT_EQ(binary->_fontSize, 32);
    EXPECT_EQ(text->getAtlasName(), binary->getAtlasName());
    EXPECT_NE(FontFNT::create(texttest::demoAsset("demo-font.fnt")), nullptr);
}

} // namespace
} // namespace engine
