#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Touch.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace {

using bridgetest::blockAt;
using bridgetest::BridgeTest;
using bridgetest::Gap;
using bridgetest::NotificationCounter;

class UserInputObjectsTest : public BridgeTest {
protected:
    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        for (engine::Touch* touch : touches) touch->release();
        touches.clear();
        BridgeTest::TearDown();
    }

    // A touch at design point `at`, in the view's pixels as the view makes them.
    engine::Touch* touchAt(const engine::Vec2& at) {
        auto* made = new engine::Touch();
        touches.push_back(made);
        moveTouch(made, at);
        return made;
    }
    void moveTouch(engine::Touch* touch, const engine::Vec2& at) {
        const engine::Rect& port = view->getViewPortRect();
        touch->setTouchInfo(0, at.x * view->getScaleX() + port.origin.x,
                            (director->getWinSize().height - at.y) * view->getScaleY() + port.origin.y);
    }

    // The map, its view come to rest where the player stands: the gap at
    // tiles 3 and 4 runs past this narrow window, and the view moves on to
    // show it.
    BaseLevel* settled(const leveltest::Map& map) {
        BaseLevel* made = play(map);
        for (int i = 0; made && i < 120 && !made->isViewSettled(); ++i) frame();
        return made;
    }

    // Picks the object up, moves it to `to` (level points) and drops it
    // there after a step.
    void dropAt(UserInputObject* object, const engine::Vec2& to, bool step = true) {
        const engine::Vec2 level = object->getParentPosition();
        engine::Touch* touch = touchAt(object->getPosition() + level);
        object->onTouchBeganInside(touch, object->getPosition(), nullptr);
        moveTouch(touch, to + level);
        object->onTouchMoved(touch, nullptr);
        if (step) frame();
        object->onTouchEnded(touch, nullptr);
    }

    std::vector<engine::Touch*> touches;
};

struct Drop {
    const char* name;
    leveltest::Attributes settings;
    std::string required;        // the gap at tiles 3 and 4 (the player stands before it)
    int dragged, other;          // values; the other block lies touching the dragged one's right end
    engine::Vec2 to;             // where the dragged block is let go, relative to its start
    // Outcome
    int tag;
    int joinedValue;             // 0: no join
    int steps;
    int noGlueLines;
    bool raised;                 // thrown three heights up
};

