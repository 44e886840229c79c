#include "UiTestSupport.h"

#include "engine/text/Label.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::Text;
using ui::TextAtlas;
using ui::TextBMFont;

const char* const kTextWidgetFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string demoFont() {
    return std::string(DEMO_ASSETS_DIR) + "/demo-font.fnt";
}

class TextWidgetsTest : public UiViewFixture {
protected:
    PictureWriter pictures;
};

TEST_F(TextWidgetsTest, ANewTextUsesThonburiAtTenAndCallsItselfALabel) {
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getLabelRenderer()->getSystemFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getSystemFontSize(), 10);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
}

TEST_F(TextWidgetsTest, FontNamesSwitchBetweenTrueTypeAndSystemFonts) {
    Text* text = Text::create("Sums", kTextWidgetFont, 20);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), LabelType::TRUE_TYPE);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 20);
    const Size trueTypeSize = text->getContentSize();
    EXPECT_GT(trueTypeSize.width, 0);
    EXPECT_EQ(trueTypeSize, text->getLabelRenderer()->getContentSize()) << "ignore size: the text's size";

    text->setFontName("Not A File");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getFontName(), "Not A File");
    EXPECT_FLOAT_EQ(text->getFontSize(), 20) << "the size field stays";
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), LabelType::SYSTEM_FONT);
    EXPECT_EQ(text->getString(), "Sums");

    text->setFontSize(30);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getSystemFontSize(), 30);
}

TEST_F(TextWidgetsTest, FittingScalesTheLabelToTheWidgetAndLeavesAnEmptyLabelAlone) {
    Text* text = Text::create("", "DejaVu Sans", 20);
    text->setIgnoreSize(false);
    text->setContentSize(Size(100, 40));
    text->getLabelRenderer()->setPosition(Vec2(7, 9));
    scene->addChild(text);
    runFrames(1);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleY(), 1.0f);
    EXPECT_EQ(text->getLabelRenderer()->getPosition(), Vec2(7, 9)) << "an empty label is not moved";

    TextBMFont* bitmap = TextBMFont::create("12", demoFont());
    ASSERT_NE(bitmap, nullptr);
    const Size natural = bitmap->getContentSize();
    ASSERT_GT(natural.width, 0);
    bitmap->setIgnoreSize(false);
    bitmap->setContentSize(Size(natural.width * 2, natural.height * 3));
    scene->addChild(bitmap);
    runFrames(1);
    EXPECT_FLOAT_EQ(bitmap->getLabelRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(bitmap->getLabelRenderer()->getScaleY(), 3.0f);
    EXPECT_EQ(bitmap->getLabelRenderer()->getPosition(), Vec2(natural.width, natural.height * 1.5f));
}

TEST_F(TextWidgetsTest, ATouchedTextZoomsItsLabelByAHalfAndBack) {
    Text* text = Text::create("Press me", "DejaVu Sans", 24);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    text->setPosition(Vec2(240, 160));
    scene->addChild(text);
    runFrames(1);
    Label* label = text->getLabelRenderer();
    touch(Phase::Begin, Vec2(240, 160));
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    touch(Phase::End, Vec2(240, 160));
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);

    text->setTouchScaleChangeEnabled(false);
    touch(Phase::Begin, Vec2(240, 160));
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    touch(Phase::End, Vec2(240, 160));
}

TEST_F(TextWidgetsTest, ATextAtlasMapsItsStartCharacterToTheFirstCell) {
    // Four 10 x 16 cells: red, green, blue, white.
    const Color4B cells[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255),
                             Color4B(255, 255, 255, 255)};
    const std::string path = pictures.write("digits.png", 40, 16, [&](int x, int) { return cells[x / 10]; });
    struct Case {
        const char* text;
        Color4B colour;
    };
    const Case cases[] = {{"0", cells[0]}, {"1", cells[1]}, {"3", cells[3]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextAtlas* atlas = TextAtlas::create(c.text, path, 10, 16, "0");
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getContentSize(), Size(10, 16));
        atlas->setPosition(Vec2(240, 160));
        scene->addChild(atlas);
        runFrames(1);
        EXPECT_TRUE(sameColour(pixelAt(Vec2(240, 160)), c.colour));
        atlas->removeFromParent();
    }
    EXPECT_EQ(TextAtlas::create()->getDescription(), "TextAtlas");
}

TEST_F(TextWidgetsTest, ABitmapFontTextKeepsItsFontForAnEmptyName) {
    TextBMFont* text = TextBMFont::create("7", demoFont());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "TextBMFont");
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), LabelType::BITMAP_FONT);
    text->setFntFile("");
    EXPECT_EQ(text->getFntFile(), demoFont());
    EXPECT_EQ(text->getLabelRenderer()->getBMFontFilePath(), demoFont());
    text->setString("77");
    EXPECT_EQ(text->getString(), "77");
    EXPECT_GT(text->getContentSize().width, 0);
}

TEST_F(TextWidgetsTest, ClonesCopyWhatEachTextWidgetKeeps) {
    Text* text = Text::create("Copied", kTextWidgetFont, 18);
    text->setTextColor(Color4B(1, 2, 3, 255));
    text->setTouchScaleChangeEnabled(true);
    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    text->setTextAreaSize(Size(120, 40));
    text->enableOutline(Color4B(200, 100, 50, 255), 2);
    text->enableShadow(Color4B(10, 20, 30, 255), Size(3, -3));
    auto* textCopy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(textCopy, nullptr);
    EXPECT_EQ(textCopy->getFontName(), kTextWidgetFont);
    EXPECT_EQ(textCopy->getType(), Text::Type::TTF);
    EXPECT_FLOAT_EQ(textCopy->getFontSize(), 18);
    EXPECT_EQ(textCopy->getString(), "Copied");
    EXPECT_EQ(textCopy->getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_TRUE(textCopy->isTouchScaleChangeEnabled());
    EXPECT_EQ(textCopy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(textCopy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(textCopy->getTextAreaSize(), Size(120, 40));
    EXPECT_EQ(textCopy->getContentSize(), text->getContentSize());
    EXPECT_EQ(textCopy->getLabelRenderer()->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(textCopy->getEffectColor(), Color4B(200, 100, 50, 255));
    EXPECT_TRUE(textCopy->getLabelRenderer()->isShadowEnabled());
    EXPECT_EQ(textCopy->getShadowColor(), text->getShadowColor());

    TextBMFont* bitmap = TextBMFont::create("42", demoFont());
    auto* bitmapCopy = dynamic_cast<TextBMFont*>(bitmap->clone());
    ASSERT_NE(bitmapCopy, nullptr);
    EXPECT_EQ(bitmapCopy->getFntFile(), demoFont());
    EXPECT_EQ(bitmapCopy->getString(), "42");

    const std::string digits = pictures.solid("atlas.png", 40, 16, Color4B(9, 9, 9, 255));
    TextAtlas* atlas = TextAtlas::create("12", digits, 10, 16, "0");
    auto* atlasCopy = dynamic_cast<TextAtlas*>(atlas->clone());
    ASSERT_NE(atlasCopy, nullptr);
    EXPECT_EQ(atlasCopy->getString(), "12");
    EXPECT_EQ(atlasCopy->getContentSize(), Size(20, 16));
}

} // namespace
} // namespace uitest
} // namespace engine
