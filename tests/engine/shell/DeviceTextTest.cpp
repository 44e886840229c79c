#include "engine/renderer/linux/TextRendererLinux.h"
#include "engine/shell/Device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <fstream>
#include <string>

using engine::Data;
using engine::Device;
using engine::FontDefinition;
using engine::TextRendererLinux;

namespace {

const char* const kSerifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// DejaVu Sans: 2384 font units of line height per 2048-unit em.
float lineHeight(int size) {
    return float(size) * 2384.0f / 2048.0f;
}
int linesHigh(int lines, int size) {
    return int(std::ceil(float(lines) * lineHeight(size)));
}

struct Bitmap {
    Data data;
    int width = -7;
    int height = -7;
    bool premultiplied = false;

    bool empty() const { return data.isNull(); }
    const unsigned char* px(int x, int y) const { return data.getBytes() + (size_t(y) * width + x) * 4; }
    uint8_t alpha(int x, int y) const { return px(x, y)[3]; }
};

struct Ink {
    bool any = false;
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    float centreX() const { return (left + right + 1) / 2.0f; }
    float centreY() const { return (top + bottom + 1) / 2.0f; }
    int width() const { return right - left + 1; }
    bool operator==(const Ink& o) const {
        return any == o.any && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    int height() const { return bottom - top + 1; }
};

FontDefinition font(int size, float w = 0, float h = 0) {
    FontDefinition def;
    def._fontSize = size;
    def._dimensions = engine::Size(w, h);
    return def;
}

Bitmap render(const char* text, const FontDefinition& def, int align = 0x11) {
    Bitmap b;
    b.data = Device::getTextureDataForText(text, def, static_cast<Device::TextAlign>(align), b.width,
                                           b.height, b.premultiplied);
    return b;
}

// Bounding box of pixels with alpha above `threshold`, within rows [y0, y1).
Ink inkBox(const Bitmap& b, int threshold = 0, int y0 = 0, int y1 = -1) {
    Ink ink;
    if (y1 < 0) y1 = b.height;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.alpha(x, y) <= threshold) continue;
            if (!ink.any) {
                ink = Ink{true, x, y, x, y};
            } else {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Sum of alpha over the bitmap.
uint64_t inkMass(const Bitmap& b) {
    uint64_t sum = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
            sum += b.alpha(x, y);
    }
    return sum;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width == b.width && a.height == b.height && a.data.getSize() == b.data.getSize() &&
           std::equal(a.data.getBytes(), a.data.getBytes() + a.data.getSize(), b.data.getBytes());
}

} // namespace

TEST(DeviceText, TextOriginFollowsAlignmentCode) {
    struct Case {
        int align;
        float x, y;
    };
    // A text of 80 x 20 in a 200 x 100 bitmap.
    const Case cases[] = {
        {0x11, 0, 0},
        {0x13, 60, 0},
        {0x12, 120, 0},
        {0x31, 0, 40},
        {0x33, 60, 40},
        {0x32, 120, 40},
        {0x21, 0, 80},
        {0x23, 60, 80},
        {0x22, 120, 80},
        // Unknown field values act as left and top.
        {0x00, 0, 0},
        {0x44, 0, 0},
        {0x4F, 0, 0},
        {0x132, 120, 40},
    };
    for (const Case& c : cases) {
        engine::Vec2 o = TextRendererLinux::textOrigin(200, 100, 80, 20, c.align);
        EXPECT_EQ(o.x, c.x) << std::hex << c.align;
        EXPECT_EQ(o.y, c.y) << std::hex << c.align;
    }
}

TEST(DeviceText, UnconstrainedBitmapIsTheMeasuredText) {
    Bitmap one = render("Hello", font(20), 0x33);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one.premultiplied);
    EXPECT_EQ(one.data.getSize(), ssize_t(one.width) * one.height * 4);
    EXPECT_EQ(one.height, linesHigh(1, 20));
    EXPECT_GT(one.width, 40);
    EXPECT_LT(one.width, 70);
    // The text starts at the left edge: the H's stem is within a couple of pixels.
    Ink ink = inkBox(one);
    ASSERT_TRUE(ink.any);
    EXPECT_LE(ink.left, 3);
    EXPECT_GE(ink.right, one.width - 3);

