/*
 * Checks a gap between two posts whose triangle splits a total into a left and a right number,
 * with room for one block on each side. gap() puts such a connector on the running scene, and the
 * tests then drag it with slide() or offer it blocks from blockAt(). A drag changes the split at
 * once, while the shown numbers wait for an animation. Call order matters because canConsume() is
 * more than a query: a yes fills that side, which ends dragging and changes the later answers.
 */
#include "engine/foundation/__Integer.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/PuzzleTestSupport.h"

#include <string>
#include <vector>

namespace {

using bridgetest::NotificationCounter;

// With the usual gap(7, 12) the posts stand at x 100 and 340 and the triangle at 100 + 7 * 20 =
// 240. A block at x 150 is therefore offered to the left side and one at x 300 to the right.
class MovingTriangleTest : public puzzletest::PuzzleTest {
protected:
    // A gap of `total` units (20 points each) from (100, 150), its triangle
    // `left` units in, on the running scene; the level's first block size m
    // (none for -1).
    MovingTriangleConnector* gap(int left, int total, int m = 2) {
        boardWith({});
        LevelBuilder::create(board)->loadMap();
        engine::__Array* sizes = board->getLevelConfiguration()->getBlockSizes();
        // The sizes that came with the loaded map are dropped before the connector is made, so m
        // alone decides the first size. An m of 0 is still added as a size; only a negative m
        // leaves the list empty.
        sizes->removeAllObjects();
        if (m >= 0) sizes->addObject(engine::__Integer::create(m));
        MovingTriangleConnector* made =
            MovingTriangleConnector::create(board, {100, 150}, {100.0f + 20.0f * total, 150}, left, total);
        if (made) scene->addChild(made, 2);
        frame();
        return made;
    }
    // Each retain is paired with the release in TearDown, so a block stays valid for the whole
    // test whether or not a connector took it.
    Block* blockAt(int value, float x) {
        Block* block = Block::create(board, value, false);
        block->setPosition(x, 150);
        retainedBlocks.push_back(block);
        block->retain();
        return block;
    }
    void TearDown() override {
        for (Block* block : retainedBlocks) block->release();
        puzzletest::PuzzleTest::TearDown();
    }
    bool hasFlyingBat(MovingTriangleConnector* connector) {
        for (engine::Node* child : connector->getChildren()) {
            // A bat in flight is recognised only by its tag, from 1000 to 10000 inclusive.
            if (child->getTag() >= 1000 && child->getTag() <= 10000) return true;
        }
        return false;
    }
    std::vector<Block*> retainedBlocks;
};

TEST_F(MovingTriangleTest, TwelveWithLeftSevenGoesToTenAndTwoAfterTheBatsJump) {
    MovingTriangleConnector* connector = gap(7, 12);
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->getShownLeftValue(), 7);
    EXPECT_EQ(connector->getShownRightValue(), 5);
    EXPECT_NE(connector->getChildByTag(MovingTriangleConnector::kLeftBatTag), nullptr);
    EXPECT_NE(connector->getChildByTag(MovingTriangleConnector::kRightBatTag), nullptr);
    EXPECT_EQ(connector->getTriangleLevelPosition(), engine::Vec2(240, 150));
    // Something has to be playing before the drag, or the isPlaying() check below would say
    // nothing about the move cutting speech off.
    VoiceOver* talking = VoiceOverFactory::getInstance()->createVoiceOver({"Pause"});
    talking->play();
    NotificationCounter moved(MovingTriangleConnector::kTriangleMoved);
    // Only the whole part of the drag counts: 3.5 units move the triangle by 3, from 7 to 10. That
    // makes a ten, so the hint counter stays at 0.
    slide(connector, 3.5f);
    EXPECT_EQ(moved.count, 1);
    EXPECT_EQ(connector->getLeftValue(), 10);
    EXPECT_EQ(connector->getRightValue(), 2);
    EXPECT_FALSE(VoiceOverFactory::getInstance()->isPlaying());
    EXPECT_EQ(connector->getHintCounter(), 0);
    // The bat carrying 3 is still in the air.
    EXPECT_TRUE(hasFlyingBat(connector));
    // The split is already 10 and 2, but the display keeps the old 7 until the bat lands.
    EXPECT_EQ(connector->getShownLeftValue(), 7);
    seconds(0.75f);
    EXPECT_FALSE(hasFlyingBat(connector));
    EXPECT_EQ(connector->getShownLeftValue(), 10);
    EXPECT_EQ(connector->getShownRightValue(), 2);
}

