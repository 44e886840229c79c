/*
 * Exercises Button's look while held and disabled, its size, cap inset and title font rules, and
 * what a clone carries over. The touch tests place a button with a 90 x 30 picture in the middle
 * of a live scene, send touch phases there and check the renderers, running a frame first where
 * pixels are read back. The size, inset, font and clone tests work on buttons that are not in the
 * scene and read the results straight from their getters.
 */
#include "UiTestSupport.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::Button;
using ui::Scale9Sprite;

// The title font tests need this font installed: a path that finds no file yields a SYSTEM title,
// so without it the TTF expectations fail.
const char* const kTrueTypeFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Color4B kButtonBlue(40, 90, 220, 255);

class ButtonTest : public UiViewFixture {
protected:
    std::string normalPicture() { return pictures.solid("button-normal.png", 90, 30, kButtonBlue); }
    std::string pressedPicture() { return pictures.solid("button-pressed.png", 90, 30, Color4B(0, 200, 0, 255)); }

    // A running button with a normal picture only, in the middle of the view.
    Button* normalOnlyButton() {
        Button* button = Button::create(normalPicture());
        EXPECT_NE(button, nullptr);
        button->setPosition(kMiddle);
        scene->addChild(button);
        return button;
    }

    const Vec2 kMiddle{240, 160};
    PictureWriter pictures;
};

