// Texts and a loading bar loaded from a scene file that a project file was
// converted into read back, pixel for pixel, like the same widgets built in
// code.

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include "tests/engine/editor/EditorPixelSupport.h"
#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/editor/TextFontFixtures.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Color4B;
using engine::rendertest::readPixel;

// Draws a widget twice, once loaded from scene XML and once built with setters, and expects the
// two frames to match byte for byte. Two blank frames would match as well, so colour counts or
// single pixels then show that the widget was really drawn. Fonts and pictures must be in the test
// tree's resources before either widget is made, since both take them from there. Where the XML
// leaves a property out, the setters pin the default that loading has to give.
class EditorTextPixelTest : public EditorPixelFixture {
protected:
    void SetUp() override {
        EditorPixelFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the tree is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(copyTextFonts(tree.resources()));
    }
    std::string path(const char* name) { return engine::FileUtils::getInstance()->fullPathForFilename(name); }
    // How many pixels of the frame are near the colour.
    static int count(const std::vector<uint8_t>& pixels, Color4B colour) {
        int n = 0;
        // Four bytes a pixel; the i + 3 bound keeps the reads inside the buffer, and an empty
        // frame counts 0. Alpha is not compared.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // Each channel must differ by less than 40: for a green of 220, 181 to 255 pass and
            // 180 does not.
            if (std::abs(pixels[i] - colour.r) < 40 && std::abs(pixels[i + 1] - colour.g) < 40 &&
                std::abs(pixels[i + 2] - colour.b) < 40) {
                ++n;
            }
        }
        return n;
    }
};

TEST_F(EditorTextPixelTest, AnOutlinedShadowedText) {
    engine::Node* fromFile = loaded(R"(
        <T Name="t" LabelText="8+4" FontSize="24" OutlineEnabled="True" OutlineSize="2" ShadowEnabled="True"
           ShadowOffsetX="3" ShadowOffsetY="-3" ctype="TextObjectData">
          <Position X="6" Y="14"/><CColor A="255" R="255" G="220" B="0"/>
          <FontResource Type="Normal" Path="fonts/text.ttf"/>
          <OutlineColor A="255" R="0" G="0" B="255"/><ShadowColor A="255" R="255" G="0" B="0"/>
        </T>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    engine::ui::Text* text = engine::ui::Text::create();
    text->setFontSize(24);
    text->setFontName(path(kTrueTypeName));
    text->enableOutline(Color4B(0, 0, 255, 255), 2);
    text->enableShadow(Color4B(255, 0, 0, 255), engine::Size(3, -3), 0);
    text->setString("8+4");
    text->setTextColor(Color4B(255, 220, 0, 255));
    // The XML names no anchor point. The anchor decides which point of the text lands on (6, 14),
    // so it must equal the loaded one.
    text->setAnchorPoint(engine::Vec2::ZERO);
    text->setPosition(engine::Vec2(6, 14));
    built->addChild(text);
    EXPECT_EQ(a, frame(built));
    // Yellow letters, a blue outline and a red shadow are all drawn.
    EXPECT_GT(count(a, Color4B(255, 220, 0, 255)), 10);
    EXPECT_GT(count(a, Color4B(0, 0, 255, 255)), 10);
    EXPECT_GT(count(a, Color4B(255, 0, 0, 255)), 5);
}

TEST_F(EditorTextPixelTest, ABitmapFontText) {
    engine::Node* fromFile = loaded(R"(
        <B Name="b" LabelText="42" ctype="TextBMFontObjectData">
          <Position X="4" Y="10"/><LabelBMFontFile_CNB Type="Normal" Path="fonts/digits.fnt"/>
        </B>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    engine::ui::TextBMFont* label = engine::ui::TextBMFont::create("42", path(kBitmapFontName));
    label->setAnchorPoint(engine::Vec2::ZERO);
    label->setPosition(engine::Vec2(4, 10));
    built->addChild(label);
    EXPECT_EQ(a, frame(built));
    EXPECT_GT(count(a, Color4B(255, 255, 255, 255)), 20) << "the digits are inked";
}

TEST_F(EditorTextPixelTest, ALoadingBarAtItsDefaultEightyPercent) {
    std::vector<uint8_t> rgba = engine::sheettest::rgbaPixels(50, 10, [](int, int) { return 0x30c050ffu; });
    ASSERT_TRUE(engine::writePNG(tree.resources() + "bar.png", rgba.data(), rgba.size(), 50, 10));
    engine::Node* fromFile = loaded(R"(
        <L Name="l" ctype="LoadingBarObjectData">
          <Size X="50" Y="10"/><Position X="7" Y="20"/><ImageFileData Type="Normal" Path="bar.png"/>
        </L>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    // The XML gives no percentage, so 80 here is what pins the loader's default.
    engine::ui::LoadingBar* bar = engine::ui::LoadingBar::create(path("bar.png"), 80.0f);
    bar->setAnchorPoint(engine::Vec2::ZERO);
    bar->setPosition(engine::Vec2(7, 20));
    bar->setIgnoreSize(false);
    bar->setContentSize(engine::Size(50, 10));
    built->addChild(bar);
    EXPECT_EQ(a, frame(built));
    // Forty of the fifty columns are filled.
    EXPECT_EQ(readPixel(8, 25), Color4B(0x30, 0xc0, 0x50, 255));
    // The bar starts at x = 7 and 80% of 50 is 40, so columns 7 to 46 are filled. 46 is the last
    // of them; 48 is past the fill but still inside the bar, which ends at 56.
    EXPECT_EQ(readPixel(46, 25), Color4B(0x30, 0xc0, 0x50, 255));
    EXPECT_EQ(readPixel(48, 25), Color4B(0, 0, 0, 255));
}

} // namespace
} // namespace editor