TEST_F(MovingTriangleTest, DragsMoveWholeUnitsAndNeverReachAPost) {
    MovingTriangleConnector* connector = gap(7, 12);
    ASSERT_NE(connector, nullptr);
    NotificationCounter moved(MovingTriangleConnector::kTriangleMoved);
    struct Step {
        float units;
        int left;
        int notices;
    };
    // The steps build on each other, and a drag's fraction is dropped towards zero. 0.6 and -0.6
    // move nothing; 5.5 would give 7 + 5 = 12, the right post, so the triangle stays and no notice
    // is sent. 4.5 gives 11, where 1.5 would again reach 12. -10.5 gives 11 - 10 = 1, -1.5 would
    // reach 0 and is refused, and 2.5 gives 3.
    const Step steps[] = {{0.6f, 7, 0},   {-0.6f, 7, 0}, {5.5f, 7, 0},  {4.5f, 11, 1},
                          {1.5f, 11, 1},  {-10.5f, 1, 2}, {-1.5f, 1, 2}, {2.5f, 3, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.units);
        slide(connector, step.units);
        EXPECT_EQ(connector->getLeftValue(), step.left);
        EXPECT_EQ(moved.count, step.notices);
    }
}

TEST_F(MovingTriangleTest, FourUnfriendlyMovesInARowPlayTheHintOnce) {
    MovingTriangleConnector* connector = gap(7, 12);
    ASSERT_NE(connector, nullptr);
    VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
    const std::vector<std::string> hint{"Move_this_log_to_make_numbers_friendly_1", "10 is a friendly number So is 20_1"};
    auto current = [] {
        VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        return voice ? voice->getKeys() : std::vector<std::string>();
    };
    // The left value goes 7, 8, 9, 8 and then back to 7 with the fourth drag. None of these splits
    // contains a ten, so each move counts; the fourth plays the hint and sets the counter back to
    // 0.
    for (float units : {1.5f, 1.5f, -1.5f}) slide(connector, units);
    EXPECT_NE(current(), hint);
    EXPECT_EQ(connector->getHintCounter(), 3);
    slide(connector, -1.5f);
    EXPECT_EQ(current(), hint);
    EXPECT_EQ(connector->getHintCounter(), 0);
}

TEST_F(MovingTriangleTest, EachSideTakesOneBlockOfItsValueAndTheFirstFixesTheTriangle) {
    MovingTriangleConnector* connector = gap(7, 12);
    ASSERT_NE(connector, nullptr);
    // Right value, wrong side: the left needs 7 and the right needs 5, so both are refused and
    // nothing is filled.
    EXPECT_FALSE(connector->canConsume(blockAt(5, 150)));
    EXPECT_FALSE(connector->canConsume(blockAt(7, 300)));
    // acceptsObject() asks without filling, which is why canConsume() can still say yes on the
    // next line. Swapping the two would make acceptsObject() fail.
    EXPECT_TRUE(connector->acceptsObject(blockAt(7, 150)));
    EXPECT_TRUE(connector->canConsume(blockAt(7, 150)));
    EXPECT_TRUE(connector->isLeftFilled());
    EXPECT_FALSE(connector->canConsume(blockAt(7, 150)));
    EXPECT_FALSE(connector->acceptsObject(blockAt(7, 150)));
    // An object exactly under the triangle is never taken and snaps nowhere.
    EXPECT_FALSE(connector->canConsume(blockAt(5, 240)));
    EXPECT_EQ(connector->getSnapPosition(blockAt(5, 240)), engine::Vec2::ZERO);
    const float bar = connector->getBarHeight();
    // Blocks snap to the middle of their side, half a bar above the gap's line: (100 + 240) / 2 =
    // 170 on the left and (240 + 340) / 2 = 290 on the right. The left still gives a position
    // although it is filled.
    EXPECT_EQ(connector->getSnapPosition(blockAt(5, 150)), engine::Vec2(170, 150 + bar / 2));
    EXPECT_EQ(connector->getSnapPosition(blockAt(5, 300)), engine::Vec2(290, 150 + bar / 2));
    NotificationCounter moved(MovingTriangleConnector::kTriangleMoved);
    slide(connector, 3.5f);
    EXPECT_EQ(moved.count, 0);
    EXPECT_EQ(connector->getLeftValue(), 7);
}

