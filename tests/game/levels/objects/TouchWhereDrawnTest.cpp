// A child presses on a weight where the screen shows it and picks up that
// weight: on the game's own bundle and launch, on every device profile, in a
// balancing level of each grade, before the level's tip shows and while it
// shows. A weight's touch area reaches well past its picture (a finger
// covers a small box on a phone), over its neighbours, and a tip lifts what
// it points at over the rest of the level.

#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Weight.h"
#include "game/tips/Tip.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/support/Legibility.h"
#include "tests/support/ParamNames.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace touchwheredrawn {

const char* const kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

class TouchWhereDrawnTest : public bundlegame::ProfileGameTest {
protected:
    // Whether the tip's mask dims the level: a hand is showing what to do.
    static bool tipShows(BaseLevel* level) {
        engine::Node* mask = level->getChildByTag(Tip::kMaskTag);
        return mask && mask->isVisible();
    }

    // The objects a press has picked up: weightless, passing through
    // everything.
    static std::string pickedUp(BaseLevel* level) {
        std::string values;
        for (engine::Node* child : level->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            b2Body* body = object ? object->getBody() : nullptr;
            if (body && body->GetGravityScale() == 0.0f && body->GetFixtureList() &&
                body->GetFixtureList()->IsSensor()) {
                values += " " + std::to_string(object->getValue());
            }
        }
        return values;
    }

    // Presses each free weight (or balloon) in the window at the middle of
    // its picture as drawn, and lets go where it pressed. The number of
    // weights pressed.
    int pressEachWeight(BaseLevel* level) {
        const engine::Size window = director->getVisibleSize();
        std::vector<Weight*> free;
        for (engine::Node* child : level->getChildren()) {
            auto* weight = dynamic_cast<Weight*>(child);
            if (weight && weight->getTag() == kTagUserInputObject && weight->getBody()) free.push_back(weight);
        }
        int pressed = 0;
        for (Weight* weight : free) {
            // The picture's own box on the screen (its number is drawn over its middle).
            const std::vector<engine::Rect> drawn = legibility::drawnParts(weight);
            if (drawn.empty()) continue;
            const engine::Vec2 middle(drawn[0].getMidX(), drawn[0].getMidY());
            if (middle.x < 0 || middle.y < 0 || middle.x > window.width || middle.y > window.height) continue;
            ++pressed;
            touch(Phase::Begin, middle);
            EXPECT_EQ(pickedUp(level), " " + std::to_string(weight->getValue()))
                << "a press at (" << middle.x << ", " << middle.y << ") on the middle of the "
                << weight->getValue();
            touch(Phase::End, middle);
            run(1.0f / 60);
        }
        return pressed;
    }
};

TEST_P(TouchWhereDrawnTest, APressOnAWeightsDrawnMiddlePicksUpThatWeight) {
    // One balancing level of each grade, with the tip it opens with, if any
    // that shows a hand.
    struct Case {
        const char* code;
        bool tip;
    };
    const Case cases[] = {{"KG-BAL-01", true}, {"1-BAL-01", true}, {"2-BAL-04", false},
                          {"3-MIS-01", true},  {"4-SUB-01", true}, {"5-ADD-01", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Loaded, its tips started, none showing yet.
        BaseLevel* level = openLevel(c.code, 0.5f);
        ASSERT_NE(level, nullptr);
        {
            SCOPED_TRACE("before the tip shows");
            ASSERT_FALSE(tipShows(level));
            EXPECT_GT(pressEachWeight(level), 0);
        }
        if (c.tip) {
            SCOPED_TRACE("while the tip shows");
            for (int i = 0; i < 60 * 20 && !tipShows(level); ++i) run(1.0f / 60);
            ASSERT_TRUE(tipShows(level));
            EXPECT_GT(pressEachWeight(level), 0);
        }
        director->popScene();
        run(0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, TouchWhereDrawnTest, ::testing::ValuesIn(kProfiles),
                         testsupport::underscoredParamName);

} // namespace touchwheredrawn