TEST_F(ButtonTest, WithoutAPressedPictureTheButtonGrowsWhileHeldAndTurnsGreyWhenDisabled) {
    Button* button = normalOnlyButton();
    button->setTitleText("Go");
    runFrames(1);
    Scale9Sprite* normal = button->getRendererNormal();
    Label* title = button->getTitleRenderer();
    ASSERT_NE(title, nullptr);

    touch(Phase::Begin, kMiddle);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(normal->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(title->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(title->getScaleY(), 1.1f);
    runFrames(1);
    // 90 x 30 grown by a tenth reaches 49.5 to the side of the middle.
    EXPECT_TRUE(sameColour(pixelAt(Vec2(240 + 47, 160)), kButtonBlue));

    touch(Phase::End, kMiddle);
    EXPECT_FLOAT_EQ(normal->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(title->getScaleX(), 1.0f);
    runFrames(1);
    // Back at 90 wide the picture ends 45 from the middle, so the probe at 47 now falls on the
    // black background.
    EXPECT_TRUE(sameColour(pixelAt(Vec2(240 + 47, 160)), Color4B(0, 0, 0, 255)));

    button->setEnabled(false);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(normal->getState(), Scale9Sprite::State::GRAY);
    runFrames(1);
    // The probe is 20 and 10 off the middle: inside the picture's half size of 45 x 15, but clear
    // of the centre, where the title sits.
    const Color4B grey = pixelAt(Vec2(220, 150));
    EXPECT_TRUE(isGrey(grey));
    // Black has equal channels as well, so the brightness check rules out having read the
    // background instead of the greyed picture.
    EXPECT_GT(grey.r, 30);

    button->setEnabled(true);
    EXPECT_EQ(normal->getState(), Scale9Sprite::State::NORMAL);
}

TEST_F(ButtonTest, APressedPictureIsShownWhileHeldAndAnEmptyNameFallsBackToZooming) {
    Button* button = normalOnlyButton();
    button->loadTexturePressed(pressedPicture());
    runFrames(1);

    touch(Phase::Begin, kMiddle);
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    // With a pressed picture loaded the swap replaces the zoom, so the hidden normal renderer
    // keeps scale 1.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScale(), 1.0f);
    runFrames(1);
    EXPECT_TRUE(sameColour(pixelAt(kMiddle), Color4B(0, 200, 0, 255)));
    touch(Phase::End, kMiddle);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());

    // An empty name clears the loaded flag yet leaves the green picture in the clicked renderer.
    // The flag decides the look, so the next touch keeps the normal picture visible and zooms it.
    button->loadTexturePressed("");
    EXPECT_FALSE(button->isPressedTextureLoaded());
    EXPECT_EQ(button->getRendererClicked()->getResourceName(), pressedPicture()) << "the old picture stays";
    touch(Phase::Begin, kMiddle);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    touch(Phase::End, kMiddle);
}

TEST_F(ButtonTest, TouchesThatEndOutsideDoNotClick) {
    Button* button = normalOnlyButton();
    runFrames(1);
    int clicks = 0;
    button->addClickEventListener([&clicks](Ref*) { ++clicks; });
    tap(kMiddle);
    EXPECT_EQ(clicks, 1);
    touch(Phase::Begin, kMiddle);
    // This point is 160 and 140 away from the middle, well beyond 45 x 15. Leaving restores the
    // look at once, and ending out there adds no click, so the count stays at the 1 from the tap.
    touch(Phase::Move, Vec2(400, 300));
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScale(), 1.0f) << "the look is normal again outside";
    touch(Phase::End, Vec2(400, 300));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SizeFollowsTheIgnoreUnifyAndNineSliceRules) {
    struct Step {
        const char* what;
        std::function<void(Button*)> act;
        bool ignoreSize;
        Size size;
    };
    // The steps run in order on one button and build on each other. The 200 x 60 given in the
    // second step is remembered although 90 x 30 is still reported, and it appears once nine-slice
    // turns ignore size off in the third. Reordering the rows changes the expected values.
    const Step steps[] = {
        {"new: the picture's size", [](Button*) {}, true, Size(90, 30)},
        {"a custom size is ignored", [](Button* b) { b->setContentSize(Size(200, 60)); }, true, Size(90, 30)},
        {"nine-slice turns ignore size off", [](Button* b) { b->setScale9Enabled(true); }, false, Size(200, 60)},
        {"ignoring is refused while nine-sliced", [](Button* b) { b->setIgnoreSize(true); }, false,
         Size(200, 60)},
        {"nine-slice off brings ignore size back", [](Button* b) { b->setScale9Enabled(false); }, true,
         Size(90, 30)},
    };
    Button* button = Button::create(normalPicture());
    ASSERT_NE(button, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(button);
        EXPECT_EQ(button->isIgnoreSize(), step.ignoreSize);
        EXPECT_EQ(button->getContentSize(), step.size);
    }

    // Without ignore size the first picture gives the custom size.
    Button* sized = Button::create();
    sized->setIgnoreSize(false);
    sized->loadTextureNormal(normalPicture());
    EXPECT_EQ(sized->getContentSize(), Size(90, 30));
    sized->setContentSize(Size(150, 50));
    // This picture is 90 x 30 too, so a load that overwrote the custom size would be noticed.
    sized->loadTextureNormal(pressedPicture());
    EXPECT_EQ(sized->getContentSize(), Size(150, 50)) << "later pictures keep it";

    // Unify size: the larger of title and picture, each way.
    Button* unified = Button::create(normalPicture());
    unified->setUnifySizeEnabled(true);
    unified->setTitleFontSize(40);
    unified->setTitleText("WWWWWWWW");
    const Size title = unified->getTitleRenderer()->getContentSize();
    // The expectation below uses the title's width as the larger one, which holds only if the text
    // is wider than the picture's 90. The height depends on the font, so it is left to max.
    ASSERT_GT(title.width, 90);
    EXPECT_EQ(unified->getContentSize(), Size(title.width, std::max(30.0f, title.height)));
}

TEST_F(ButtonTest, CapInsetsAreRestrictedToEachPicture) {
    Button* button = Button::create(normalPicture());
    button->loadTexturePressed(pictures.solid("small.png", 20, 10, kButtonBlue));
    button->setScale9Enabled(true);
    // Each axis is compared with the picture separately. In the small one 60 exceeds 20 and 20
    // exceeds 10, so both lengths shrink to 1 and start at half the picture, 10 and 5.
    button->setCapInsets(Rect(10, 5, 60, 20));
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(10, 5, 60, 20));
    EXPECT_EQ(button->getCapInsetsPressedRenderer(), Rect(10, 5, 1, 1)) << "a 20 x 10 picture: x 10, y 5";
    EXPECT_EQ(button->getCapInsetsDisabledRenderer(), Rect(0, 0, 0, 0)) << "no disabled picture";
    EXPECT_EQ(button->getRendererNormal()->getCapInsets(), Rect(10, 5, 60, 20));
    // Here just the width is too long: 200 against 90 gives x 45 and width 1, while y 5 and height
    // 10 fit into 30 and stay.
    button->setCapInsetsNormalRenderer(Rect(10, 5, 200, 10));
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(45, 5, 1, 10));
}

