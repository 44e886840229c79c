#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/renderer/EngineServices.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/levels/FireWaterSupport.h"
#include "tools/tilemap/FireWaterSandbox.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bridgetest::NotificationCounter;
using firewatertest::Fire;
using firewatertest::fireMap;
using firewatertest::FireWaterTest;
using firewatertest::tileOf;

class FactoriesTest : public FireWaterTest {
protected:
    BaseLevel* bridge(const leveltest::Attributes& settings) {
        BaseLevel* made = play(bridgetest::bridgeMap(20, {}, {}, settings));
        if (made) frames(2);
        return made;
    }
    template <class T> T* addFactory(BaseLevel* level, int value) {
        T* factory = T::create(level->getGameBoard(), value);
        if (!factory) return nullptr;
        factory->setPosition(engine::Vec2(120, 200));
        level->getParent()->addChild(factory, 50);
        return factory;
    }
    template <class T> std::vector<T*> inLevel(BaseLevel* level) { return all<T>(level); }
};

TEST_F(FactoriesTest, APipeHandsOutItsValueUntilItsCapacityIsSpentAndTellsTheTipsEveryTap) {
    BaseLevel* level = bridge({});
    ASSERT_NE(level, nullptr);
    GameBoard* board = level->getGameBoard();
    WeightFactory* weights = addFactory<WeightFactory>(level, 200);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->getCapacity(), 200);
    EXPECT_EQ(weights->getTag(), kTagFactory);
    EXPECT_EQ(weights->getClassName(), "BaseFactory");
    // A tenth of the window wide, an eighth high; the body meets nothing.
    const engine::Size window = engine::services().winSize;
    EXPECT_FLOAT_EQ(weights->getContentSize().width * weights->getScaleX(), window.width / 10);
    EXPECT_FLOAT_EQ(weights->getContentSize().height * weights->getScaleY(), window.height / 8);
    ASSERT_NE(weights->getBody(), nullptr);
    EXPECT_EQ(weights->getBody()->GetFixtureList()->GetFilterData().maskBits, 0);
    NotificationCounter tapped(BaseFactory::kTappedOnFactory);
    // A tap in view pixels on the pipe.
    tap(centreOf(weights));
    ASSERT_EQ(inLevel<Weight>(level).size(), 1u);
    Weight* made = inLevel<Weight>(level)[0];
    EXPECT_EQ(made->getValue(), 200);
    EXPECT_EQ(made->getLocalZOrder(), 40);
    EXPECT_TRUE(made->isTouchEnabled());
    // At the pipe's lower edge, in level coordinates.
    EXPECT_NEAR(made->getPositionY(), 200 - window.height / 16 - level->getPositionY(), 1e-3f);
    EXPECT_EQ(board->getStepCount(), 1);
    EXPECT_EQ(weights->getProducedTotal(), 200);
    tap(centreOf(weights));
    EXPECT_EQ(inLevel<Weight>(level).size(), 1u);
    EXPECT_EQ(board->getStepCount(), 1);
    EXPECT_EQ(tapped.count, 2);
    // Stopped: taps no longer reach it.
    weights->stopProducing();
    EXPECT_FALSE(weights->isTouchEnabled());
    tap(centreOf(weights));
    EXPECT_EQ(tapped.count, 2);
}

TEST_F(FactoriesTest, EachKindMakesItsOwnObjects) {
    BaseLevel* level = bridge({});
    ASSERT_NE(level, nullptr);
    struct Case {
        int value;
        bool weight;
        const char* className;
    };
    for (const Case& c : {Case{101, false, "BigBlock"}, Case{4, false, "Block"}, Case{-3, true, "FlyingWeight"},
                          Case{3, true, "Weight"}}) {
        BaseFactory* factory = c.weight ? static_cast<BaseFactory*>(addFactory<WeightFactory>(level, c.value))
                                        : addFactory<BlockFactory>(level, c.value);
        ASSERT_NE(factory, nullptr) << c.value;
        const size_t before = level->getChildrenCount();
        factory->onTapped();
        ASSERT_EQ(level->getChildrenCount(), before + 1) << c.value;
        auto* made = dynamic_cast<UserInputObject*>(level->getChildren().back());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getClassName(), c.className);
        EXPECT_EQ(made->getValue(), c.value);
        ASSERT_NE(made->getBody(), nullptr);
        factory->removeFromParent();
    }
}