TEST_F(UserInputObjectsTest, ADropEndsInTheFirstCaseThatApplies) {
    const Drop drops[] = {
        // Over the gap that takes it: snapped.
        {"snap", {}, "1", 1, 0, {-250, -200}, kTagHeldUserInputObject, 0, 0, 0, false},
        // Onto a like block with glue: joined (a step, the glue spent).
        {"join", {{"joinPower", "1"}}, "5", 1, 2, {60, 0}, 0, 3, 1, 0, false},
        // Barely moved, though touching: let go.
        {"short travel", {{"joinPower", "1"}}, "5", 1, 2, {3, 0}, kTagUserInputObject, 0, 0, 0, false},
        // No glue and the panel shown: the voice line, let go.
        {"no glue", {{"joinPower", "0"}}, "5", 1, 2, {60, 0}, kTagUserInputObject, 0, 0, 1, false},
        // Too big a sum: the boing, let go.
        {"boing", {{"joinPower", "1"}, {"maxBlockSize", "2"}}, "5", 1, 2, {60, 0}, kTagUserInputObject, 0, 0, 0,
         false},
        // A gap that refuses it: lightning, three heights up.
        {"lightning", {}, "5", 1, 0, {-250, -200}, kTagUserInputObject, 0, 0, 0, true},
        // So low in the gap that the resting floor would sweep it away too:
        // the gap's lightning all the same.
        {"lightning over the floor", {}, "5", 1, 0, {-200, -260}, kTagUserInputObject, 0, 0, 0, true},
        // Free air: let go where it is.
        {"free air", {}, "5", 1, 0, {0, 40}, kTagUserInputObject, 0, 0, 0, false},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.name);
        std::vector<leveltest::Object> inputs = {blockAt(d.dragged, 600, 250)};
        if (d.other) inputs.push_back(blockAt(d.other, 600 + 50 + 50 * d.other, 250));
        BaseLevel* made = settled(bridgetest::bridgeMap(20, {Gap{3, 2, d.required}}, inputs, d.settings));
        ASSERT_NE(made, nullptr);
        Block* dragged = blockOf(made, d.dragged);
        ASSERT_NE(dragged, nullptr);
        const auto held = holdReference(dragged);
        const engine::Vec2 start = dragged->getPosition();
        const int glue = made->getGameBoard()->getPowerUpManager()->getJoinCount();
        dropAt(dragged, start + d.to);
        if (d.joinedValue) {
            EXPECT_EQ(dragged->getParent(), nullptr);
            EXPECT_NE(blockOf(made, d.joinedValue), nullptr);
            EXPECT_EQ(made->getGameBoard()->getPowerUpManager()->getJoinCount(), glue - 1);
        } else {
            EXPECT_EQ(dragged->getParent(), made);
            EXPECT_EQ(dragged->getTag(), d.tag);
            EXPECT_EQ(made->getGameBoard()->getPowerUpManager()->getJoinCount(), glue);
        }
        EXPECT_EQ(made->getGameBoard()->getStepCount(), d.steps);
        EXPECT_EQ(made->getGameBoard()->getVoiceCounter()->getNoGlueRequests(), d.noGlueLines);
        if (d.tag == kTagUserInputObject) {
            b2Body* body = dragged->getBody();
            const b2Filter filter = body->GetFixtureList()->GetFilterData();
            if (d.raised) {
                EXPECT_NEAR(dragged->getPositionY(), start.y + d.to.y + 300, 0.05f);
                EXPECT_EQ(filter.categoryBits, 0x0002); // still the drag filter
            } else {
                // Where it was let go (the finger's point goes through the view's pixels).
                EXPECT_NEAR(dragged->getPositionX(), start.x + d.to.x, 0.05f);
                EXPECT_NEAR(dragged->getPositionY(), start.y + d.to.y, 0.05f);
                EXPECT_EQ(filter.categoryBits, 0x0001);
                EXPECT_EQ(body->GetType(), b2_dynamicBody);
            }
            EXPECT_FLOAT_EQ(body->GetGravityScale(), 0.0f); // a level block stays weightless
            EXPECT_FALSE(body->GetFixtureList()->IsSensor());
            EXPECT_FLOAT_EQ(dragged->getRotation(), 0.0f);
        }
        leave();
    }
}

// A gap's required value, and whether it takes the block that comes to rest
// in it.
struct GapCase {
    const char* name;
    std::string required;
    bool taken;
};

// A block the child lets go a little above a gap, its middle between the
// posts, falls onto the gap; landed, it is taken when the gap takes it and
// thrown back up with lightning when not, as if let go there.
TEST_F(UserInputObjectsTest, ABlockLetGoALittleAboveAGapFallsOntoItAndIsTakenOrThrownBack) {
    const GapCase cases[] = {{"the gap takes it", "1", true}, {"the gap refuses it", "5", false}};
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        BaseLevel* made = settled(bridgetest::bridgeMap(20, {Gap{3, 2, c.required}}, {blockAt(1, 600, 250)}, {}));
        ASSERT_NE(made, nullptr);
        Block* block = blockOf(made, 1);
        SimpleConnector* place = gap(made);
        ASSERT_TRUE(block && place);
        const auto held = holdReference(block);
        const ssize_t gapChildren = place->getChildrenCount();
        // The gap's place reaches a unit above its posts (y 100): let go
        // with its lower edge 20 above that, over the gap's middle.
        dropAt(block, {400, 270});
        EXPECT_EQ(block->getTag(), kTagUserInputObject) << "taken at once, let go above the gap";
        float lowest = block->getPositionY();
        for (int i = 0; i < 120 && block->getTag() == kTagUserInputObject && place->getChildrenCount() == gapChildren;
             ++i) {
            frame();
            lowest = std::min(lowest, block->getPositionY());
        }
        EXPECT_LT(lowest, 250.0f) << "it never fell";
        EXPECT_EQ(place->isOccupied(), c.taken);
        if (c.taken) {
            EXPECT_EQ(block->getTag(), kTagHeldUserInputObject);
            EXPECT_NEAR(block->getPositionY(), place->getSnapPosition(block).y, 0.05f);
        } else {
            // Lightning over the gap, and three heights up from where it
            // landed (below where it was let go), out of the gap for good.
            EXPECT_GT(place->getChildrenCount(), gapChildren);
            EXPECT_EQ(block->getTag(), kTagUserInputObject);
            const float thrownTo = block->getPositionY();
            EXPECT_GT(thrownTo, 400.0f);
            EXPECT_LT(thrownTo, 570.0f);
            for (int i = 0; i < 30; ++i) frame();
            EXPECT_FLOAT_EQ(block->getPositionY(), thrownTo) << "it falls again";
        }
        EXPECT_EQ(made->getGameBoard()->getStepCount(), 0);
        leave();
    }
}