    Bitmap two = render("Hello\nworld", font(20), 0x33);
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two.height, linesHigh(2, 20));

    // Same text, same size: a line break between paragraphs in any convention.
    Bitmap crlf = render("Hello\r\nworld", font(20), 0x33);
    EXPECT_TRUE(samePixels(two, crlf));
    // A final line break adds no empty line.
    EXPECT_EQ(render("Hello\n", font(20)).height, linesHigh(1, 20));
}

TEST(DeviceText, InkLandsWhereTheAlignmentPutsIt) {
    Bitmap tight = render("Hi", font(20));
    ASSERT_FALSE(tight.empty());
    Ink tightInk = inkBox(tight);
    for (int align : {0x11, 0x13, 0x12, 0x31, 0x33, 0x32, 0x21, 0x23, 0x22}) {
        Bitmap boxed = render("Hi", font(20, 200, 100), align);
        ASSERT_FALSE(boxed.empty());
        EXPECT_EQ(boxed.width, 200);
        EXPECT_EQ(boxed.height, 100);
        engine::Vec2 o =
            TextRendererLinux::textOrigin(200, 100, float(tight.width), float(tight.height), align);
        Ink ink = inkBox(boxed);
        ASSERT_TRUE(ink.any);
        // Half-pixel origins move the antialiased edges by at most one pixel.
        EXPECT_NEAR(ink.left, tightInk.left + o.x, 1.0) << std::hex << align;
        EXPECT_NEAR(ink.right, tightInk.right + o.x, 1.0) << std::hex << align;
        EXPECT_NEAR(ink.top, tightInk.top + o.y, 1.0) << std::hex << align;
        EXPECT_NEAR(ink.bottom, tightInk.bottom + o.y, 1.0) << std::hex << align;
    }
}

TEST(DeviceText, EachLineIsAlignedOnItsOwn) {
    // A narrow first line over a wide second one.
    const char* text = "i\nWWWWWW";
    const int lineRows = int(lineHeight(20));
    struct Case {
        int align;
        float expectedCentre; // of the first line's ink, as a fraction of the width
    };
    for (Case c : {Case{0x11, 0.0f}, Case{0x13, 0.5f}, Case{0x12, 1.0f}}) {
        Bitmap b = render(text, font(20), c.align);
        ASSERT_FALSE(b.empty());
        Ink first = inkBox(b, 0, 0, lineRows);
        ASSERT_TRUE(first.any);
        EXPECT_NEAR(first.centreX(), c.expectedCentre * b.width, 5.0) << std::hex << c.align;
    }
}

TEST(DeviceText, WordsWrapInsideTheBoxWidth) {
    const char* text = "one two three four five six";
    Bitmap single = render(text, font(20));
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(single.height, linesHigh(1, 20));
    ASSERT_GT(single.width, 100);

    Bitmap wrapped = render(text, font(20, 100, 0));
    ASSERT_FALSE(wrapped.empty());
    EXPECT_EQ(wrapped.width, 100);
    EXPECT_GE(wrapped.height, linesHigh(3, 20));
    // Every glyph is drawn, none cut at the edge: the ink adds up to that of the single line.
    EXPECT_NEAR(double(inkMass(wrapped)), double(inkMass(single)), 0.01 * double(inkMass(single)));

    // Two words that fit one per line break at the space, not inside a word.
    Bitmap words = render("aaaa bbbb", font(20, 60, 0));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.height, linesHigh(2, 20));
    Bitmap firstWord = render("aaaa", font(20, 60, 0));
    Ink top = inkBox(words, 0, 0, int(lineHeight(20)));
    EXPECT_EQ(top.right, inkBox(firstWord).right);

    // A word longer than the line is broken between characters.
    Bitmap longWord = render("WWWWWWWWWWWW", font(20, 50, 0));
    ASSERT_FALSE(longWord.empty());
    EXPECT_GE(longWord.height, linesHigh(4, 20));
}

TEST(DeviceText, FixedHeightKeepsWholeLinesThatFit) {
    const char* text = "one two three four five six";
    // Room for two whole lines of 23.3 pixels, not three.
    Bitmap clipped = render(text, font(20, 100, 60), 0x11);
    ASSERT_FALSE(clipped.empty());
    EXPECT_EQ(clipped.width, 100);
    EXPECT_EQ(clipped.height, 60);
    Ink ink = inkBox(clipped);
    EXPECT_LT(ink.bottom, linesHigh(2, 20));

    // Centred vertically, those two lines sit in the middle.
    Bitmap centred = render(text, font(20, 100, 60), 0x31);
    Ink mid = inkBox(centred);
    float textTop = (60.0f - float(linesHigh(2, 20))) / 2.0f;
    EXPECT_NEAR(mid.top, inkBox(clipped).top + textTop, 1.0);
}