TEST_F(FactoriesTest, AHiddenBlockFactoryShowsNoPipeAndIgnoresTaps) {
    BaseLevel* level = bridge({{"blockFactoryNotShown", "true"}});
    ASSERT_NE(level, nullptr);
    BlockFactory* factory = addFactory<BlockFactory>(level, 3);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(factory->isVisible());
    EXPECT_FALSE(factory->isTouchEnabled());
}

TEST_F(FactoriesTest, APipesBodyFollowsItWhileTheLevelScrolls) {
    BaseLevel* level = bridge({});
    ASSERT_NE(level, nullptr);
    BlockFactory* factory = addFactory<BlockFactory>(level, 3);
    ASSERT_NE(factory, nullptr);
    for (float scroll : {0.0f, -250.0f, -600.0f}) {
        level->setPositionX(scroll);
        frame();
        EXPECT_NEAR(factory->getBody()->GetPosition().x * 32, 120 - scroll, 1e-2f) << scroll;
        EXPECT_NEAR(factory->getBody()->GetPosition().y * 32, 200 - level->getPositionY(), 1e-2f);
    }
}

// --- the pump, the indicator and the nozzle ----------------------------------------------------

class PumpTest : public FireWaterTest {
protected:
    // The sandbox map with its water settings changed (its tiles keep the
    // pump and launch buttons apart on a phone).
    BaseLevel* water(int maximum, int unit, int balloons) {
        leveltest::Map map = tilemapwriter::fireWaterSandbox();
        for (leveltest::ObjectGroup& group : map.groups) {
            if (group.name != "mapProperties") continue;
            group.properties = {{"blockSize", std::to_string(unit)},
                                {"maximumFactoryCapacity", std::to_string(maximum)},
                                {"balloonPower", std::to_string(balloons)}};
        }
        BaseLevel* made = playFire(map, "fire-water-001.tmx");
        if (made) frames(2);
        return made;
    }
    // A fire-and-water level of 100-point tiles without fires.
    BaseLevel* open() {
        BaseLevel* made = playFire(fireMap(40, {}, {{"balloonPower", "5"}}));
        if (made) frames(2);
        return made;
    }
};

TEST_F(PumpTest, PumpsGrowTheWaterAtTheNozzleUpToWhatIsLeft) {
    BaseLevel* level = water(10, 3, 5);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(pump(level), nullptr);
    ASSERT_NE(nozzle(level), nullptr);
    NotificationCounter tapped(BaseFactory::kTappedOnFactory);
    for (int i = 0; i < 2; ++i) {
        tapPump(level);
        frame();
    }
    EXPECT_EQ(tapped.count, 2);
    Water* hanging = dynamic_cast<Water*>(nozzle(level)->getAttachedObject());
    ASSERT_NE(hanging, nullptr);
    EXPECT_EQ(hanging->getValue(), 6);
    EXPECT_EQ(all<Water>(level).size(), 1u);
    EXPECT_EQ(indicator(level)->getProducedWater(), 6);
    EXPECT_EQ(level->getGameBoard()->getStepCount(), 2);
    // 4 left: 3, then the last 1; then nothing.
    for (int expected : {9, 10, 10}) {
        tapPump(level);
        frame();
        EXPECT_EQ(hanging->getValue(), expected);
    }
    EXPECT_FALSE(indicator(level)->canProduceWater());
    EXPECT_EQ(level->getGameBoard()->getStepCount(), 4);
}

