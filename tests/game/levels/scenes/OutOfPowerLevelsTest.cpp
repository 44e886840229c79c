// The level's check for a level that can no longer be won, on the game's own
// levels and bundle, on each device profile: the first friendly splits left
// untouched are not ended (their gap needs no glue, only the two blocks in
// sight), and a dead end is ended within 30 s as a loss with its result,
// also while glue is left that can no longer help.

#include "engine/renderer/EngineServices.h"
#include "engine/scene/Scene.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/scenes/ResultLayer.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

class OutOfPowerLevelsTest : public bundlegame::ProfileGameTest {
protected:
    static DefaultResultLayer* result(BaseLevel* level) {
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* shown = dynamic_cast<DefaultResultLayer*>(child)) return shown;
        }
        return nullptr;
    }

    // Frames until the level shows its result, at most that long; the
    // seconds it took, or -1.
    float secondsToResult(BaseLevel* level, float limit) {
        for (int frame = 0; frame < static_cast<int>(limit * 60); ++frame) {
            if (result(level)) return static_cast<float>(frame) / 60.0f;
            run(1.0f / 60);
        }
        return result(level) ? limit : -1.0f;
    }

    // Frames until the player stands at the level's first gap.
    MovingTriangleConnector* atTheTriangle(BaseLevel* level) {
        for (int frame = 0; frame < 60 * 20; ++frame) {
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (player && player->getState() == Player::kStopped) break;
            run(1.0f / 60);
        }
        auto* gap = dynamic_cast<MovingTriangleConnector*>(
            getNextFreeConnectorAhead(level->getGameBoard()->getLevelConfiguration()->getWorld()));
        EXPECT_NE(gap, nullptr) << "no moving triangle ahead";
        return gap;
    }

    // The triangle dragged by whole units with the finger, as a child does.
    void slide(MovingTriangleConnector* gap, int toLeft) {
        const int units = toLeft - gap->getLeftValue();
        const engine::Vec2 start = gap->convertToWorldSpace(gap->getTriangle()->getPosition()) - engine::Vec2(0, 2);
        touch(Phase::Begin, start);
        for (int i = 1; i <= std::abs(units); ++i) {
            const float along = (static_cast<float>(i) + 0.25f) * gap->getUnitLength() * (units > 0 ? 1.0f : -1.0f);
            touch(Phase::Move, start + engine::Vec2(along, 0));
            run(1.0f / 60);
        }
        touch(Phase::End, start);
        run(0.5f);
        ASSERT_EQ(gap->getLeftValue(), toLeft);
    }

    static std::vector<UserInputObject*> loose(BaseLevel* level, int value) {
        std::vector<UserInputObject*> found;
        for (engine::Node* child : level->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getTag() == kTagUserInputObject && !object->isStatic() && object->getValue() == value) {
                found.push_back(object);
            }
        }
        return found;
    }

    // A tap on the block factory; the block it delivers.
    UserInputObject* tapFactory(BaseLevel* level) {
        BlockFactory* factory = nullptr;
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* each = dynamic_cast<BlockFactory*>(child)) factory = each;
        }
        EXPECT_NE(factory, nullptr);
        if (!factory) return nullptr;
        const std::vector<UserInputObject*> before = loose(level, factory->getUnitValue());
        factory->onTapped();
        run(0.5f);
        for (UserInputObject* block : loose(level, factory->getUnitValue())) {
            if (std::find(before.begin(), before.end(), block) == before.end()) return block;
        }
        ADD_FAILURE() << "the factory delivered nothing";
        return nullptr;
    }

    // `dragged` dropped on `onto` with the glue, as the drop joins them.
    void join(BaseLevel* level, UserInputObject* dragged, UserInputObject* onto) {
        ASSERT_TRUE(dragged->canConsume(onto)) << "no glue, or past the largest block";
        level->getGameBoard()->incrementStepCount();
        level->getGameBoard()->getPowerUpManager()->decrementJoinCount();
        dragged->onConsume(onto);
        run(0.5f);
    }

    // Frames until the player stands still before the first gap.
    void untilThePlayerStops(BaseLevel* level) {
        for (int frame = 0; frame < 60 * 20; ++frame) {
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (player && player->getState() == Player::kStopped) return;
            run(1.0f / 60);
        }
        ADD_FAILURE() << "the player did not stop at a gap";
    }

    // Pumps of the level's water pump, each made after the next world step.
    static void pump(BaseLevel* level, int times, const std::function<void(float)>& run) {
        WaterFactory* pump = nullptr;
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* each = dynamic_cast<WaterFactory*>(child)) pump = each;
        }
        ASSERT_NE(pump, nullptr);
        for (int i = 0; i < times; ++i) {
            pump->onPumpButtonClicked();
            run(0.1f);
        }
    }

    static void launchBall(BaseLevel* level) {
        auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
        ASSERT_NE(nozzle, nullptr);
        nozzle->onLaunchButtonClicked();
    }

    void leave() {
        while (director->getSceneCount() > 1) director->popScene();
        run(0.2f);
    }
};

