/*
 * Checks the slider widget on a running scene, through touches, direct setter calls and, in one
 * test, drawn pixels. SetUp makes one plain picture each for the bar, the progress bar and the
 * ball, and makeSlider builds a slider from them and runs a frame before handing it out. Touch
 * points are given in the slider's own space and moved onto the frame by at(). What the slider
 * reports gathers in events, which lasts for a whole test, so a test that counts calls from a
 * certain point clears it there.
 */
#include "UiTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::Slider;

// A slider whose bar is 200 x 10 with its left end at (100, 95) on the
// running scene, a ball of 20 x 20.
class SliderTest : public UiViewFixture {
protected:
    void SetUp() override {
        UiViewFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // looked for here before more set-up is done.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        bar = pictures.solid("slider-bar.png", 200, 10, Color4B(60, 60, 60, 255));
        progress = pictures.solid("slider-progress.png", 200, 10, Color4B(0, 200, 0, 255));
        ball = pictures.solid("slider-ball.png", 20, 20, Color4B(255, 255, 255, 255));
    }

    // No size is set here, so the slider's 200 x 10 comes from the bar picture. Centred on (200,
    // 100), that puts its lower left corner at (100, 95), the offset at() adds.
    Slider* makeSlider() {
        Slider* slider = Slider::create();
        slider->loadBarTexture(bar);
        slider->loadProgressBarTexture(progress);
        slider->loadSlidBallTextureNormal(ball);
        slider->setPosition(Vec2(200, 100));
        slider->addEventCallback([this](Ref*, int type) { events.push_back(type); });
        scene->addChild(slider);
        runFrames(1);
        return slider;
    }

    // A point of the slider's own space on the frame.
    void at(Phase phase, float x, float y = 5) { touch(phase, Vec2(100 + x, 95 + y)); }

    PictureWriter pictures;
    std::string bar;
    std::string progress;
    std::string ball;
    std::vector<int> events;
};

TEST_F(SliderTest, TakesItsBarsSize) {
    Slider* slider = makeSlider();
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));
    EXPECT_TRUE(slider->isTouchEnabled());
}

// The percent is cut down to a whole number, not rounded: 50 of 200 is 25, and 199.9 of 200 is
// 99.95, which gives 99. Positions before the start give 0.
TEST_F(SliderTest, TouchPositionsAlongTheBarGiveWholePercentages) {
    Slider* slider = makeSlider();
    struct Case {
        Phase phase;
        float x;
        int percent;
    };
    // A press on the bar, then the finger runs to near its end and past its start.
    const Case cases[] = {{Phase::Begin, 50, 25}, {Phase::Move, 199.9f, 99}, {Phase::Move, -3, 0}};
    // The cases are one continuous touch, so their order matters: the press must come first, and
    // the release follows after the loop.
    for (const Case& c : cases) {
        at(c.phase, c.x);
        EXPECT_EQ(slider->getPercent(), c.percent) << c.x;
    }
    at(Phase::End, -3);
    // The ball follows the percent.
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(0, 5));
    // Values set directly are held to 0..100 as well, and the ball stops at the bar's end, x 200.
    slider->setPercent(130);
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(200, 5));
    slider->setPercent(-4);
    EXPECT_EQ(slider->getPercent(), 0);
}

// The drag sends five touches but six calls are expected, so the callback does not run just once
// per touch. Nothing clears events after makeSlider, so a call made while building would also
// count.
TEST_F(SliderTest, ADragOfThreeMovesCallsTheCallbackSixTimesWithZero) {
    makeSlider();
    at(Phase::Begin, 20);
    at(Phase::Move, 40);
    at(Phase::Move, 60);
    at(Phase::Move, 80);
    at(Phase::End, 80);
    EXPECT_EQ(events, std::vector<int>(6, 0));
}

