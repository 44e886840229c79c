#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/math/AffineTransform.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/objects/Factories.h"
#include "tests/game/levels/FireWaterSupport.h"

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

// --- water ---------------------------------------------------------------------------------

TEST_F(FireWaterTest, WaterGrowsWithItsAmountKeepsItsSizeWhenRelabelledAndIsNoOnesToTouchOrCut) {
    BaseLevel* level = playFire(fireMap(20, {}, {{"balloonPower", "3"}}));
    ASSERT_NE(level, nullptr);
    GameBoard* board = level->getGameBoard();
    const float t = tileOf(level);
    struct Case {
        int value;
        float factor;
    };
    for (const Case& c : {Case{64, 2.0f}, Case{1, 1.0f}, Case{100, std::pow(100.0f, 2.0f / 15.0f)}}) {
        EXPECT_NEAR(Water::displaySizeFor(board, c.value), t * 1.7f * c.factor / 1.5f, 1e-3f) << c.value;
    }
    Water* water = waterAt(level, 64, {500, 250});
    ASSERT_NE(water, nullptr);
    const float side = water->getContentSize().width * water->getScaleX();
    EXPECT_NEAR(side, t * 1.7f * 2.0f / 1.5f, 1e-3f);
    water->setValue(3);
    auto* label = dynamic_cast<engine::Label*>(water->getChildByTag(Water::kValueLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "3");
    EXPECT_EQ(label->getName().size(), 36u);
    EXPECT_FLOAT_EQ(water->getContentSize().width * water->getScaleX(), side);
    frame();
    EXPECT_FALSE(water->isTouchEnabled());
    EXPECT_EQ(water->getClassName(), "Water");
    // Its body is a sensor that meets nothing.
    b2Fixture* fixture = water->getBody()->GetFixtureList();
    EXPECT_TRUE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0);
    EXPECT_TRUE(water->getBody()->IsBullet());
    // The slicing ray goes through, and water joins nothing.
    level->getGameBoard()->getPowerUpManager()->incrementSliceCount();
    EXPECT_EQ(water->onRayCast(water->getPosition() / 32, {0, 1}, {}, {}, {}, 0.5f), -1.0f);
    Water* other = waterAt(level, 2, {700, 250});
    level->getGameBoard()->getPowerUpManager()->incrementJoinCount();
    EXPECT_FALSE(water->canConsume(other));
    EXPECT_EQ(board->getStepCount(), 0);
    // The sprite follows the falling body.
    frames(10);
    EXPECT_NEAR(water->getPositionY(), water->getBody()->GetPosition().y * 32, 1e-3f);
    EXPECT_LT(water->getPositionY(), 250.0f);
}

// --- fires ---------------------------------------------------------------------------------

class FiresTest : public FireWaterTest {
protected:
    // A fire near the player (lit at once) and one far away.
    BaseLevel* fires(const std::string& type, const std::string& intensity) {
        BaseLevel* level = playFire(fireMap(60, {{4, 2, type, intensity}, {50, 2, "FIRE", "9"}}, {{"balloonPower", "5"}}));
        if (level) frames(2);
        return level;
    }
    static MultipleFireConnectorShield* shieldOf(FireConnector* row) {
        engine::Node* shield = row ? row->getChildByTag(MultipleFireConnector::kShieldTag) : nullptr;
        return dynamic_cast<MultipleFireConnectorShield*>(shield);
    }
    FireConnector* fireAt(BaseLevel* level, int tile) {
        for (FireConnector* fire : all<FireConnector>(level)) {
            if (fire->getLeftPost().x == tile * 100.0f) return fire;
        }
        return nullptr;
    }
    // Water of the value taken by the fire, as after a contact.
    void douse(BaseLevel* level, FireConnector* fire, int value) {
        Water* water = waterAt(level, value, fire->getPosition());
        ASSERT_NE(water, nullptr);
        ASSERT_TRUE(fire->canConsume(water));
        fire->onConsume(water);
        EXPECT_FALSE(water->isVisible());
    }
    std::string batText(FireConnector* fire) {
        for (engine::Node* child : fire->getChildren()) {
            if (child->getTag() != kTagGapBat) continue;
            for (engine::Node* part : child->getChildren()) {
                if (auto* label = dynamic_cast<engine::Label*>(part)) return label->getString();
            }
            return "?";
        }
        return "";
    }
};