// The levels: a gap of 10 split 6/4 (and 3/7), its two blocks in
// sight, no factory shown, no glue or scissors. The level's first block size
// is 2 as no size is named, and no factory of 2 is there to make a 10 from.
TEST_P(OutOfPowerLevelsTest, TheFirstFriendlySplitsLeftUntouchedAreNotLost) {
    for (const char* code : {"1-BND-01", "1-BND-02"}) {
        SCOPED_TRACE(code);
        BaseLevel* level = openLevel(code, 0.5f);
        ASSERT_NE(level, nullptr);
        EXPECT_LT(secondsToResult(level, 20.0f), 0.0f) << "ended with the end reason "
                                                          << level->getGameBoard()->getEndReason();
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndAborted);
        leave();
    }
}

// 2-BND-02: 18 split by a triangle, a factory of 10, two 4s and glue for
// one join. With the left 10 laid at 10/8, a second 10 glued to a 4 leaves
// 8 to make from a 14 and a 4: lost, with its result, within 30 s. Glued at
// the start, the same 14 and 4 still bridge the gap split 14/4: not lost.
TEST_P(OutOfPowerLevelsTest, TwoBnd02IsLostAfterATenGluedToAFourOnlyWhenTheSplitCanNoLongerMove) {
    {
        SCOPED_TRACE("glued at the start");
        BaseLevel* level = openLevel("2-BND-02", 0.5f);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(atTheTriangle(level), nullptr);
        UserInputObject* ten = tapFactory(level);
        ASSERT_NE(ten, nullptr);
        ASSERT_FALSE(loose(level, 4).empty());
        join(level, ten, loose(level, 4).front());
        EXPECT_LT(secondsToResult(level, 20.0f), 0.0f);
        leave();
    }
    SCOPED_TRACE("glued with the left 10 laid");
    BaseLevel* level = openLevel("2-BND-02", 0.5f);
    ASSERT_NE(level, nullptr);
    MovingTriangleConnector* gap = atTheTriangle(level);
    ASSERT_NE(gap, nullptr);
    slide(gap, 10);
    if (HasFatalFailure()) return;
    UserInputObject* first = tapFactory(level);
    ASSERT_NE(first, nullptr);
    const engine::Vec2 t = gap->getTriangleLevelPosition();
    first->setPositionAndRotation((t + gap->getLeftPost()) / 2.0f + engine::Vec2(0, gap->getBarHeight() / 2.0f), 0.0f);
    first->snapToConnector(gap);
    run(0.5f);
    ASSERT_TRUE(gap->isLeftFilled());
    UserInputObject* second = tapFactory(level);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(loose(level, 4).empty());
    join(level, second, loose(level, 4).front());
    const float seconds = secondsToResult(level, 30.0f);
    EXPECT_GE(seconds, 0.0f) << "not ended within 30 s";
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndPowerExhausted);
    leave();
}

// KG-ADD-04: a gap of 6 with a 5 and a 1, glue for one join, scissors for
// one cut. The 5 cut into 2 and 3 leaves the glue, which no longer makes a
// 6 of a 2, a 3 and a 1: the level ends lost within 30 s, glue or not.
TEST_P(OutOfPowerLevelsTest, ADeadEndWithGlueStillLeftIsLostWithinThirtySeconds) {
    BaseLevel* level = openLevel("KG-ADD-04", 0.5f);
    ASSERT_NE(level, nullptr);
    untilThePlayerStops(level);
    const std::vector<UserInputObject*> fives = loose(level, 5);
    ASSERT_EQ(fives.size(), 1u);
    // The cut's outcome, made as the cut makes it: the 5 gone, its pieces in its place.
    UserInputObject* five = fives.front();
    const engine::Vec2 at = five->getPosition();
    GameBoard* board = level->getGameBoard();
    board->incrementStepCount();
    board->getPowerUpManager()->decrementSliceCount();
    five->deletePhysics();
    five->removeFromParent();
    for (int piece : {2, 3}) {
        Block* block = BlockFactory::createBlock(board, piece, false);
        ASSERT_NE(block, nullptr);
        block->setStartPosition(at + engine::Vec2(0, 40.0f * static_cast<float>(piece)));
        block->resetPosition();
        block->setTouchEnabled(true);
        level->addChild(block, 40);
        block->activatePhysics();
    }
    ASSERT_GT(board->getPowerUpManager()->getJoinCount(), 0);
    const float seconds = secondsToResult(level, 30.0f);
    EXPECT_GE(seconds, 0.0f) << "not ended within 30 s";
    EXPECT_EQ(board->getEndReason(), kLevelEndPowerExhausted);
    leave();
}