// A block the level makes that comes to rest in a gap (a factory's, where
// the window left it no other room) is taken by a gap that takes it and
// thrown back up out of one that refuses it, lightning over the gap:
// nothing lies in a gap looking placed.
TEST_F(UserInputObjectsTest, AFactorysLogComeToRestInAGapIsTakenOrThrownBack) {
    const GapCase cases[] = {{"a gap that refuses it", "5", false}, {"a gap that takes it", "2", true}};
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        BaseLevel* made = settled(bridgetest::bridgeMap(20, {Gap{3, 2, c.required}}, {}, {}));
        ASSERT_NE(made, nullptr);
        SimpleConnector* place = gap(made);
        BlockFactory* factory = BlockFactory::create(made->getGameBoard(), 2);
        ASSERT_TRUE(place && factory);
        factory->setPosition(engine::Vec2(250, 280));
        made->getParent()->addChild(factory, 50);
        const ssize_t gapChildren = place->getChildrenCount();
        factory->onTapped();
        Block* block = blockOf(made, 2);
        ASSERT_NE(block, nullptr);
        const auto held = holdReference(block);
        // Where it lands: over the gap, lying on its bar.
        const engine::Vec2 landed = place->getSnapPosition(block);
        block->setPositionAndRotation(landed, 0.0f);
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(place->isOccupied(), c.taken);
        if (c.taken) {
            EXPECT_EQ(block->getTag(), kTagHeldUserInputObject);
        } else {
            EXPECT_GT(place->getChildrenCount(), gapChildren);
            EXPECT_EQ(block->getTag(), kTagUserInputObject);
            EXPECT_NEAR(block->getPositionY(), landed.y + 300.0f, 1.0f);
        }
        leave();
    }
}

TEST_F(UserInputObjectsTest, PickingUpMakesASensorThatMovesWithTheFingerUnturned) {
    BaseLevel* made = settled(bridgetest::bridgeMap(20, {Gap{3, 2, "5"}}, {blockAt(2, 600, 250)}, {}));
    ASSERT_NE(made, nullptr);
    Block* block = blockOf(made, 2);
    block->setPositionAndRotation(block->getPosition(), 30.0f);
    engine::Touch* touch = touchAt(block->getPosition() + made->getPosition());
    block->onTouchBeganInside(touch, block->getPosition(), nullptr);
    b2Fixture* fixture = block->getBody()->GetFixtureList();
    EXPECT_TRUE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0002);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    moveTouch(touch, engine::Vec2(640, 200) + made->getPosition());
    block->onTouchMoved(touch, nullptr);
    EXPECT_FLOAT_EQ(block->getRotation(), 0.0f);
    EXPECT_NEAR(block->getPositionX(), 640.0f, 1e-3f);
    EXPECT_NEAR(block->getPositionY(), 200.0f, 1e-3f);
    // A sensor's sprite is placed by the finger, not by its body.
    frames(3);
    EXPECT_NEAR(block->getPositionY(), 200.0f, 1e-3f);
    block->onTouchEnded(touch, nullptr);
}