TEST_F(FiresTest, AFireLightsOnlyWithinAScreenWidthOfThePlayer) {
    BaseLevel* level = fires("FIRE", "10");
    ASSERT_NE(level, nullptr);
    FireConnector* near = fireAt(level, 4);
    FireConnector* far = fireAt(level, 50);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(near->getIgniteCount(), 1);
    EXPECT_NE(near->getChildByTag(FireConnector::kFireTag), nullptr);
    EXPECT_EQ(far->getIgniteCount(), 0);
    EXPECT_EQ(far->getChildByTag(FireConnector::kFireTag), nullptr);
    // It spans its gap, one tile high, a half tile above the gap's middle.
    EXPECT_FLOAT_EQ(near->getContentSize().width * near->getScaleX(), 200.0f);
    EXPECT_FLOAT_EQ(near->getContentSize().height * near->getScaleY(), 100.0f);
    EXPECT_FLOAT_EQ(near->getPositionY(), (near->getLeftPost().y + near->getRightPost().y) / 2 + 50.0f);
    EXPECT_EQ(near->getConnectorType(), kConnectorFire);
    ASSERT_NE(near->getBody(), nullptr);
    EXPECT_EQ(near->getBody()->GetType(), b2_kinematicBody);
    EXPECT_EQ(near->getBody()->GetFixtureList()->GetFilterData().categoryBits, 0x0200);
    EXPECT_FALSE(near->getBody()->GetFixtureList()->IsSensor());
}

TEST_F(FiresTest, WaterLowersTheFireAndASmallRestGoesOutASecondLater) {
    struct Case {
        int intensity;
        int water;
        int left;
        bool outAtOnce;
        bool outLater;
    };
    for (const Case& c : {Case{10, 7, 3, false, true}, Case{10, 4, 6, false, false}, Case{5, 9, 0, true, true}}) {
        SCOPED_TRACE(c.water);
        BaseLevel* level = fires("FIRE", std::to_string(c.intensity));
        ASSERT_NE(level, nullptr);
        FireConnector* fire = fireAt(level, 4);
        ASSERT_NE(fire, nullptr);
        NotificationCounter snapped("snapped_to_simple_connector");
        douse(level, fire, c.water);
        EXPECT_EQ(fire->getIntensity(), c.left);
        EXPECT_EQ(fire->isOccupied(), c.outAtOnce);
        if (!c.outAtOnce) EXPECT_EQ(batText(fire), std::to_string(c.left));
        frames(55);
        EXPECT_EQ(fire->isOccupied(), c.outAtOnce);
        frames(10);
        EXPECT_EQ(fire->isOccupied(), c.outLater);
        EXPECT_EQ(snapped.count, c.outLater ? 1 : 0);
        if (c.outLater) {
            EXPECT_EQ(fire->getIntensity(), 0);
            EXPECT_EQ(fire->getChildByTag(FireConnector::kFireTag), nullptr);
            // Its body goes after the next step; the bridge is built.
            frame();
            EXPECT_EQ(fire->getBody()->GetFixtureList()->GetFilterData().maskBits, 0);
            // An occupied fire takes nothing more.
            Water* more = waterAt(level, 2, fire->getPosition());
            EXPECT_FALSE(fire->canConsume(more));
        }
        leave();
    }
}

