#include "engine/foundation/NotificationCenter.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "tests/game/tips/TipsTestSupport.h"
#include "tests/support/ReviewSheet.h"

#include <string>

namespace {

using bridgetest::blockAt;
using tipstest::TipsTest;

// The tips' darkening mask over a level that scrolls while they show: the
// player walks to the gap as the first tip starts, and the next tip shows
// the mask with the level scrolled far from where the first one made it.
class TipMaskTest : public TipsTest {
protected:
    TipMaskTest() { drawEveryFrame = false; }

    // The mask a tip shows in the level, or null.
    engine::Node* shownMask(BaseLevel* level) {
        for (engine::Node* child : level->getChildren()) {
            if (child->getTag() == Tip::kMaskTag && child->isVisible()) return child;
        }
        return nullptr;
    }
    // The mask's box on the screen.
    static engine::Rect onScreen(engine::Node* mask) {
        const engine::Rect box = mask->getBoundingBox();
        const engine::Vec2 low = mask->getParent()->convertToWorldSpace(box.origin);
        const engine::Vec2 high =
            mask->getParent()->convertToWorldSpace(box.origin + engine::Vec2(box.size.width, box.size.height));
        return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    void expectCoversTheWindow(engine::Node* mask) {
        ASSERT_NE(mask, nullptr);
        const engine::Size window = director->getWinSize();
        const engine::Rect box = onScreen(mask);
        EXPECT_LE(box.getMinX(), 0.5f);
        EXPECT_LE(box.getMinY(), 0.5f);
        EXPECT_GE(box.getMaxX(), window.width - 0.5f);
        EXPECT_GE(box.getMaxY(), window.height - 0.5f);
    }
    // The summed brightness of a column of points a twentieth of the
    // window's width from its right edge, in the upper half (sky).
    long rightEdgeBrightness() {
        const engine::Size window = director->getWinSize();
        long sum = 0;
        for (int j = 5; j < 10; ++j) {
            const engine::Color4B c = pixelAt({window.width * 19 / 20, window.height * j / 10.5f});
            sum += c.r + c.g + c.b;
        }
        return sum;
    }
};

TEST_F(TipMaskTest, EachTipsMaskCoversTheWindowWhereverTheLevelHasScrolled) {
    // The gap far enough for the player to walk more than a window to it.
    BaseLevel* level = play(bridgetest::bridgeMap(30, {bridgetest::Gap{15, 3, "3"}}, {blockAt(2, 300, 250)},
                                                  {{"slicePower", "5"}, {"joinPower", "5"}}));
    ASSERT_NE(level, nullptr);
    const float startedAt = level->getPositionX();

    // Two drag tips, each ended by the test's own notification.
    const std::string drag = R"({"type": "DragDropBlock", "stopNotification": "mask_test_next",
                                 "dragNodeTag": 1, "dropNodeTag": 2})";
    writeTips("walk", chain({drag, drag}));
    startTips(level, "walk");
    frames(3);
    expectCoversTheWindow(shownMask(level));

    // The player walks to the gap and the level scrolls under the first tip.
    for (int i = 0; i < 300 && !level->isPlayerMoving(); ++i) frame();
    for (int i = 0; i < 600 && level->isPlayerMoving(); ++i) frame();
    ASSERT_FALSE(level->isPlayerMoving());
    ASSERT_LT(level->getPositionX(), startedAt - director->getWinSize().width);
    frames(1);
    engine::Node* mask = shownMask(level);
    expectCoversTheWindow(mask);
    // Its right edge, where the level came in from, is darkened: the same
    // frame drawn without the mask is brighter there.
    readFrame();
    testsupport::saveReviewPicture("tips", "mask-scrolled", lastFrame().data(), view->getPlatformView()->getWidth(),
                                   view->getPlatformView()->getHeight(), false);
    const long masked = rightEdgeBrightness();
    mask->setVisible(false);
    frames(1);
    readFrame();
    const long bare = rightEdgeBrightness();
    EXPECT_LT(masked, bare * 8 / 10);
    mask->setVisible(true);

    // The second tip shows the mask the first one made, over the level as
    // it now stands.
    engine::__NotificationCenter::getInstance()->postNotification("mask_test_next");
    EXPECT_EQ(shownMask(level), nullptr);
    frames(3);
    expectCoversTheWindow(shownMask(level));
    readFrame();
    EXPECT_LT(rightEdgeBrightness(), bare * 8 / 10);
}

// The cut's tip lays its mask over every block; the drag's tip that
// follows must show the level's one mask under the block it carries, and no
// shown mask may keep a touch from the piece under the finger: the child
// may move another block than the one the hand shows.
TEST_F(TipMaskTest, ALaterTipShowsTheLevelsOneMaskAtItsOwnDepthAndTheMaskTakesNoTouch) {
    BaseLevel* level = bridgeLevel({blockAt(6, 500, 250), blockAt(2, 900, 250), blockAt(1, 1200, 250)});
    ASSERT_NE(level, nullptr);
    writeTips("cut-then-drag", chain({R"({"type": "SliceBlock"})",
                                      R"({"type": "DragDropBlock", "stopNotification": "mask_test_next",
                                          "dragNodeTag": 1, "dropNodeTag": 2})"}));
    startTips(level, "cut-then-drag");
    frames(3);
    ASSERT_NE(shownMask(level), nullptr);
    EXPECT_EQ(shownMask(level)->getLocalZOrder(), SliceBlockTip::kMaskZ);
    engine::__NotificationCenter::getInstance()->postNotification(SliceBlockTip::kBlockSliced);
    frames(3);
    int masks = 0;
    for (engine::Node* child : level->getChildren()) masks += child->getTag() == Tip::kMaskTag;
    EXPECT_EQ(masks, 1);
    auto* mask = dynamic_cast<LevelObject*>(shownMask(level));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getLocalZOrder(), DragDropTip::kMaskZ);
    EXPECT_FALSE(mask->isTouchEnabled());
    // A block the hand does not carry lies under the mask; a finger on it
    // picks it up and carries it.
    UserInputObject* other = nullptr;
    for (engine::Node* child : level->getChildren()) {
        auto* block = dynamic_cast<UserInputObject*>(child);
        if (block && block->getTag() == kTagUserInputObject && block->getLocalZOrder() < mask->getLocalZOrder())
            other = block;
    }
    ASSERT_NE(other, nullptr);
    const engine::Vec2 from = level->convertToWorldSpace(other->getPosition());
    const float startY = other->getPositionY();
    touch(Phase::Begin, from);
    for (int i = 1; i <= 10; ++i) {
        frame();
        touch(Phase::Move, from + engine::Vec2(0.0f, 8.0f * static_cast<float>(i)));
    }
    frame();
    EXPECT_GT(other->getPositionY(), startY + 40.0f) << "the " << other->getValue() << " stayed under the mask";
    touch(Phase::End, from + engine::Vec2(0.0f, 80.0f));
    frame();
}

} // namespace