TEST_F(PumpTest, WithoutThrowsLeftThePumpMakesNothing) {
    BaseLevel* level = water(10, 3, 0);
    ASSERT_NE(level, nullptr);
    tapPump(level);
    frame();
    EXPECT_EQ(nozzle(level)->getAttachedObject(), nullptr);
    EXPECT_EQ(indicator(level)->getProducedWater(), 0);
}

TEST_F(PumpTest, TheColumnShowsTheWaterLeftRedForATenthOfASecondThenBlue) {
    drawEveryFrame = true;
    BaseLevel* level = water(10, 3, 5);
    ASSERT_NE(level, nullptr);
    WaterIndicator* shown = indicator(level);
    ASSERT_NE(shown, nullptr);
    frames(10);
    const float t = tileOf(level);
    // A point inside the column's lower part, in design points.
    // Two points inside the column: at 0.25 and 0.75 of its full height.
    const engine::Vec2 low = shown->convertToWorldSpace(engine::Vec2(1.5f * t, 3.0f * t));
    const engine::Vec2 high = shown->convertToWorldSpace(engine::Vec2(1.5f * t, 6.0f * t));
    readFrame();
    engine::Color4B blue = pixelAt(low);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 50);
    EXPECT_GT(pixelAt(high).b, 200);
    for (int i = 0; i < 2; ++i) {
        tapPump(level);
        frame();
    }
    frame();
    EXPECT_FLOAT_EQ(shown->getDisplayedLevel(), 0.4f);
    readFrame();
    engine::Color4B red = pixelAt(low);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 50);
    // The column now ends at 0.4 of its height: the top is empty.
    EXPECT_LT(pixelAt(high).b, 200);
    frames(8);
    readFrame();
    blue = pixelAt(low);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 50);
    // Between changes the column is not drawn again.
    engine::Node* column = shown->getChildByTag(WaterIndicator::kColumnTag);
    frames(3);
    EXPECT_EQ(shown->getChildByTag(WaterIndicator::kColumnTag), column);
}

TEST_F(PumpTest, AnIndicatorWithoutWaterDrawsAnEmptyColumn) {
    // A level map without water is refused (LevelRefusalTest); the indicator
    // alone still copes with a maximum of 0.
    BaseLevel* level = water(10, 3, 5);
    ASSERT_NE(level, nullptr);
    WaterIndicator* shown = WaterIndicator::create(level->getGameBoard(), {0, 160}, 0);
    ASSERT_NE(shown, nullptr);
    level->getParent()->addChild(shown);
    frames(2);
    EXPECT_FALSE(shown->canProduceWater());
    EXPECT_FLOAT_EQ(shown->getDisplayedLevel(), 0.0f);
    EXPECT_FALSE(std::isnan(shown->getDisplayedLevel()));
    // Clean-up during the red phase leaves it red.
    WaterIndicator* other = WaterIndicator::create(level->getGameBoard(), {0, 160}, 10);
    ASSERT_NE(other, nullptr);
    level->getParent()->addChild(other);
    frames(10);
    director->getEventDispatcher()->dispatchCustomEvent(WaterIndicator::kWaterProduced, engine::__Integer::create(5));
    frame();
    EXPECT_FLOAT_EQ(other->getDisplayedLevel(), 0.5f);
    other->cleanUp(nullptr);
    frames(10);
    readFrame();
    const engine::Vec2 point = other->convertToWorldSpace(engine::Vec2(1.5f * tileOf(level), 3.0f * tileOf(level)));
    EXPECT_GT(pixelAt(point).r, 200);
}