TEST_F(FiresTest, ARowOfFiresIsPutOutFromTheLeft) {
    BaseLevel* level = fires("MULTIPLE_FIRE", "3,5");
    ASSERT_NE(level, nullptr);
    auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getInitialIntensity(), 8);
    EXPECT_NE(fire->getChildByTag(MultipleFireConnector::kFirstFireTag), nullptr);
    EXPECT_NE(fire->getChildByTag(MultipleFireConnector::kFirstFireTag + 1), nullptr);
    douse(level, fire, 4);
    ASSERT_EQ(fire->getIntensities()->count(), 1);
    EXPECT_STREQ(static_cast<engine::__String*>(fire->getIntensities()->getObjectAtIndex(0))->getCString(), "4");
    EXPECT_EQ(fire->getIntensity(), 4);
    EXPECT_EQ(fire->getInitialIntensity(), 8);
    // One fire left, in the middle.
    engine::Node* last = fire->getChildByTag(MultipleFireConnector::kFirstFireTag);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->getPositionX(), fire->getContentSize().width / 2);
    EXPECT_EQ(fire->getChildByTag(MultipleFireConnector::kFirstFireTag + 1), nullptr);
    frames(65);
    EXPECT_TRUE(fire->isOccupied());
    auto* shield = dynamic_cast<LevelObject*>(fire->getChildByTag(MultipleFireConnector::kShieldTag));
    ASSERT_NE(shield, nullptr);
    EXPECT_FALSE(shield->isVisible());
}

// A row asks for its fires' sum, in their order, written on a plate. One
// fire left asks nothing (its bat says it all), and a row put out asks
// nothing either. (Where it stands among the bats is looked at on the
// catalogue's rows: CatalogueNumbersTest.)
TEST_F(FiresTest, ARowAsksForTheSumOfItsFiresUntilOneFireIsLeft) {
    struct Case {
        const char* intensities;
        const char* question;
    };
    for (const Case& c : {Case{"3,5", "3 + 5 = ?"}, Case{"20,30,10", "20 + 30 + 10 = ?"}}) {
        SCOPED_TRACE(c.intensities);
        BaseLevel* level = fires("MULTIPLE_FIRE", c.intensities);
        ASSERT_NE(level, nullptr);
        auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
        ASSERT_NE(fire, nullptr);
        auto* question = dynamic_cast<engine::Label*>(fire->getChildByTag(MultipleFireConnector::kSumQuestionTag));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getString(), c.question);
        engine::Node* plate = fire->getChildByTag(MultipleFireConnector::kSumPlateTag);
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->getPosition(), question->getPosition());
        EXPECT_LT(plate->getLocalZOrder(), question->getLocalZOrder());
        leave();
    }
    BaseLevel* level = fires("MULTIPLE_FIRE", "3,5");
    ASSERT_NE(level, nullptr);
    auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
    ASSERT_NE(fire, nullptr);
    douse(level, fire, 4);
    EXPECT_EQ(fire->getChildByTag(MultipleFireConnector::kSumQuestionTag), nullptr) << "one fire of 4 left";
    EXPECT_EQ(fire->getChildByTag(MultipleFireConnector::kSumPlateTag), nullptr);
    frames(65);
    ASSERT_TRUE(fire->isOccupied());
    EXPECT_EQ(fire->getChildByTag(MultipleFireConnector::kSumQuestionTag), nullptr);
}