// 3-SUB-02: a gap of 12, a loose 14 and scissors for two cuts. A swipe
// through the 14's middle cuts it into 7 and 7, which the one cut left can
// no longer make 12 of: the level ends lost while the scissors counter
// shows 1, and its voice says the plain loss line, never that the scissors
// and the glue are used up.
TEST_P(OutOfPowerLevelsTest, AWrongCutIsLostWithThePlainLossLineWhileTheScissorsCounterShowsOne) {
    BaseLevel* level = openLevel("3-SUB-02", 0.5f);
    ASSERT_NE(level, nullptr);
    untilThePlayerStops(level);
    // A block takes a cut once it has lain a second.
    run(1.0f);
    const std::vector<UserInputObject*> fourteens = loose(level, 14);
    ASSERT_EQ(fourteens.size(), 1u);
    // Up across the block's middle, from a tile and a half below it to as
    // far above, the finger moving a frame at a time (it starts on the sand:
    // above the block its bat would take the touch).
    const engine::Rect box = fourteens.front()->getBoundingBox();
    const float reach = 1.5f * level->getGameBoard()->getLevelConfiguration()->getTileSize().height /
                        engine::services().contentScale;
    const engine::Vec2 bottom = level->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMinY() - reach));
    const engine::Vec2 top = level->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMaxY() + reach));
    touch(Phase::Begin, bottom);
    for (int i = 1; i <= 10; ++i) {
        run(1.0f / 60);
        touch(Phase::Move, bottom + (top - bottom) * (static_cast<float>(i) / 10.0f));
    }
    touch(Phase::End, top);
    run(0.5f);
    PowerUpManager* manager = level->getGameBoard()->getPowerUpManager();
    ASSERT_EQ(loose(level, 7).size(), 2u) << "the 14 was not cut into 7 and 7";
    ASSERT_EQ(manager->getSliceCount(), 1);
    // Every voice that starts until the result shows, with the scissors the
    // counter showed as it started (the lock screen the level makes as it
    // ends reads the map's counts into the board again).
    std::vector<std::vector<std::string>> said;
    std::vector<int> scissors;
    for (int frame = 0; frame < 30 * 60 && !result(level); ++frame) {
        const int shown = manager->getSliceCount();
        run(1.0f / 60);
        VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        if (voice && voice->wasPlayed() && (said.empty() || said.back() != voice->getKeys())) {
            said.push_back(voice->getKeys());
            scissors.push_back(shown);
        }
    }
    ASSERT_NE(result(level), nullptr) << "not ended within 30 s";
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndPowerExhausted);
    const std::vector<std::string> plain = {"Oh_no_lets_try_again_1", "Pause"};
    const auto spoken = std::find(said.begin(), said.end(), plain);
    ASSERT_NE(spoken, said.end()) << "the plain loss line was never said";
    EXPECT_EQ(scissors[static_cast<size_t>(spoken - said.begin())], 1);
    for (const std::vector<std::string>& keys : said) {
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "You_used_up_all_the_scissors_and_the_glue_1"), keys.end());
    }
    leave();
}

// KG-FIR-01: a fire of 10, a pump of 5, 15 of water and two throws. The
// whole water pumped into the ball at the nozzle spends the dispenser, yet
// the ball still puts the fire out: the level waits for the throw.
TEST_P(OutOfPowerLevelsTest, WaterPumpedIntoTheBallIsNotLostBeforeItIsThrown) {
    BaseLevel* level = openLevel("KG-FIR-01", 0.5f);
    ASSERT_NE(level, nullptr);
    untilThePlayerStops(level);
    pump(level, 3, [this](float seconds) { run(seconds); });
    auto* indicator = dynamic_cast<WaterIndicator*>(level->getParent()->getChildByTag(kTagWaterIndicator));
    ASSERT_NE(indicator, nullptr);
    ASSERT_FALSE(indicator->hasWaterLeft());
    EXPECT_LT(secondsToResult(level, 12.0f), 0.0f) << "ended with the end reason "
                                                      << level->getGameBoard()->getEndReason();
    launchBall(level);
    EXPECT_GE(secondsToResult(level, 30.0f), 0.0f);
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
    leave();
}