TEST_F(PumpTest, WithoutAGapAheadOrOutOfReachTheNozzlePointsStraightUp) {
    BaseLevel* level = open();
    ASSERT_NE(level, nullptr);
    FactoryNozzle* held = nozzle(level);
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->computeLaunchAngle(held->getPosition()), 90.0f);
    EXPECT_FLOAT_EQ(held->getRotation(), -90.0f);
    // A fire 300 tiles ahead is out of reach at 450 points per second.
    FireConnector* far = FireConnector::create(level->getGameBoard(), {30000, 100}, {30200, 100}, 5);
    ASSERT_NE(far, nullptr);
    far->addToLevel(level);
    far->activatePhysics();
    EXPECT_FLOAT_EQ(held->computeLaunchAngle(held->getPosition()), 90.0f);
}

TEST_F(PumpTest, TheNozzleTakesTheFlatterArcOntoTheNextFire) {
    BaseLevel* level = open();
    ASSERT_NE(level, nullptr);
    FactoryNozzle* held = nozzle(level);
    ASSERT_NE(held, nullptr);
    Player* carrier = player(level);
    ASSERT_NE(carrier, nullptr);
    const double gravity = -level->getGameBoard()->getLevelConfiguration()->getWorld()->GetGravity().y * 32;
    for (float distance : {250.0f, 400.0f, 550.0f}) {
        SCOPED_TRACE(distance);
        const float x = carrier->getPositionX() + distance;
        FireConnector* fire = FireConnector::create(level->getGameBoard(), {x - 100, 100}, {x + 100, 100}, 5);
        ASSERT_NE(fire, nullptr);
        fire->addToLevel(level);
        fire->activatePhysics();
        frame();
        const engine::Vec2 grip = held->getPosition();
        const float angle = held->computeLaunchAngle(grip);
        // The mouth, and the arc from it at 450 points per second.
        const double r = held->getRotation() * M_PI / 180;
        const double length = held->getContentSize().height * held->getScaleY();
        const double mx = grip.x - length * std::sin(r);
        const double my = grip.y - length * std::cos(r);
        const double theta = (angle - 90.0) * M_PI / 180;
        const double dx = fire->getPositionX() - mx;
        const double time = dx / (450 * std::cos(theta));
        const double landing = my + 450 * std::sin(theta) * time - gravity * time * time / 2;
        EXPECT_NEAR(landing, fire->getPositionY(), 0.5);
        // The flatter of the two: below 45 degrees above the line of sight.
        const double sight = std::atan2(fire->getPositionY() - my, dx);
        EXPECT_LT(theta, (sight + M_PI / 2) / 2);
        fire->objectSnapped(nullptr);
        frame();
    }
}

TEST_F(PumpTest, TheAimHoldsStillFrameAfterFrameOnAFireCloseBelow) {
    // The mouth swings with the nozzle: a fire close ahead and below must
    // not make it flip between two angles from one frame to the next.
    BaseLevel* level = open();
    ASSERT_NE(level, nullptr);
    FactoryNozzle* held = nozzle(level);
    ASSERT_NE(held, nullptr);
    Player* carrier = player(level);
    ASSERT_NE(carrier, nullptr);
    for (float distance : {120.0f, 200.0f, 320.0f}) {
        SCOPED_TRACE(distance);
        const float x = carrier->getPositionX() + distance;
        FireConnector* fire = FireConnector::create(level->getGameBoard(), {x - 64, -150}, {x + 64, -150}, 5);
        ASSERT_NE(fire, nullptr);
        fire->addToLevel(level);
        fire->activatePhysics();
        frame();
        // Turned to its aim, from the same grip it aims the same way again.
        const engine::Vec2 grip = held->getPosition();
        const float aim = held->computeLaunchAngle(grip);
        for (int i = 0; i < 3; ++i) {
            held->setPositionAndRotation(grip, aim);
            EXPECT_NEAR(held->computeLaunchAngle(grip), aim, 0.01f);
        }
        fire->objectSnapped(nullptr);
        frame();
    }
}