// The pump and the launch button stay on the screen while the row scrolls
// and sways under them: the question moves along the row, clear of each as
// big as it grows under a finger, and comes back once it has gone by.
TEST_F(FiresTest, TheRowsQuestionKeepsClearOfThePumpAndTheLaunchButton) {
    BaseLevel* level = fires("MULTIPLE_FIRE", "20,30,10");
    ASSERT_NE(level, nullptr);
    auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
    ASSERT_NE(fire, nullptr);
    engine::Node* question = fire->getChildByTag(MultipleFireConnector::kSumQuestionTag);
    engine::Node* plate = fire->getChildByTag(MultipleFireConnector::kSumPlateTag);
    WaterFactory* factory = pump(level);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(factory, nullptr);
    auto* launch = dynamic_cast<engine::ui::Button*>(level->getParent()->getChildByTag(FactoryNozzle::kLaunchButtonTag));
    ASSERT_NE(launch, nullptr);
    const engine::Vec2 home = question->getPosition();
    const auto worldBox = [](engine::Node* node) {
        return engine::RectApplyTransform(engine::Rect(engine::Vec2::ZERO, node->getContentSize()),
                                          node->getNodeToWorldTransform());
    };
    struct Control {
        const char* name;
        engine::Node* moved;       // what stands on the screen
        engine::ui::Button* button; // what a finger presses
    };
    for (const Control& control : {Control{"the pump", factory, dynamic_cast<engine::ui::Button*>(
                                                                    factory->getChildByTag(WaterFactory::kPumpButtonTag))},
                                   Control{"the launch button", launch, launch}}) {
        ASSERT_NE(control.button, nullptr) << control.name;
        const engine::Vec2 standsAt = control.moved->getPosition();
        for (const float side : {-1.0f, 1.0f}) {
            SCOPED_TRACE(std::string(control.name) + (side < 0 ? " on the left" : " on the right"));
            // Its middle a third of the plate's width in from the plate's end.
            const engine::Rect box = worldBox(plate);
            const engine::Rect controlBox = worldBox(control.button);
            const engine::Vec2 aim(side < 0 ? box.getMinX() + box.size.width / 3.0f
                                            : box.getMaxX() - box.size.width / 3.0f,
                                   box.getMidY());
            engine::Node* screen = control.moved->getParent();
            control.moved->setPosition(control.moved->getPosition() + screen->convertToNodeSpace(aim) -
                                       screen->convertToNodeSpace(engine::Vec2(controlBox.getMidX(), controlBox.getMidY())));
            frames(2);
            engine::Rect grown = worldBox(control.button);
            grown.origin -= engine::Vec2(grown.size.width, grown.size.height) * (control.button->getZoomScale() / 2.0f);
            grown.size = grown.size * (1.0f + control.button->getZoomScale());
            EXPECT_FALSE(worldBox(plate).intersectsRect(grown));
            EXPECT_EQ(question->getPosition(), plate->getPosition());
            EXPECT_NEAR(question->getPositionY(), home.y, 1e-3f) << "moved along the row only";
            EXPECT_EQ(question->getPositionX() > home.x, side < 0) << "away from it";
            control.moved->setPosition(standsAt);
            frames(2);
            EXPECT_EQ(question->getPosition(), home);
        }
    }
}

TEST_F(FiresTest, TheShieldLetsThroughOnlyWaterThatCanPutTheRestOut) {
    BaseLevel* level = fires("MULTIPLE_FIRE", "4,5");
    ASSERT_NE(level, nullptr);
    auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
    MultipleFireConnectorShield* shield = shieldOf(fire);
    ASSERT_NE(shield, nullptr);
    b2Body* body = shield->getBody();
    ASSERT_NE(body, nullptr);
    int circles = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        ++circles;
        EXPECT_EQ(f->GetFilterData().categoryBits, 0x0210);
        EXPECT_EQ(f->GetFilterData().maskBits, 0x0001);
    }
    EXPECT_EQ(circles, 2);
    PowerUpManager* manager = level->getGameBoard()->getPowerUpManager();
    const int balloons = manager->getBalloonCount();

    // Refused twice within 0.1 s: only the second goes, the first stays and
    // nothing is kept alive.
    Water* first = waterAt(level, 4, fire->getPosition() + engine::Vec2(0, 200));
    Water* second = waterAt(level, 4, fire->getPosition() + engine::Vec2(0, 250));
    EXPECT_TRUE(shield->beginContact(first));
    frames(3);
    EXPECT_TRUE(shield->beginContact(second));
    EXPECT_EQ(shield->getPendingRemoval(), second);
    frames(8);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(manager->getBalloonCount(), balloons + 1);
    EXPECT_EQ(shield->getPendingRemoval(), nullptr);
    EXPECT_TRUE(body->GetFixtureList()->GetNext()->IsSensor() != body->GetFixtureList()->IsSensor());

    // What the shield refuses the fires do not take either, should it reach
    // them before its bounce: refused, it is given back.
    Water* small = waterAt(level, 4, fire->getPosition());
    EXPECT_FALSE(fire->canConsume(small));
    small->snapToConnector(fire);
    EXPECT_EQ(fire->getIntensity(), 9);
    EXPECT_TRUE(small->isVisible());

    // 5 + 4 >= 9: through, and the shield opens for good.
    Water* enough = waterAt(level, 5, fire->getPosition() + engine::Vec2(0, 200));
    EXPECT_TRUE(fire->canConsume(enough));
    EXPECT_FALSE(shield->beginContact(enough));
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) EXPECT_TRUE(f->IsSensor());
    EXPECT_FALSE(shield->beginContact(player(level)));
    EXPECT_FALSE(shield->beginContact(nullptr));
}