// 1-FIR-02: a row of fires of 5 and 10 under a shield, a pump of 5, 15 of
// water. A ball of 10 is refused by the shield (it lets through only 11 or
// more): the balloon and the 10 of water come back, the level waits, and a
// ball of the row's 15 then puts the row out and wins it.
TEST_P(OutOfPowerLevelsTest, ARefusedBallGivesItsWaterBackAndLeavesTheRowWinnable) {
    BaseLevel* level = openLevel("1-FIR-02", 0.5f);
    ASSERT_NE(level, nullptr);
    untilThePlayerStops(level);
    WaterIndicator* indicator = WaterIndicator::besideLevel(level);
    ASSERT_NE(indicator, nullptr);
    PowerUpManager* manager = level->getGameBoard()->getPowerUpManager();
    const int balloons = manager->getBalloonCount();
    pump(level, 2, [this](float seconds) { run(seconds); });
    ASSERT_EQ(indicator->getProducedWater(), 10);
    launchBall(level);
    EXPECT_LT(secondsToResult(level, 12.0f), 0.0f) << "ended with the end reason "
                                                      << level->getGameBoard()->getEndReason();
    EXPECT_EQ(indicator->getProducedWater(), 0);
    EXPECT_EQ(manager->getBalloonCount(), balloons);
    pump(level, 3, [this](float seconds) { run(seconds); });
    launchBall(level);
    EXPECT_GE(secondsToResult(level, 30.0f), 0.0f) << "not won within 30 s";
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
    leave();
}

// 2-FIR-01: a fire of 12, then a row of 6 and 12 under a shield; a pump of
// 6, 36 of water. Four pumps thrown at the lone fire put it out and leave
// 12 of water, short of the 14 the row's shield lets through: lost within
// 30 s, though throws are left.
TEST_P(OutOfPowerLevelsTest, ARowUnderAShieldWithTooLittleWaterLeftIsLostWithinThirtySeconds) {
    BaseLevel* level = openLevel("2-FIR-01", 0.5f);
    ASSERT_NE(level, nullptr);
    untilThePlayerStops(level);
    pump(level, 4, [this](float seconds) { run(seconds); });
    launchBall(level);
    const float seconds = secondsToResult(level, 30.0f);
    EXPECT_GE(seconds, 0.0f) << "not ended within 30 s";
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWaterExhausted);
    EXPECT_GT(level->getGameBoard()->getPowerUpManager()->getBalloonCount(), 0);
    leave();
}

// KG-BAL-01: 3 on the left, 1 on the right, a free 2. Hung on the left the
// 2 tips the beam further, but it can be lifted off again: the level waits.
TEST_P(OutOfPowerLevelsTest, AWeightHungOnTheWrongSideIsNotLost) {
    BaseLevel* level = openLevel("KG-BAL-01", 0.5f);
    ASSERT_NE(level, nullptr);
    run(3.0f);
    auto* beam = dynamic_cast<BeamBalanceConnector*>(
        getNextFreeConnectorAhead(level->getGameBoard()->getLevelConfiguration()->getWorld()));
    ASSERT_NE(beam, nullptr);
    Chain* left = nullptr;
    engine::__Array* chains = beam->getChains();
    for (ssize_t i = 0; chains && i < chains->count(); ++i) {
        auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
        if (chain && chain->getPositionX() < beam->getPositionX()) left = chain;
    }
    ASSERT_NE(left, nullptr);
    const std::vector<UserInputObject*> twos = loose(level, 2);
    ASSERT_EQ(twos.size(), 1u);
    const size_t before = left->getHangingObjects().size();
    twos.front()->setPositionAndRotation(left->getPosition(), 0.0f);
    twos.front()->snapToConnector(beam);
    run(0.5f);
    ASSERT_EQ(left->getHangingObjects().size(), before + 1);
    EXPECT_LT(secondsToResult(level, 20.0f), 0.0f) << "ended with the end reason "
                                                      << level->getGameBoard()->getEndReason();
    leave();
}

INSTANTIATE_TEST_SUITE_P(Profiles, OutOfPowerLevelsTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
