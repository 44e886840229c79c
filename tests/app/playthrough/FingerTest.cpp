// The play-through's finger touches only the window: what the game is
// handed, what the touch log says, and what the player is told of a touch
// the window refused.

#include "app/playthrough/Finger.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Touch.h"
#include "tests/app/playthrough/HeadlessScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fingertest {

using engine::Vec2;

class FingerTest : public playthroughtest::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Every touch the game is handed, in design points.
        auto* listener = engine::EventListenerTouchOneByOne::create();
        auto record = [this](const char* phase) {
            return [this, phase](engine::Touch* touch, engine::Event*) {
                const Vec2 at = touch->getLocation();
                handed.push_back(std::string(phase) + " " + std::to_string(std::lround(at.x)) + "," +
                                 std::to_string(std::lround(at.y)));
            };
        };
        listener->onTouchBegan = [record](engine::Touch* touch, engine::Event* event) {
            record("began")(touch, event);
            return true;
        };
        listener->onTouchMoved = record("moved");
        listener->onTouchEnded = record("ended");
        listener->onTouchCancelled = record("cancelled");
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    std::vector<std::string> handed;
};

TEST_F(FingerTest, AFingerThatSlidesOutOfTheWindowLosesTheScreenWhereItLeft) {
    playthrough::Finger finger(view);
    finger.down(Vec2(400, 100));
    finger.move(Vec2(470, 100));
    EXPECT_FALSE(finger.leftWindow());
    // Past the right edge, back in, and lifted: none of it reaches the game.
    finger.move(Vec2(520, 100));
    finger.move(Vec2(460, 100));
    finger.up(Vec2(460, 100));
    EXPECT_EQ(handed, (std::vector<std::string>{"began 400,100", "moved 470,100", "cancelled 470,100"}));
    ASSERT_TRUE(finger.leftWindow());
    // View pixels, y down: the first touch refused.
    EXPECT_EQ(finger.outsideAt(), Vec2(520, 220));
    const std::vector<std::string>& log = finger.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "0 outside 520.00 220.00");
    EXPECT_EQ(log[3], "0 cancel 470.00 220.00");
    EXPECT_FALSE(finger.isDown());
}

TEST_F(FingerTest, ATouchOutsideTheWindowIsRefusedAndTheNextInsideIsHanded) {
    struct Case {
        Vec2 at;
        bool inside;
    } cases[] = {{{-1, 100}, false}, {{480, 100}, false}, {{100, 320.5f}, false}, {{100, -0.5f}, false},
                 {{0, 0.5f}, true},  {{479.5f, 319.5f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        handed.clear();
        playthrough::Finger finger(view);
        finger.down(c.at);
        finger.up(c.at);
        EXPECT_EQ(finger.leftWindow(), !c.inside);
        EXPECT_EQ(handed.size(), c.inside ? 2u : 0u);
        finger.clearOutside();
        EXPECT_FALSE(finger.leftWindow());
    }
}

} // namespace fingertest