TEST_F(SliderTest, OnlyTheBallAndTheBarTakeTouches) {
    Slider* slider = makeSlider();
    struct Case {
        const char* what;
        Vec2 local;
        bool claimed;
    };
    // The ball sits at the bar's start and reaches 5 points above and below it.
    const Case cases[] = {
        {"on the bar", Vec2(120, 5), true},
        {"on the ball above the bar", Vec2(2, 13), true},
        {"above the bar, away from the ball", Vec2(120, 13), false},
        {"past the bar's end", Vec2(205, 5), false},
    };
    for (const Case& c : cases) {
        // A press on the bar moves the ball, so each case puts it back at the start. The clear
        // comes afterwards so that only the touch can fill events.
        slider->setPercent(0);
        events.clear();
        at(Phase::Begin, c.local.x, c.local.y);
        EXPECT_EQ(!events.empty(), c.claimed) << c.what;
        // The highlight is read while the finger is still down, before the release below.
        EXPECT_EQ(slider->isHighlighted(), c.claimed) << c.what;
        at(Phase::End, c.local.x, c.local.y);
    }
}

TEST_F(SliderTest, TheProgressPictureIsCutWithoutNineSliceAndSizedWithIt) {
    Slider* slider = makeSlider();
    slider->setPercent(40);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getTextureRect().size.width, 80);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getContentSize().width, 80);

    // Nine-slice also turns ignore-size off, as the next test shows, so it is switched on before a
    // size of the slider's own is given.
    slider->setScale9Enabled(true);
    slider->setContentSize(Size(300, 10));
    runFrames(1);
    slider->setPercent(40);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getPreferredSize().width, 120);
    // Pixels: green up to 40 % of the 300-point bar, grey after it.
    runFrames(1);
    const float left = 200 - 150;
    // The bar now starts at x 50. The samples lie at 33 % and 53 % of it, clear of the white ball,
    // which covers 110 to 130 points from the left end at 40 %.
    EXPECT_GT(pixelAt(Vec2(left + 100, 100)).g, 150);
    EXPECT_LT(pixelAt(Vec2(left + 160, 100)).g, 100);
}

TEST_F(SliderTest, NineSliceTurnsIgnoreSizeOffAndSwitchingItOffRestoresIt) {
    Slider* slider = makeSlider();
    // Starting from true gives the later checks their meaning: the switch has to change the value
    // and then bring it back.
    ASSERT_TRUE(slider->isIgnoreSize());
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreSize());
    slider->setIgnoreSize(true);  // refused while nine-slice is on
    EXPECT_FALSE(slider->isIgnoreSize());
    slider->setScale9Enabled(false);
    EXPECT_TRUE(slider->isIgnoreSize());
}

TEST_F(SliderTest, AProgressPictureWithoutSizeKeepsScaleOne) {
    Slider* slider = Slider::create();
    slider->loadBarTexture(bar);
    slider->loadProgressBarTexture("");
    scene->addChild(slider);
    // These two pin the mode whose scale is checked. The frame that follows gives any layout work
    // a chance to change the scale first.
    ASSERT_TRUE(slider->isIgnoreSize());
    ASSERT_FALSE(slider->isScale9Enabled());
    runFrames(1);
    EXPECT_EQ(slider->getProgressBarRenderer()->getScaleX(), 1.0f);
    EXPECT_EQ(slider->getProgressBarRenderer()->getScaleY(), 1.0f);
}

TEST_F(SliderTest, TheBallShowsItsPressedAndDisabledLooks) {
    Slider* slider = makeSlider();
    Sprite* normal = slider->getSlidBallNormalRenderer();
    // Without a pressed picture the ball grows while pressed.
    at(Phase::Begin, 100);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
    at(Phase::End, 100);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);

    // With a pressed picture loaded, the ball swaps pictures, so visibility is checked instead of
    // scale.
    slider->loadSlidBallTexturePressed(ball);
    at(Phase::Begin, 100);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(slider->getSlidBallPressedRenderer()->isVisible());
    at(Phase::End, 100);
    EXPECT_TRUE(normal->isVisible());

    // Without a disabled picture the normal ball is drawn grey.
    slider->setEnabled(false);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(normal->getGLProgramState(), ui::Widget::getGrayGLProgramState(normal->getTexture()));
}

} // namespace
} // namespace uitest
} // namespace engine