TEST(DeviceText, GrowOverflowMeasuresEveryLine) {
    const char* text = "one two three four five six";
    FontDefinition grow = font(20, 100, 0);
    grow._overflow = 1;
    Bitmap tall = render(text, grow);
    ASSERT_FALSE(tall.empty());
    EXPECT_EQ(tall.width, 100);
    EXPECT_EQ(tall.height, render(text, font(20, 100, 0)).height);
    EXPECT_GE(tall.height, linesHigh(3, 20));

    // With a fixed height the bitmap keeps that height, but the text block is
    // measured whole: centred, its middle line shows, with the descender of
    // the first line above it.
    const char* three = "g\nHi\nA";
    grow._dimensions = engine::Size(100, 30);
    Bitmap overflowing = render(three, grow, 0x31);
    ASSERT_FALSE(overflowing.empty());
    EXPECT_EQ(overflowing.height, 30);
    Ink ink = inkBox(overflowing);
    EXPECT_LE(ink.top, 1);
    EXPECT_EQ(inkBox(overflowing, 0, 5, 30).left, inkBox(render("Hi", font(20))).left);
    // The clipping mode keeps only the first line and centres it.
    FontDefinition clip = font(20, 100, 30);
    Ink oneLine = inkBox(render(three, clip, 0x31));
    EXPECT_GE(oneLine.top, 3);
    EXPECT_EQ(oneLine, inkBox(render("g", clip, 0x31)));

    // Without wrapping the grow mode lays the text out on one line, cut at the box.
    grow._dimensions = engine::Size(100, 0);
    grow._enableWrap = false;
    Bitmap oneRow = render(text, grow);
    ASSERT_FALSE(oneRow.empty());
    EXPECT_EQ(oneRow.width, 100);
    EXPECT_EQ(oneRow.height, linesHigh(1, 20));
    EXPECT_EQ(inkBox(oneRow).right, 99);
}

TEST(DeviceText, ShrinkOverflowStepsTheFontDown) {
    const char* text = "Hello world";
    FontDefinition shrink = font(40, 80, 30);
    shrink._overflow = 2;
    shrink._enableWrap = false;
    Bitmap fitted = render(text, shrink, 0x33);
    ASSERT_FALSE(fitted.empty());
    EXPECT_EQ(fitted.width, 80);
    EXPECT_EQ(fitted.height, 30);
    Ink ink = inkBox(fitted);
    ASSERT_TRUE(ink.any);
    // The whole text fits: nothing touches the edges.
    EXPECT_GT(ink.left, 0);
    EXPECT_LT(ink.right, 79);
    // And it is much smaller than at 40 pixels.
    Ink big = inkBox(render(text, font(40)));
    EXPECT_LT(ink.height(), big.height());
    EXPECT_LT(ink.width(), big.width() / 2);

    // With wrapping, the text may break into lines before shrinking further.
    shrink._enableWrap = true;
    shrink._dimensions = engine::Size(80, 60);
    Bitmap wrapped = render(text, shrink, 0x33);
    ASSERT_FALSE(wrapped.empty());
    Ink wrappedInk = inkBox(wrapped);
    EXPECT_GT(wrappedInk.height(), ink.height() * 3 / 2);
    EXPECT_LT(wrappedInk.right, 79);

    // Text that already fits comes out as if no shrinking were asked for.
    FontDefinition roomy = font(20, 300, 100);
    FontDefinition roomyShrink = roomy;
    roomyShrink._overflow = 2;
    EXPECT_TRUE(samePixels(render(text, roomy, 0x33), render(text, roomyShrink, 0x33)));

    // Unconstrained sides take the measured size at the definition's size.
    FontDefinition free = font(20);
    free._overflow = 2;
    EXPECT_TRUE(samePixels(render(text, font(20)), render(text, free)));
}

