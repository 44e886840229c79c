#include "game/shell/ZorvantaUtil.h"
#include "game/levels/characters/Characters.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "tests/game/tips/TipsTestSupport.h"
#include "tests/support/ReviewSheet.h"

#include <string>

namespace {

using bridgetest::blockAt;
using tipstest::TipsTest;

// The slice tip drawn whole on each device and read back from the
// off-screen context: the darkening over the level, the block above it, the
// hand on the block and the cutting line through it.
class TipPicturesTest : public TipsTest, public testing::WithParamInterface<const char*> {
protected:
    TipPicturesTest() { drawEveryFrame = true; }

    const char* profile() const override { return GetParam(); }
    static int brightness(const engine::Color4B& c) { return c.r + c.g + c.b; }
    // The summed brightness of a grid of points over the left third of the
    // window, away from the block.
    long leftBrightness() {
        const engine::Size window = director->getWinSize();
        long sum = 0;
        for (int i = 1; i < 8; ++i) {
            for (int j = 1; j < 8; ++j)
                sum += brightness(pixelAt({window.width * i / 24, window.height * j / 8}));
        }
        return sum;
    }
};

TEST_P(TipPicturesTest, TheSliceTipDarkensAllButTheBlockAndLaysTheHandAndLineOnIt) {
    BaseLevel* level = bridgeLevel({blockAt(5, 500, 250)}, {{"slicePower", "2"}});
    ASSERT_NE(level, nullptr);
    Block* block = blockOf(level, 5);
    ASSERT_NE(block, nullptr);
    const auto holdBlock = holdReference(block);
    const engine::Size window = director->getWinSize();
    // A point of the block left of the cut and the hand.
    const engine::Vec2 onBlock = block->convertToWorldSpace(
        engine::Vec2(block->getContentSize().width * 0.1f, block->getContentSize().height * 0.5f));
    frame();
    readFrame();
    const long before = leftBrightness();

    writeTips("slice", chain({R"({"type": "SliceBlock"})"}));
    startTips(level, "slice");
    frames(20);
    readFrame();
    testsupport::saveReviewPicture("tips", std::string("slice-tip-") + GetParam(), lastFrame().data(),
                                   view->getPlatformView()->getWidth(), view->getPlatformView()->getHeight(),
                                   false);
    // The mask darkens the rest of the screen; the block, raised above it,
    // keeps its log picture's colours.
    EXPECT_LT(leftBrightness(), before * 8 / 10);
    const engine::Color4B log = pixelAt(onBlock);
    EXPECT_NEAR(log.r, 200, 12);
    EXPECT_NEAR(log.g, 120, 12);
    EXPECT_NEAR(log.b, 40, 12);
    // The hand lies on the block's point, sideways; the line's head runs
    // down through the block's middle.
    engine::Node* hand = block->getChildByTag(SliceBlockTip::kGestureTag);
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->isVisible());
    const engine::Vec2 point = block->convertToNodeSpace(block->getPosition() + block->getParentPosition());
    EXPECT_NEAR(hand->getPositionX(), point.x, 0.5f);
    EXPECT_NEAR(hand->getPositionY(), point.y, 0.5f);
    EXPECT_EQ(hand->getRotation(), 90.0f);
    engine::Node* line = block->getChildByTag(SliceBlockTip::kStreakTag);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->getPositionX(), point.x, 0.5f);
    EXPECT_LE(line->getPositionY(), point.y + window.width / 6 + 0.5f);
    EXPECT_GE(line->getPositionY(), point.y + window.width / 6 - 49 * window.width / 150 - 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Devices, TipPicturesTest, testing::Values("phone", "phone-hd", "pad", "pad-hd"));

} // namespace