// A ball too small bounces on the dome, and a swaying row meets it again:
// each touch is a new contact, also one in the step before its body goes.
// Its water and its balloon come back once.
TEST_F(FiresTest, ARefusedBallGivesBackItsWaterAndBalloonOnceHoweverOftenItTouchesTheShield) {
    BaseLevel* level = fires("MULTIPLE_FIRE", "4,5");
    ASSERT_NE(level, nullptr);
    auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
    MultipleFireConnectorShield* shield = shieldOf(fire);
    ASSERT_NE(shield, nullptr);
    WaterIndicator* water = indicator(level);
    ASSERT_NE(water, nullptr);
    level->getEventDispatcher()->dispatchCustomEvent(WaterIndicator::kWaterProduced, engine::__Integer::create(10));
    ASSERT_EQ(water->getProducedWater(), 10);
    PowerUpManager* manager = level->getGameBoard()->getPowerUpManager();
    const int balloons = manager->getBalloonCount();

    Water* ball = waterAt(level, 4, fire->getPosition() + engine::Vec2(0, 200));
    ASSERT_NE(ball, nullptr);
    // Its first touch, and a bounce within the tenth of a second.
    EXPECT_TRUE(shield->beginContact(ball));
    frames(3);
    EXPECT_TRUE(shield->beginContact(ball));
    frames(8);
    EXPECT_FALSE(ball->isVisible());
    EXPECT_EQ(manager->getBalloonCount(), balloons + 1);
    EXPECT_EQ(water->getProducedWater(), 6);
    // Touches after it was given back.
    for (int touch = 0; touch < 2; ++touch) {
        EXPECT_TRUE(shield->beginContact(ball));
        frames(8);
    }
    EXPECT_EQ(manager->getBalloonCount(), balloons + 1);
    EXPECT_EQ(water->getProducedWater(), 6);
    EXPECT_EQ(shield->getPendingRemoval(), nullptr);
}

TEST_F(FiresTest, WaterThrownFromInsideTheShieldGoesOnToTheFireWhenItCarriesEnough) {
    // The nozzle's mouth can stand inside the shield's dome: the throw meets
    // both circles in its first step. Enough water flies on and puts the
    // row out; too little is thrown back and leaves the fires as they were.
    struct Case {
        int water;
        int left;
    };
    for (const Case& c : {Case{9, 0}, Case{4, 9}}) {
        SCOPED_TRACE(c.water);
        BaseLevel* level = fires("MULTIPLE_FIRE", "4,5");
        ASSERT_NE(level, nullptr);
        auto* fire = dynamic_cast<MultipleFireConnector*>(fireAt(level, 4));
        ASSERT_NE(fire, nullptr);
        // Over the fire, already into the solid circle (radius 109 around a
        // point 75 above the fire) but clear of the fire itself, heading
        // down to the fire's middle, as thrown.
        const engine::Vec2 start = fire->getPosition() + engine::Vec2(0.0f, 225.0f);
        Water* water = waterAt(level, c.water, start);
        ASSERT_NE(water, nullptr);
        b2Body* body = water->getBody();
        setCollisionFilter(body->GetFixtureList(), 0x0001, 0xFFFF);
        setBodySensor(body, false);
        const engine::Vec2 heading = (fire->getPosition() - start).getNormalized() * (450.0f / 32.0f);
        body->SetLinearVelocity(b2Vec2(heading.x, heading.y));
        frames(30);
        EXPECT_EQ(fire->getIntensity(), c.left);
        EXPECT_EQ(fire->isOccupied(), c.left == 0);
        leave();
    }
}

