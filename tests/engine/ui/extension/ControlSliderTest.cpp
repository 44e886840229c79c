/*
 * Checks a slider control made from three sprites: how it limits its value, turns a touch position
 * into a value and sends actions to registered targets. Touches are given as positions along the
 * slider's own width, which the fixture shifts to frame points. Results are read from the slider
 * and its sprites, or from the lines a Recorder collects. Creation can fail and give null, so the
 * tests check a new slider before using it.
 */
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/extension/ControlSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using extension::Control;
using extension::ControlEvent;
using extension::ControlHandler;
using extension::ControlSlider;

// Writes "<event> <value>" for every action it receives.
class Recorder : public Ref {
public:
    void onEvent(Ref* sender, ControlEvent event) {
        auto* slider = dynamic_cast<ControlSlider*>(sender);
        // The event is written as its number and the value is cut to a whole number, giving lines
        // such as "256 40". A sender that is not a slider gives a dash for the value.
        lines.push_back(std::to_string(static_cast<int>(event)) + " " +
                        (slider ? std::to_string(static_cast<int>(slider->getValue())) : "-"));
    }
    void other(Ref*, ControlEvent) { lines.push_back("other"); }

    std::vector<std::string> lines;
};

// Turns a Recorder method into the handler type that controls take. The cast drops the Recorder
// type, so the result must be registered with a target that really is a Recorder.
ControlHandler handler(void (Recorder::*method)(Ref*, ControlEvent)) {
    return static_cast<ControlHandler>(method);
}

// A control slider on a 200 x 20 background with a 20 x 30 thumb, its
// middle at (240, 160) on the running scene.
class ControlSliderTest : public UiViewFixture {
protected:
    ControlSlider* makeSlider() {
        Sprite* background = Sprite::create(pictures.solid("cs-background.png", 200, 20, Color4B(40, 40, 40, 255)));
        Sprite* progress = Sprite::create(pictures.solid("cs-progress.png", 200, 20, Color4B(0, 180, 0, 255)));
        Sprite* thumb = Sprite::create(pictures.solid("cs-thumb.png", 20, 30, Color4B(255, 255, 255, 255)));
        ControlSlider* slider = ControlSlider::create(background, progress, thumb);
        if (slider) {
            slider->setPosition(Vec2(240, 160));
            scene->addChild(slider);
        }
        return slider;
    }

    // A point of the slider's own space on the frame (its box is 200 x 30).
    void at(Phase phase, float x) { touch(phase, Vec2(140 + x, 160)); }

    PictureWriter pictures;
    Recorder recorder;
};

TEST_F(ControlSliderTest, ValuesStayInTheRangeAndEverySetSendsValueChanged) {
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    // The width comes from the background and the height from the thumb, which is the taller at 30
    // against 20.
    EXPECT_EQ(slider->getContentSize(), Size(200, 30));
    EXPECT_EQ(slider->getValue(), 0);
    EXPECT_EQ(slider->getMaximumValue(), 1);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onEvent), ControlEvent::VALUE_CHANGED);
    struct Case {
        float set;
        float stored;
    };
    // 150 and -5 are pulled to the ends of the range. 40 comes twice because setting the value
    // already held must still send the action.
    const Case cases[] = {{150, 100}, {-5, 0}, {40, 40}, {40, 40}};
    for (const Case& c : cases) {
        recorder.lines.clear();
        slider->setValue(c.set);
        EXPECT_EQ(slider->getValue(), c.stored) << c.set;
        EXPECT_EQ(recorder.lines, (std::vector<std::string>{"256 " + std::to_string(static_cast<int>(c.stored))}));
    }
    // The thumb sits at the value's share of the background, the progress is cut there.
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 80);
    // 40 of 100 on a 200 wide background is 200 * 0.4 = 80.
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 80);

    // The new minimum reaches the maximum of 100, so the maximum is pushed to 100 + 1 = 101. The
    // allowed maximum keeps its 100.
    slider->setMinimumValue(100);
    EXPECT_EQ(slider->getMaximumValue(), 101);
    EXPECT_EQ(slider->getMaximumAllowedValue(), 100);
    // The same happens the other way round: 50 is below the minimum of 100, which drops to 50 - 1
    // = 49 while the allowed minimum stays 100.
    slider->setMaximumValue(50);
    EXPECT_EQ(slider->getMinimumValue(), 49);
    EXPECT_EQ(slider->getMinimumAllowedValue(), 100);
}

