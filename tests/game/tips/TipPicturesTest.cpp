#include "engine/renderer/EngineServices.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/runtime/Attachments.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/Connectors.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "tests/game/tips/TipsTestSupport.h"
#include "tests/support/ReviewSheet.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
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
    // Clear of the left third once the view has moved on to show the gap,
    // which runs past this window's right edge; the level's banner gone.
    BaseLevel* level = bridgeLevel({blockAt(5, 700, 250)}, {{"slicePower", "2"}});
    ASSERT_NE(level, nullptr);
    frames(90);
    ASSERT_TRUE(level->isViewSettled());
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

// The drag tip with the game's own hand (the bundle's gesture skeleton in
// place of the fixtures' one-pixel figure): the drawn fingertip presses on
// the block to drag, then lets go over the gap it goes into.
class TipHandTest : public TipPicturesTest {
protected:
    void SetUp() override {
        TipPicturesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* file : {"gesture.json", "gesture.atlas", "gesture.png"}) {
            std::ifstream in(std::string(GAME_BUNDLE_DIR) + "/gesture/" + file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            std::ostringstream bytes;
            bytes << in.rdbuf();
            writeResource(std::string("gesture/") + file, bytes.str());
        }
    }

    // The shown gesture in the level, or null.
    static Gesture* shownGesture(engine::Node* level) {
        for (engine::Node* child : level->getChildren()) {
            if (!dynamic_cast<CharacterLayer*>(child) || !child->isVisible()) continue;
            for (engine::Node* inner : child->getChildren()) {
                if (auto* character = dynamic_cast<Gesture*>(inner->getUserObject())) return character;
            }
        }
        return nullptr;
    }

    // The fingertip as drawn (hand.svg: at (31, 6) of its 96 by 128), from
    // the hand's region as it now stands, in the level's space.
    static engine::Vec2 fingertip(Gesture* gesture, engine::Node* level) {
        skeleton::SkeletonAnimation* node = gesture->getSkeletonAnimation();
        const skSkeleton* skeleton = node->getSkeleton();
        const int index = skSkeletonData_findSlotIndex(skeleton->data, "hand");
        const skSlot* slot = index < 0 ? nullptr : skeleton->slots[static_cast<size_t>(index)];
        if (!slot || !slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) return {-1e6f, -1e6f};
        float vertices[8];
        skRegionAttachment_computeWorldVertices(static_cast<const skRegionAttachment*>(slot->attachment), slot->bone,
                                                vertices, 0, 2);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int i = 0; i < 4; ++i) {
            const engine::Vec2 p =
                level->convertToNodeSpace(node->convertToWorldSpace(engine::Vec2(vertices[2 * i], vertices[2 * i + 1])));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        return {minX + (maxX - minX) * 31 / 96, maxY - (maxY - minY) * 6 / 128};
    }
};