TEST_F(PumpTest, AClickWithNothingHangingCostsNoBalloonButIsStillAnnounced) {
    BaseLevel* level = water(10, 3, 5);
    ASSERT_NE(level, nullptr);
    NotificationCounter launched(FactoryNozzle::kTappedOnLaunchButton);
    tapLaunch(level);
    frame();
    EXPECT_EQ(launched.count, 1);
    EXPECT_EQ(level->getGameBoard()->getPowerUpManager()->getBalloonCount(), 5);
}

TEST_F(PumpTest, AThrowLandsOnTheFireAheadAndTheNextPumpHangsANewBall) {
    BaseLevel* level = water(40, 3, 5);
    ASSERT_NE(level, nullptr);
    // The sandbox's first fire, of 6, a dozen tiles ahead of the start.
    FireConnector* fire = nullptr;
    for (FireConnector* each : all<FireConnector>(level)) {
        if (!fire || each->getPositionX() < fire->getPositionX()) fire = each;
    }
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->getIntensity(), 6);
    // The player walks up to it and stops: now it is in reach.
    frames(150);
    EXPECT_FALSE(level->isPlayerMoving());
    tapPump(level);
    frame();
    Water* first = dynamic_cast<Water*>(nozzle(level)->getAttachedObject());
    ASSERT_NE(first, nullptr);
    frames(5);
    tapLaunch(level);
    frame();
    EXPECT_EQ(nozzle(level)->getAttachedObject(), nullptr);
    EXPECT_EQ(level->getGameBoard()->getPowerUpManager()->getBalloonCount(), 4);
    EXPECT_EQ(first->getBody()->GetFixtureList()->GetFilterData().maskBits, 0xFFFF);
    EXPECT_FALSE(first->getBody()->GetFixtureList()->IsSensor());
    // Thrown without spin.
    EXPECT_NEAR(first->getBody()->GetAngularVelocity(), 0.0f, 1e-3f);
    for (int i = 0; i < 240 && fire->getIntensity() == 6; ++i) frame();
    EXPECT_EQ(fire->getIntensity(), 3);
    EXPECT_FALSE(first->isVisible());
    tapPump(level);
    frame();
    Water* next = dynamic_cast<Water*>(nozzle(level)->getAttachedObject());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_EQ(next->getValue(), 3);
}

// The ball hangs at the nozzle turned as the nozzle aims at the fire, and
// keeps turning as it flies: its number stays upright all the while (turned
// with the ball, a 6 on its side read as 9, a 40 upside down).
TEST_F(PumpTest, TheBallsNumberStaysUprightWhileTheBallIsTurned) {
    BaseLevel* level = water(40, 3, 5);
    ASSERT_NE(level, nullptr);
    // At the sandbox's first fire, which the nozzle aims at.
    frames(150);
    tapPump(level);
    frames(30);
    Water* ball = dynamic_cast<Water*>(nozzle(level)->getAttachedObject());
    ASSERT_NE(ball, nullptr);
    auto* number = ball->getChildByTag(Water::kValueLabelTag);
    ASSERT_NE(number, nullptr);
    // The angle of the number's own x axis on the screen, in degrees.
    const auto turnOnScreen = [number] {
        const engine::Mat4 toWorld = number->getNodeToWorldTransform();
        return std::atan2(toWorld.m[1], toWorld.m[0]) * 180.0f / 3.14159265f;
    };
    ASSERT_GT(std::fabs(ball->getRotation()), 30.0f) << "the ball hangs unturned: nothing to see";
    EXPECT_NEAR(turnOnScreen(), 0.0f, 0.5f) << "the ball turned " << ball->getRotation();
    tapLaunch(level);
    // In flight, given a spin as a bounce would.
    frame();
    ASSERT_NE(ball->getBody(), nullptr);
    ball->getBody()->SetAngularVelocity(6.0f);
    for (int i = 0; i < 10; ++i) {
        frame();
        SCOPED_TRACE("frame " + std::to_string(i) + ", the ball turned " + std::to_string(ball->getRotation()));
        EXPECT_NEAR(turnOnScreen(), 0.0f, 0.5f);
    }
}

} // namespace
