/*
 * Plays chains of tips on a bridge level and checks how they end, whether by running out or by the
 * level going away midway. A test writes a chain under a name, starts it on the level, steps
 * frames so that queued tips can act, and posts the notifications the game would send. Order
 * matters: a tip shows itself only after some frames, and a stop notification moves the chain on
 * only once its tip is running. After an exit the tests step many more frames, because a leftover
 * check or queued tip would betray itself there.
 */
#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "tests/game/tips/TipsTestSupport.h"

#include <string>

namespace {

using bridgetest::blockAt;
using bridgetest::NotificationCounter;
using tipstest::TipsTest;

class TipChainTest : public TipsTest {
protected:
    void post(const char* name, engine::Ref* sender = nullptr) {
        engine::__NotificationCenter::getInstance()->postNotification(name, sender);
    }
    // False for a level without blocks as well, so a test that expects nothing visible must put
    // blocks in first.
    bool anyVisibleBlock(BaseLevel* level) {
        for (Block* block : blocks(level)) {
            if (block->isVisible()) return true;
        }
        return false;
    }
};

TEST_F(TipChainTest, TheLevelExitingDuringTheSecondOfFourTipsEndsThemAllWithoutFinishing) {
    BaseLevel* level = bridgeLevel({blockAt(2, 500, 250)});
    ASSERT_NE(level, nullptr);
    // The first two tips wait for their own notifications. The third would hide the blocks, which
    // makes it a visible marker of the chain having gone too far.
    writeTips("four", chain({R"({"type": "DragDropBlock", "stopNotification": "one", "dragNodeTag": 1,
                                 "dropNodeTag": 5})",
                             R"({"type": "DragDropBlock", "stopNotification": "two", "dragNodeTag": 1,
                                 "dropNodeTag": 5})",
                             R"({"type": "SetVisibilityOfUserInputObjects", "isVisible": false})",
                             R"({"type": "PlayVoice", "voice": "Pause"})"}));
    // Set up before the chain starts, so that no early post is missed.
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "four");
    frames(3);
    post("one");
    frames(3);
    // The second runs: its mask and hand are in the level.
    EXPECT_NE(level->getChildByTag(Tip::kMaskTag), nullptr);
    post("exit_level");
    // Without the exit this would end the second tip and let the third hide the blocks.
    post("two");
    frames(120);
    // The third never changed the blocks; nothing was posted.
    EXPECT_TRUE(anyVisibleBlock(level));
    EXPECT_EQ(finished.count, 0);
}

TEST_F(TipChainTest, TheLastTipPostsFinishedOnceAndStateTipsActInTheFirstFrame) {
    BaseLevel* level = bridgeLevel({blockAt(2, 500, 250), blockAt(3, 800, 250)});
    ASSERT_NE(level, nullptr);
    // The resting floor waits for the end of the tips.
    UserInputObjectRestingFloor* floor = nullptr;
    // The floor is searched by type and may be absent, which is why the check on it further down
    // is guarded.
    for (engine::Node* child : level->getChildren()) {
        if (auto* found = dynamic_cast<UserInputObjectRestingFloor*>(child)) floor = found;
    }
    // The order is given as 5.7 and read back as 5: the fraction is cut off, not rounded.
    writeTips("state", chain({R"({"type": "SetVisibilityOfUserInputObjects", "isVisible": false})",
                              R"({"type": "ChangeZOrderOfUserInputObjects", "zOrder": 5.7})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "state");
    // Starting alone finishes nothing. Both tips wait for no notification, so the single frame
    // that follows carries the chain through to its end.
    EXPECT_EQ(finished.count, 0);
    frame();
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(anyVisibleBlock(level));
    for (Block* block : blocks(level))
        EXPECT_EQ(block->getLocalZOrder(), 5);
    if (floor) EXPECT_TRUE(floor->areTipsFinished());
    // More frames and then an exit after the end: neither may post the finish a second time.
    frames(60);
    post("exit_level");
    EXPECT_EQ(finished.count, 1);
}

TEST_F(TipChainTest, AnExitBeforeTheFirstQueuedStepLeavesNothingBehind) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    writeTips("early", chain({R"({"type": "DragDropBlock", "stopNotification": "never", "dragNodeTag": 1,
                                  "dropNodeTag": 1})",
                              R"({"type": "SliceBlock"})"}));
    startTips(level, "early");
    // Posted with no frame since the start, so the first tip is still queued and has shown nothing
    // yet. The frames that follow would bring up its mask if the queue had survived.
    post("exit_level");
    frames(30);
    EXPECT_EQ(level->getChildByTag(Tip::kMaskTag), nullptr);
}

TEST_F(TipChainTest, ALevelLostDuringTheSliceTipStopsItsFrameCheck) {
    BaseLevel* level = bridgeLevel({blockAt(5, 500, 250)}, {{"slicePower", "1"}});
    ASSERT_NE(level, nullptr);
    writeTips("slice", chain({R"({"type": "SliceBlock"})"}));
    startTips(level, "slice");
    frames(10);
    Block* block = blockOf(level, 5);
    ASSERT_NE(block, nullptr);
    // Keeps the block, and with it the hand that is its child, valid for the checks after the
    // level has ended.
    const auto holdBlock = holdReference(block);
    EXPECT_NE(block->getChildByTag(SliceBlockTip::kGestureTag), nullptr);
    post("player_reached_exit");
    // A frame check left behind would show the hand again.
    engine::Node* hand = block->getChildByTag(SliceBlockTip::kGestureTag);
    ASSERT_NE(hand, nullptr);
    // The hand stays on the block after the exit, so it is hidden by the test itself; from here
    // on, only a check that still runs could make it visible.
    hand->setVisible(false);
    frames(300);
    EXPECT_FALSE(hand->isVisible());
    leave();
}

TEST_F(TipChainTest, AnExitWithinThreeSecondsOfATriangleMoveStopsThePendingCheck) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    MovingTriangleConnector* connector =
        MovingTriangleConnector::create(level->getGameBoard(), {300, 100}, {540, 100}, 10, 12);
    ASSERT_NE(connector, nullptr);
    level->addChild(connector, 2);
    writeTips("triangle", chain({R"({"type": "DragTriangle"})"}));
    startTips(level, "triangle");
    frames(3);
    // The connector goes along as sender, to tell which triangle moved.
    post(MovingTriangleConnector::kTriangleMoved, connector);
    // The exit falls inside the three-second wait that the move started, and the 240 frames after
    // it reach past the moment when the check would have come.
    frames(60);
    post("exit_level");
    frames(240);
    // 10 + 2 is friendly: a check left running would have locked the triangle.
    EXPECT_TRUE(connector->isTouchEnabled());
}

} // namespace