TEST_F(MovingTriangleTest, ALeftValueOfZeroTakesAnyBlockOnTheLeft) {
    MovingTriangleConnector* connector = gap(0, 12);
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->getLeftValue(), 0);
    // The triangle stands on the left post at x 100, so x 50 counts as left of it. With no value
    // to match, a 4 is taken.
    EXPECT_TRUE(connector->canConsume(blockAt(4, 50)));
}

TEST_F(MovingTriangleTest, TheSumIsExplainedOnceAcrossTheTwoBlocks) {
    MovingTriangleConnector* connector = gap(7, 12);
    ASSERT_NE(connector, nullptr);
    connector->activatePhysics();
    VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
    ASSERT_TRUE(connector->canConsume(blockAt(7, 150)));
    // One filled side is not enough: the connector reports itself occupied only after the second
    // block.
    connector->setOccupied(true);
    EXPECT_FALSE(connector->isOccupied());
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getKeys(),
              (std::vector<std::string>{"7", "plus", "5", "isTheSameAs", "7", "plus", "5", "Pause"}));
    VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
    ASSERT_TRUE(connector->canConsume(blockAt(5, 300)));
    connector->setOccupied(true);
    EXPECT_TRUE(connector->isOccupied());
    // The same object is still current, so the second block started no new explanation.
    EXPECT_EQ(VoiceOverFactory::getInstance()->getCurrentVoiceOver(), voice);
    EXPECT_EQ(connector->getChildByTag(MovingTriangleConnector::kLeftBatTag), nullptr);
    EXPECT_EQ(connector->getChildByTag(MovingTriangleConnector::kRightBatTag), nullptr);
}

TEST_F(MovingTriangleTest, JoiningSlicingAndAcceptableObjectsFollowTheFirstBlockSize) {
    enum Fill { kOpen, kLeft, kRight };
    struct Case {
        int m; // -1: no sizes at all
        Fill fill;
        bool joining;
        bool slicing;
    };
    // Twelve split 7 + 5.
    const Case cases[] = {
        {2, kOpen, true, false},  {7, kOpen, false, true},  {6, kOpen, false, false}, {5, kOpen, true, false},
        {3, kLeft, true, false},  {5, kLeft, false, false}, {7, kLeft, false, true},  {7, kRight, false, false},
        {-1, kOpen, true, false},
    };
    // What counts is the size against the open sides. With both open, 2 and 5 ask for joining and
    // 7 for slicing, while 6, between 5 and 7, asks for neither. With the left filled only the 5
    // remains: 3 must be joined, 7 sliced, and 5 fits as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " " + std::to_string(c.fill));
        MovingTriangleConnector* connector = gap(7, 12, c.m);
        ASSERT_NE(connector, nullptr);
        if (c.fill == kLeft) ASSERT_TRUE(connector->canConsume(blockAt(7, 150)));
        if (c.fill == kRight) ASSERT_TRUE(connector->canConsume(blockAt(5, 300)));
        EXPECT_EQ(connector->requiresJoining(), c.joining);
        EXPECT_EQ(connector->requiresSlicing(), c.slicing);
        connector->removeFromParent();
    }

    struct Acceptable {
        int m;
        Fill fill;
        std::vector<int> values;
        bool result;
    };
    const Acceptable lists[] = {
        {0, kOpen, {1, 11}, true}, {0, kOpen, {7, 5}, true}, {2, kOpen, {7, 5}, false},
        {3, kOpen, {}, false},     {-1, kOpen, {}, false},    {3, kLeft, {5}, true},
        {3, kLeft, {4}, false},    {5, kLeft, {}, false},      {3, kRight, {7}, true},
    };
    // With size 0 and both sides open, a pair adding up to 12 is enough, even 1 and 11; with size
    // 2 the pair 7 and 5 is not. Once a side is filled, a single object equal to the other side's
    // number decides.
    for (const Acceptable& c : lists) {
        SCOPED_TRACE(std::to_string(c.m) + " " + std::to_string(c.fill) + " " + std::to_string(c.values.size()));
        MovingTriangleConnector* connector = gap(7, 12, c.m);
        ASSERT_NE(connector, nullptr);
        if (c.fill == kLeft) ASSERT_TRUE(connector->canConsume(blockAt(7, 150)));
        if (c.fill == kRight) ASSERT_TRUE(connector->canConsume(blockAt(5, 300)));
        std::vector<UserInputObject*> objects;
        for (int value : c.values) objects.push_back(blockAt(value, 0));
        EXPECT_EQ(connector->hasAcceptableObject(objects), c.result);
        // Takes this case's connector off the scene before gap() adds the next one.
        connector->removeFromParent();
    }
}

} // namespace