TEST_F(FiresTest, ASwayingGroupMovesItsLitFiresWithTheirSeededSpeeds) {
    BaseLevel* level =
        playFire(fireMap(60, {{4, 3, "HORIZONTAL_MOVING_FIRE", "5"}, {50, 3, "HORIZONTAL_MOVING_FIRE", "7"}}, {}));
    ASSERT_NE(level, nullptr);
    std::vector<HorizontalMovingFireConnector*> groups = all<HorizontalMovingFireConnector>(level);
    ASSERT_EQ(groups.size(), 2u);
    HorizontalMovingFireConnector* near = groups[0]->getLeftPost().x < groups[1]->getLeftPost().x ? groups[0] : groups[1];
    HorizontalMovingFireConnector* far = near == groups[0] ? groups[1] : groups[0];
    auto* holder = static_cast<MovingConnectorHolder*>(near->getHolders()->getObjectAtIndex(0));
    auto* fire = static_cast<FireConnector*>(holder->getConnector());
    // The seeded draws (every draw 37 more than the one before) as the load
    // reaches the holders: 70 + draw % 131 hundredths.
    EXPECT_FLOAT_EQ(holder->getSpeed(), 1.63f);
    EXPECT_FLOAT_EQ(static_cast<MovingConnectorHolder*>(far->getHolders()->getObjectAtIndex(0))->getSpeed(), 2.0f);
    auto* farFire =
        static_cast<FireConnector*>(static_cast<MovingConnectorHolder*>(far->getHolders()->getObjectAtIndex(0))->getConnector());
    const float farX = farFire->getPositionX();
    for (int step : {30, 45, 90}) {
        frames(step);
        const double expected =
            near->getPositionX() + near->getGapLength() / 4 * std::sin(near->getElapsedTime() * holder->getSpeed());
        EXPECT_NEAR(fire->getPositionX(), expected, 1e-3) << near->getElapsedTime();
        ASSERT_NE(fire->getBody(), nullptr);
        EXPECT_NEAR(fire->getBody()->GetPosition().x * 32, expected, 1e-2);
    }
    EXPECT_GT(near->getElapsedTime(), 2.0);
    // Never lit, the far one stays put.
    EXPECT_EQ(farFire->getIgniteCount(), 0);
    EXPECT_FLOAT_EQ(farFire->getPositionX(), farX);
}

TEST_F(FiresTest, ThrownWaterTouchingAFireIsTakenAfterTheStep) {
    BaseLevel* level = fires("FIRE", "10");
    ASSERT_NE(level, nullptr);
    FireConnector* fire = fireAt(level, 4);
    ASSERT_NE(fire, nullptr);
    Water* water = waterAt(level, 3, fire->getPosition() + engine::Vec2(0, 150));
    ASSERT_NE(water, nullptr);
    // Thrown: solid and meeting everything.
    setCollisionFilter(water->getBody()->GetFixtureList(), collision::kFreeObject);
    setBodySensor(water->getBody(), false);
    for (int i = 0; i < 60 && fire->getIntensity() == 10; ++i) frame();
    EXPECT_EQ(fire->getIntensity(), 7);
    EXPECT_FALSE(water->isVisible());
}

} // namespace