TEST_F(ButtonTest, TitleFontsAreChosenByWhatTheNameFinds) {
    // An existing bitmap font named in capitals, with its page beside it.
    const std::filesystem::path dir = ::testing::TempDir() + "button-fonts-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(DEMO_ASSETS_DIR) + "/demo-font.fnt", dir / "TITLE.FNT");
    std::filesystem::copy_file(std::string(DEMO_ASSETS_DIR) + "/demo-font.png", dir / "demo-font.png");
    struct Case {
        std::string name;
        Button::FontType type;
    };
    const Case cases[] = {
        {"No Such Face", Button::FontType::SYSTEM},
        {(dir / "TITLE.FNT").string(), Button::FontType::BMFONT},
        {kTrueTypeFile, Button::FontType::TTF},
        {"/no/such/face.ttf", Button::FontType::SYSTEM},
    };
    Button* button = Button::create(normalPicture());
    button->setTitleText("Title");
    // One button goes through all the cases, so the type must also change back: the missing .ttf
    // after a working one has to give SYSTEM again. The name reads back as given even when it
    // finds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setTitleFontName(c.name);
        EXPECT_EQ(button->getTitleFontType(), c.type);
        EXPECT_EQ(button->getTitleFontName(), c.name);
    }
    std::filesystem::remove_all(dir);

    // An empty title makes no label, so the font name has to be answered without one.
    Button* untitled = Button::create(normalPicture());
    untitled->setTitleText("");
    EXPECT_EQ(untitled->getTitleRenderer(), nullptr);
    EXPECT_EQ(untitled->getTitleFontName(), "");
}

TEST_F(ButtonTest, TitleFontSizesAreTruncatedToWholeSizes) {
    struct Case {
        float given;
        float stored;
    };
    // Fractions are cut, not rounded: 12.9 gives 12 and 0.99 gives 0. A value beyond int is
    // pinned, so 1e30 gives the largest int, which becomes 2147483648 as a float, and NaN gives 0.
    const Case cases[] = {
        {12.9f, 12.0f},
        {12.0f, 12.0f},
        {0.99f, 0.0f},
        // What a damaged editor file may hold converts without undefined behaviour.
        {1.0e30f, static_cast<float>(std::numeric_limits<int>::max())},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Button* button = Button::create(normalPicture());
        button->setTitleFontSize(c.given);
        EXPECT_EQ(button->getTitleFontSize(), c.stored);
        // No text was set, so setting the size must itself have made the title label read here.
        EXPECT_EQ(button->getTitleRenderer()->getSystemFontSize(), c.stored);
    }

    // The whole size reaches a TrueType title too.
    Button* button = Button::create(normalPicture());
    button->setTitleText("Title");
    button->setTitleFontName(kTrueTypeFile);
    button->setTitleFontSize(17.6f);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 17.0f);
}

TEST_F(ButtonTest, ATitleWithoutPicturesSizesTheButton) {
    Button* button = Button::create();
    button->setTitleText("Only words");
    const Size title = button->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 0);
    EXPECT_EQ(button->getContentSize(), title);
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(title.width / 2, title.height / 2));
}

TEST_F(ButtonTest, ACloneHasTheModelsPicturesInsetsTitleAndZoom) {
    Button* model = Button::create(normalPicture(), pressedPicture());
    // Nine-slice has to be on for the 180 x 50 below to count; with ignore size on, the model
    // would report its picture's 90 x 30.
    model->setScale9Enabled(true);
    // This rectangle ends at 70 x 22, inside both 90 x 30 pictures, so neither renderer restricts
    // it and the copy must report it unchanged for both.
    model->setCapInsets(Rect(20, 8, 50, 14));
    model->setContentSize(Size(180, 50));
    model->setTitleText("Copy me");
    model->setTitleFontName(kTrueTypeFile);
    model->setTitleFontSize(18);
    model->setTitleColor(Color3B(10, 20, 30));

    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getContentSize(), Size(180, 50));
    EXPECT_EQ(copy->getRendererNormal()->getTextureRect(), model->getRendererNormal()->getTextureRect());
    EXPECT_EQ(copy->getRendererNormal()->getTexture(), model->getRendererNormal()->getTexture());
    EXPECT_EQ(copy->getRendererClicked()->getTexture(), model->getRendererClicked()->getTexture());
    EXPECT_TRUE(copy->isNormalTextureLoaded());
    EXPECT_TRUE(copy->isPressedTextureLoaded());
    EXPECT_FALSE(copy->isDisabledTextureLoaded());
    EXPECT_EQ(copy->getCapInsetsNormalRenderer(), Rect(20, 8, 50, 14));
    EXPECT_EQ(copy->getCapInsetsPressedRenderer(), Rect(20, 8, 50, 14));
    EXPECT_EQ(copy->getTitleText(), "Copy me");
    EXPECT_EQ(copy->getTitleFontName(), kTrueTypeFile);
    EXPECT_EQ(copy->getTitleFontType(), Button::FontType::TTF);
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 18);
    EXPECT_EQ(copy->getTitleColor(), Color3B(10, 20, 30));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), model->getZoomScale());
}

} // namespace
} // namespace uitest
} // namespace engine