TEST_F(ControlSliderTest, TouchesGiveZeroUntilTheRangeIsSetThroughItsSetters) {
    struct Case {
        const char* what;
        bool setRange;
        float press;
        float move;
        float afterPress;
        float afterMove;
    };
    // Presses start inside the 200 wide box, but moves may leave it. With the range set, 50 / 200
    // gives 25 and 150 / 200 gives 75, while 250 and -30 are held to the ends, 100 and 0.
    const Case cases[] = {
        {"fresh slider", false, 50, 150, 0, 0},
        {"range 0 to 100 set", true, 50, 250, 25, 100},
        {"range set, finger past the start", true, 150, -30, 75, 0},
    };
    for (const Case& c : cases) {
        ControlSlider* slider = makeSlider();
        ASSERT_NE(slider, nullptr);
        if (c.setRange) {
            slider->setMinimumValue(0);
            slider->setMaximumValue(100);
        }
        at(Phase::Begin, c.press);
        EXPECT_TRUE(slider->isSelected()) << c.what;
        // While pressed, the selected thumb is shown in place of the normal one, and the release
        // swaps them back.
        EXPECT_FALSE(slider->getThumbSprite()->isVisible()) << c.what;
        EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible()) << c.what;
        EXPECT_NEAR(slider->getValue(), c.afterPress, 0.01f) << c.what;
        at(Phase::Move, c.move);
        EXPECT_NEAR(slider->getValue(), c.afterMove, 0.01f) << c.what;
        at(Phase::End, c.move);
        EXPECT_FALSE(slider->isSelected()) << c.what;
        EXPECT_TRUE(slider->getThumbSprite()->isVisible()) << c.what;
        EXPECT_NEAR(slider->getValue(), c.afterMove, 0.01f) << c.what;
        // The next case puts its slider at the same spot, so this one must not stay to take the
        // touches.
        slider->removeFromParent();
    }
}

TEST_F(ControlSliderTest, OnePairRegisteredForTwoBitsIsCalledTwiceLowestBitFirst) {
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    // 257 is 256 + 1, the bits of VALUE_CHANGED and TOUCH_DOWN together.
    const auto both = static_cast<ControlEvent>(257);
    slider->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onEvent), both);
    slider->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::other), ControlEvent::TOUCH_DOWN);
    slider->sendActionsForControlEvents(both);
    // Bits are sent one at a time, and each handler gets the single bit, not the mask. Bit 1 calls
    // both of its pairs in the order they were added, then bit 256 calls the first pair again.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"1 0", "other", "256 0"}));

    // Removing by action leaves the other pair; both null clears the bit.
    recorder.lines.clear();
    slider->removeTargetWithActionForControlEvents(&recorder, handler(&Recorder::onEvent), both);
    slider->sendActionsForControlEvents(both);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"other"}));
    recorder.lines.clear();
    slider->removeTargetWithActionForControlEvents(nullptr, nullptr, ControlEvent::TOUCH_DOWN);
    slider->sendActionsForControlEvents(both);
    EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(ControlSliderTest, ADisabledSliderDimsItsThumbAndLetsTouchesThrough) {
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    int fellThrough = 0;
    auto* below = EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&fellThrough](Touch*, Event*) {
        ++fellThrough;
        return true;
    };
    // This listener comes after the slider's, so it counts just the touches that the slider does
    // not claim.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(below, 100);

    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    EXPECT_EQ(slider->getState(), Control::State::DISABLED);
    at(Phase::Begin, 50);
    at(Phase::End, 50);
    // The counter rises on the begin phase only, so a whole tap counts once.
    EXPECT_EQ(fellThrough, 1);
    EXPECT_EQ(slider->getValue(), 0);

    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
    at(Phase::Begin, 50);
    at(Phase::End, 50);
    // The count is still 1: the enabled slider kept this touch, and its value became 50 / 200 of
    // 100 = 25.
    EXPECT_EQ(fellThrough, 1);
    EXPECT_NEAR(slider->getValue(), 25, 0.01f);
    // The callback refers to the local counter, so the listener has to go before the test returns.
    director->getEventDispatcher()->removeEventListener(below);
}

TEST_F(ControlSliderTest, AMissingSpriteOrTextureGivesNullAndALogLine) {
    Sprite* picture = Sprite::create(pictures.solid("cs-any.png", 20, 20, Color4B(255, 255, 255, 255)));
    ASSERT_NE(picture, nullptr);
    std::vector<std::string> lines;
    // The lambda captures nothing and gets the vector through the target argument. The sink is
    // cleared before the local vector goes out of scope.
    setLogSink(&lines, [](void* target, const char* line) {
        static_cast<std::vector<std::string>*>(target)->push_back(line);
    });
    EXPECT_EQ(ControlSlider::create(nullptr, picture, picture), nullptr);
    EXPECT_EQ(ControlSlider::create(picture, nullptr, picture), nullptr);
    EXPECT_EQ(ControlSlider::create(picture, picture, nullptr), nullptr);
    clearLogSink(&lines);
    // front() on an empty vector is undefined, so a missing log line has to end the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("ControlSlider"), std::string::npos);
}

} // namespace
} // namespace uitest
} // namespace engine