TEST_F(UserInputObjectsTest, AFrozenObjectAsksForItsVoiceLineAndStays) {
    BaseLevel* made = play(bridgetest::bridgeMap(20, {Gap{3, 2, "5"}}, {}, {}));
    ASSERT_NE(made, nullptr);
    UserInputObjectBuilder* builder = UserInputObjectBuilder::create(made->getGameBoard());
    auto* frozen = dynamic_cast<Block*>(builder->createUserInputObject({600, 250}, engine::__String::create("#b3")));
    ASSERT_NE(frozen, nullptr);
    made->addChild(frozen, 1);
    frozen->stopBody();
    EXPECT_TRUE(frozen->isFrozen());
    const engine::Vec2 start = frozen->getPosition();
    dropAt(frozen, start + engine::Vec2(100, 0));
    EXPECT_EQ(made->getGameBoard()->getVoiceCounter()->getFrozenRequests(), 1);
    EXPECT_EQ(frozen->getPosition(), start);
    EXPECT_FALSE(frozen->getBody()->GetFixtureList()->IsSensor());
    // The frozen look: the overlay and the icicles.
    EXPECT_GE(frozen->getChildrenCount(), 3 + 2);
}

TEST_F(UserInputObjectsTest, TheRestingFloorSweepsAwayBlocksLyingFlatAtTheBottom) {
    struct Case {
        const char* name;
        const char* bundle;
        bool onboarding;
        bool tipsFinished;
        float rotation;
        float y;
        bool taken;
    };
    const Case cases[] = {
        {"flat and low", "", false, false, 0, -10, true},
        {"too high", "", false, false, 0, -9, false},
        {"turned", "", false, false, 90, -10, false},
        {"tips running", "", true, false, 0, -10, false},
        {"tips finished", "", true, true, 0, -10, true},
        {"compensation edition", "com.zorvanta.orrinvale-compensation", false, false, 0, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::MainBundle::setIdentifier(c.bundle);
        leveltest::Attributes settings;
        if (c.onboarding) settings.emplace_back("onboarding", "first-bridge");
        BaseLevel* made = play(bridgetest::bridgeMap(20, {Gap{3, 2, "5"}}, {blockAt(2, 600, 250)}, settings));
        ASSERT_NE(made, nullptr);
        auto* floor = dynamic_cast<UserInputObjectRestingFloor*>(made->getChildByTag(kTagRestingFloor));
        ASSERT_NE(floor, nullptr);
        // A tenth of the map (400 high, 320 in the editions without the phone factor).
        EXPECT_FLOAT_EQ(floor->getContentSize().height,
                        made->getGameBoard()->getLevelConfiguration()->getMapSize().height / 10);
        if (c.tipsFinished) {
            engine::__NotificationCenter::getInstance()->postNotification(UserInputObjectRestingFloor::kTipsFinished);
        }
        Block* block = blockOf(made, 2);
        block->setPositionAndRotation({600, c.y}, -c.rotation);
        EXPECT_EQ(floor->canConsume(block), c.taken);
        if (c.taken) {
            NotificationCounter removed(UserInputObjectRestingFloor::kBlockRemoved);
            // Dropped there, the block is taken by the floor it touches.
            dropAt(block, {600, c.y});
            EXPECT_EQ(blockOf(made, 2), nullptr);
            EXPECT_EQ(removed.count, 1);
        }
        leave();
    }
    engine::MainBundle::setIdentifier("");
    BaseLevel* made = play(bridgetest::bridgeMap(20, {Gap{3, 2, "5"}}, {}, {}));
    auto* floor = dynamic_cast<UserInputObjectRestingFloor*>(made->getChildByTag(kTagRestingFloor));
    Weight* weight = Weight::create(made->getGameBoard(), 2, true, false);
    weight->setPosition(600, -10);
    EXPECT_FALSE(floor->canConsume(weight));
    b2Fixture* fixture = floor->getBody()->GetFixtureList();
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x1000);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0x0003);
}

} // namespace