TEST(DeviceText, StrokeWidensTheInkUnderTheFill) {
    FontDefinition plain = font(40, 120, 80);
    FontDefinition stroked = plain;
    stroked._stroke._strokeEnabled = true;
    stroked._stroke._strokeColor = engine::Color3B(255, 0, 0);
    stroked._stroke._strokeSize = 8.0f;

    Bitmap a = render("O", plain, 0x33);
    Bitmap b = render("O", stroked, 0x33);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    Ink inkA = inkBox(a, 127);
    Ink inkB = inkBox(b, 127);
    // Half of the 8-pixel outline lies outside the glyph.
    EXPECT_NEAR(inkA.left - inkB.left, 4, 1);
    EXPECT_NEAR(inkB.right - inkA.right, 4, 1);
    EXPECT_NEAR(inkA.top - inkB.top, 4, 1);
    EXPECT_NEAR(inkB.bottom - inkA.bottom, 4, 1);

    // Outside the glyph the outline shows red; where the glyph is solid the
    // white fill covers it.
    int y = int(inkB.centreY());
    const unsigned char* edge = b.px(inkB.left + 1, y);
    EXPECT_EQ(edge[3], 255);
    EXPECT_EQ(edge[0], 255);
    EXPECT_EQ(edge[1], 0);
    bool solidWhite = false;
    for (int x = inkA.left; x <= inkA.right && !solidWhite; ++x) {
        const unsigned char* p = b.px(x, y);
        solidWhite = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    }
    EXPECT_TRUE(solidWhite);

    // A disabled stroke draws nothing, whatever its size.
    stroked._stroke._strokeEnabled = false;
    EXPECT_TRUE(samePixels(a, render("O", stroked, 0x33)));
}

TEST(DeviceText, PixelsArePremultiplied) {
    FontDefinition def = font(40);
    def._fontFillColor = engine::Color3B(200, 100, 50);
    def._fontAlpha = 128;
    // A full block covers its cell, so its middle is solid fill.
    Bitmap b = render("\xE2\x96\x88 g", def);
    ASSERT_FALSE(b.empty());
    const unsigned char* solid = b.px(5, b.height / 2);
    EXPECT_EQ(solid[0], 100);
    EXPECT_EQ(solid[1], 50);
    EXPECT_EQ(solid[2], 25);
    EXPECT_EQ(solid[3], 128);
    int partial = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const unsigned char* p = b.px(x, y);
            ASSERT_LE(p[0], p[3]);
            ASSERT_LE(p[1], p[3]);
            ASSERT_LE(p[2], p[3]);
            if (p[3] == 0) {
                ASSERT_EQ(p[0] | p[1] | p[2], 0);
            } else if (p[3] < 128) {
                ++partial;
            }
        }
    }
    // The 'g' is antialiased.
    EXPECT_GT(partial, 0);
}

TEST(DeviceText, NothingToDrawGivesEmptyDataAndKeepsTheOutputs) {
    struct Case {
        const char* name;
        const char* text;
        FontDefinition def;
    };
    FontDefinition zeroSize = font(0);
    FontDefinition negativeSize = font(-5);
    FontDefinition hugeBox = font(20, 1e9f, 1e9f);
    const Case cases[] = {
        {"null", nullptr, font(20)},
        {"empty", "", font(20)},
        {"spaces", "   ", font(20)},
        {"line breaks", "\n\n", font(20)},
        {"invalid utf-8", "ab\xff\xfe", font(20)},
        {"truncated utf-8", "ab\xe2\x96", font(20)},
        {"zero size", "Hi", zeroSize},
        {"negative size", "Hi", negativeSize},
        {"too large", "Hi", hugeBox},
    };
    for (const Case& c : cases) {
        int w = -7, h = -9;
        bool premultiplied = false;
        Data d = Device::getTextureDataForText(c.text, c.def, Device::TextAlign::CENTER, w, h, premultiplied);
        EXPECT_TRUE(d.isNull()) << c.name;
        EXPECT_EQ(w, -7) << c.name;
        EXPECT_EQ(h, -9) << c.name;
        EXPECT_FALSE(premultiplied) << c.name;
    }
}

TEST(DeviceText, NegativeDimensionsAreUnconstrained) {
    EXPECT_TRUE(samePixels(render("Hi", font(20, -50, -1)), render("Hi", font(20))));
}