TEST_P(TipHandTest, TheDragTipsFingertipPressesOnTheBlockThenLetsGoOverTheGap) {
    BaseLevel* level = bridgeLevel({blockAt(2, 300, 250)});
    ASSERT_NE(level, nullptr);
    frames(70);
    // As the first level's first tip: block (tag 1) into the gap (tag 2).
    writeTips("hand", chain({R"({"type": "DragDropBlock", "stopNotification": "hand_test_next",
                                 "dragNodeTag": 1, "dropNodeTag": 2, "repeatAfter": 1})"}));
    startTips(level, "hand");
    Gesture* gesture = nullptr;
    for (int i = 0; i < 200 && !gesture; ++i) {
        frame();
        gesture = shownGesture(level);
    }
    ASSERT_NE(gesture, nullptr);
    engine::Node* dragged = nullptr;
    Connector* target = nullptr;
    for (engine::Node* child : level->getChildren()) {
        if (child->getLocalZOrder() == DragDropTip::kDraggedZ) dragged = child;
        if (child->getLocalZOrder() == DragDropTip::kTargetZ) target = dynamic_cast<Connector*>(child);
    }
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(target, nullptr);
    const float h = gesture->getScaledHeight();
    ASSERT_GT(h, 0.0f);

    // Come up onto the block (0.3 s), pressing it before the carry (0.5 s):
    // on the log's picture, where a child's finger takes it, not on the
    // ground beside it.
    frames(27);
    engine::Vec2 tip = fingertip(gesture, level);
    EXPECT_TRUE(dragged->getBoundingBox().containsPoint(tip))
        << tip.x << "," << tip.y << " off the block's picture, " << dragged->getBoundingBox().origin.x << ","
        << dragged->getBoundingBox().origin.y;
    // Drawn there: the finger's end changes the frame's pixel just under
    // its tip, against the same frame without the hand.
    readFrame();
    testsupport::saveReviewPicture("tips", std::string("drag-hand-") + GetParam(), lastFrame().data(),
                                   view->getPlatformView()->getWidth(), view->getPlatformView()->getHeight(), false);
    const engine::Vec2 underTip = level->convertToWorldSpace(tip - engine::Vec2(0, h / 8));
    const engine::Color4B withHand = pixelAt(underTip);
    gesture->getNode()->setVisible(false);
    frame();
    readFrame();
    const engine::Color4B without = pixelAt(underTip);
    gesture->getNode()->setVisible(true);
    EXPECT_GT(std::abs(withHand.r - without.r) + std::abs(withHand.g - without.g) + std::abs(withHand.b - without.b),
              60);

    // Carried to the gap in a second, it lets go between the gap's posts,
    // at the height the gap takes the block.
    frames(63);
    tip = fingertip(gesture, level);
    EXPECT_GE(tip.x, target->getLeftPost().x);
    EXPECT_LE(tip.x, target->getRightPost().x);
    EXPECT_NEAR(tip.y, target->getSnapPosition(dynamic_cast<LevelObject*>(dragged)).y, h / 8);
}

// A child who drags as the triangle hint's hand does, from where its
// fingertip comes down to where it lifts, leaves the triangle at the split
// the hint shows, 10 on the left, whichever way it goes (the triangle
// follows a finger by whole units between them: pressed behind its middle,
// a slide to the left stopped a unit short, at 11).
TEST_P(TipHandTest, ADragAsTheTriangleHintsHandGoesEndsWithTenOnTheLeft) {
    for (const int left : {8, 12}) {
        SCOPED_TRACE("from " + std::to_string(left));
        BaseLevel* level = bridgeLevel();
        ASSERT_NE(level, nullptr);
        frames(70);
        // 16 units of a tile each, the split 10 in the window's middle while
        // the player waits at the fixture's gap: the splits 8 to 12 in sight.
        const float unit = level->getGameBoard()->getLevelConfiguration()->getTileSize().width /
                           engine::services().contentScale;
        const float post = level->convertToNodeSpace(engine::Vec2(director->getWinSize().width / 2 - 10 * unit, 0)).x;
        MovingTriangleConnector* gap =
            MovingTriangleConnector::create(level->getGameBoard(), {post, 150}, {post + 16 * unit, 150}, left, 16);
        ASSERT_NE(gap, nullptr);
        level->addChild(gap, 2);
        frames(2);
        writeTips("triangle", chain({R"({"type": "DragTriangle", "repeatAfter": 1})"}));
        startTips(level, "triangle");
        // The hand's press and lift, as a child sees them.
        bool down = false;
        bool done = false;
        engine::Vec2 from;
        engine::Vec2 to;
        for (int i = 0; i < 60 * 4 && !done; ++i) {
            frame();
            engine::Vec2 at;
            bool pressing = false;
            const bool shown = !Tip::running().empty() && Tip::running().front()->fingertip(&at, &pressing);
            if (shown && pressing && !down) from = at;
            if (shown && pressing) to = at;
            done = down && shown && !pressing;
            down = shown && pressing;
        }
        ASSERT_TRUE(done) << "no slide shown in 4 s";
        ASSERT_GT(from.distance(to), 1.0f);
        touch(Phase::Begin, from);
        for (int i = 1; i <= 20; ++i) {
            frame();
            touch(Phase::Move, from + (to - from) * (static_cast<float>(i) / 20.0f));
        }
        touch(Phase::End, to);
        frame();
        EXPECT_EQ(gap->getLeftValue(), 10);
        leave();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, TipHandTest, testing::Values("phone", "pad"));

} // namespace