TEST(DeviceText, FontNamesResolveToFilesFamiliesOrTheDefault) {
    std::string def = TextRendererLinux::fontFileForName("");
    ASSERT_FALSE(def.empty());
    EXPECT_NE(def.find("DejaVuSans.ttf"), std::string::npos) << def;

    struct Case {
        const char* name;
        const char* fileSuffix;
    };
    const Case cases[] = {
        {"NoSuchFamilyAtAll", "DejaVuSans.ttf"},
        {"fonts/missing.ttf", "DejaVuSans.ttf"},
        {"DejaVu Serif", "DejaVuSerif.ttf"},
        {"dejavu serif", "DejaVuSerif.ttf"},
        // A missing file still names its family.
        {"fonts/DejaVu Serif.ttf", "DejaVuSerif.ttf"},
        {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
        {kSerifFile, "DejaVuSerif.ttf"},
    };
    for (const Case& c : cases) {
        std::string file = TextRendererLinux::fontFileForName(c.name);
        ASSERT_GE(file.size(), std::strlen(c.fileSuffix)) << c.name;
        EXPECT_EQ(file.substr(file.size() - std::strlen(c.fileSuffix)), c.fileSuffix) << c.name;
    }
}

TEST(DeviceText, MissingFontRendersWithTheDefault) {
    Bitmap byDefault = render("Hello", font(20));
    FontDefinition missing = font(20);
    missing._fontName = "NoSuchFamilyAtAll";
    EXPECT_TRUE(samePixels(byDefault, render("Hello", missing)));
    missing._fontName = "fonts/missing.ttf";
    EXPECT_TRUE(samePixels(byDefault, render("Hello", missing)));

    FontDefinition serif = font(20);
    serif._fontName = kSerifFile;
    Bitmap bySerif = render("Hello", serif);
    ASSERT_FALSE(bySerif.empty());
    EXPECT_FALSE(samePixels(byDefault, bySerif));
}

// Kana and ideographs: neither a Latin face nor DejaVu Sans, which fills in
// for it, has them; the desktop's font that has them draws them.
TEST(DeviceText, CharactersNoChosenFaceHasAreDrawnFromAnInstalledFaceThatHasThem) {
    // The face the game's Chinese font comes from, installed with its dependencies.
    struct stat st;
    if (stat("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", &st) != 0) GTEST_SKIP() << "no face with kana installed";
    for (const char* name : {"DejaVu Sans", "Liberation Sans", kSerifFile}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TextRendererLinux::charactersWithoutGlyph(name, "がくしゅう 学习者 ok"), std::u32string());
        // A code point no font maps is named, once.
        EXPECT_EQ(TextRendererLinux::charactersWithoutGlyph(name, "a\u0378b\u0378"), std::u32string(U"\u0378"));
        FontDefinition def = font(20);
        def._fontName = name;
        const Bitmap kana = render("あ", def);
        ASSERT_FALSE(kana.empty());
        EXPECT_FALSE(samePixels(kana, render("\u0378", def))) << "drawn as the placeholder";
    }
}

class FontFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fonttestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    }
    void TearDown() override {
        for (const std::string& f : files)
            std::remove(f.c_str());
        rmdir((dir + "/sub").c_str());
        rmdir(dir.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
        return path;
    }
    std::string dir;
    std::vector<std::string> files;
};

TEST_F(FontFileTest, BrokenFontFileFallsBackToTheDefault) {
    std::string broken = write("zqxbroken.ttf", std::string("\x00\x01\x00\x00garbage", 11));
    std::string truncated = write("zqxtruncated.otf", "OTTO");
    FontDefinition def = font(20);
    Bitmap byDefault = render("Hello", def);
    for (const std::string& path : {broken, truncated}) {
        def._fontName = path;
        EXPECT_TRUE(samePixels(byDefault, render("Hello", def))) << path;
    }
}

TEST_F(FontFileTest, FontFileIsOpenedOnlyWithoutParentSteps) {
    std::ifstream in(kSerifFile, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string copy = write("zqxserifcopy.ttf", bytes);

    EXPECT_EQ(TextRendererLinux::fontFileForName(copy), copy);
    std::string escaping = dir + "/sub/../zqxserifcopy.ttf";
    std::string resolved = TextRendererLinux::fontFileForName(escaping);
    EXPECT_NE(resolved, escaping);
    EXPECT_NE(resolved.find("DejaVuSans.ttf"), std::string::npos) << resolved;
}
