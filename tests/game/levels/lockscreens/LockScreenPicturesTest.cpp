#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/levels/PuzzleTestSupport.h"
#include "tests/support/ParamNames.h"
#include "tests/support/ReviewSheet.h"
#include "tools/tilemap/SandboxMaps.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The two lock screens drawn whole at their answer stage and read back: the
// popup background, the answer field, the pad's keys and the count-down
// where their layout puts them.
class LockScreenPicturesTest : public puzzletest::PuzzleTest {
protected:
    LockScreenPicturesTest() { drawEveryFrame = true; }

    void SetUp() override {
        PuzzleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        writeSheet("popup", {"popup_background.png"}, 16, 16, kBackground);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("popup.plist");
    }

    static constexpr engine::Color4B kBackground{0, 110, 60, 255};
    static constexpr engine::Color4B kField{255, 255, 255, 255}; // the kit's field picture
    static constexpr engine::Color4B kKey{40, 40, 200, 255};     // the kit's key pictures

    static bool same(const engine::Color4B& a, const engine::Color4B& b, int tolerance = 8) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    // Reads the frame, saves it to the review sheet and checks the answer
    // stage's pieces where the layout put them: the field in the column
    // left of the pad, the pad's keys where it is designed to stand, the
    // count-down under the field.
    void expectAnswerStage(const std::string& name) {
        frame();
        readFrame();
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        testsupport::saveReviewPicture("lock-screens", name, lastFrame().data(), width, height, false);

        const engine::Size window = director->getWinSize();
        const float key = window.height / 8;
        engine::Node* fieldNode = lockLabel(BaseLockScreen::kAnswerFieldTag);
        ASSERT_NE(fieldNode, nullptr);
        const engine::Vec2 field = fieldNode->getPosition();
        const engine::Size fieldSize = fieldNode->getContentSize();
        const engine::Vec2 pad(2 * window.width / 3, window.height / 5);
        struct Spot {
            const char* what;
            engine::Vec2 at;
            engine::Color4B colour;
        };
        const Spot spots[] = {
            {"background, right edge", {window.width - 6, window.height / 2}, kBackground},
            {"answer field", field + engine::Vec2(0, fieldSize.height / 4), kField},
            {"answer field's left part", field - engine::Vec2(fieldSize.width / 2 - 6, 0), kField},
            {"key 1", pad + engine::Vec2(0, 3 * key), kKey},
            {"key 5", pad + engine::Vec2(key, 2 * key), kKey},
            {"key 9", pad + engine::Vec2(2 * key, key), kKey},
            {"key 0", pad + engine::Vec2(key, 0), kKey},
            {"delete key", pad + engine::Vec2(2 * key, 0), kKey},
            {"beside key 0, where no key is", pad + engine::Vec2(0, 0), kBackground},
        };
        for (const Spot& spot : spots) {
            const engine::Color4B seen = pixelAt(spot.at);
            EXPECT_TRUE(same(seen, spot.colour))
                << spot.what << " at (" << spot.at.x << ", " << spot.at.y << "): " << int(seen.r) << ","
                << int(seen.g) << "," << int(seen.b);
        }
        // The count-down's light digits, under the field.
        auto* countDown = lockLabel(BaseLockScreen::kCountDownTag);
        ASSERT_NE(countDown, nullptr);
        const engine::Vec2 timer = countDown->getPosition();
        EXPECT_LT(countDown->getBoundingBox().getMaxY(), fieldNode->getBoundingBox().getMinY());
        const float th = countDown->getBoundingBox().size.height / 2;
        int light = 0;
        for (float dx = -th; dx <= th; dx += 1.0f) {
            for (float dy = -th / 2; dy <= th / 2; dy += 1.0f) {
                const engine::Color4B seen = pixelAt(timer + engine::Vec2(dx, dy));
                light += seen.r > 150 && seen.g > 150 && seen.b > 150;
            }
        }
        EXPECT_GT(light, 3) << "no count-down drawn at (" << timer.x << ", " << timer.y << ")";
    }

    // A board of the sandbox's map, as the level hands it to its lock.
    void sandboxBoard(const leveltest::Map& map, const char* type) {
        writeLevelMap("lock.tmx", map);
        if (!student) seed({{1, type, "lock.tmx"}});
        if (board) board->release();
        board = GameBoard::create(record(1));
        board->retain();
    }

    engine::Node* lockLabel(int tag) { return shown ? shown->getChildByTag(tag) : nullptr; }

    BaseLockScreen* shown = nullptr;
};

TEST_F(LockScreenPicturesTest, TheBridgingLockSceneAtItsAnswerStage) {
    sandboxBoard(tilemapwriter::friendlySandbox(), "BRIDGE");
    BridgingLockScene* lock = show(BridgingLockScene::create(board));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(lock->getConnector(), nullptr);
    shown = lock;
    slide(lock->getConnector(), 2.5f); // 10 + 5
    seconds(3.0f);
    ASSERT_NE(lock->getChildByTag(BaseLockScreen::kCountDownTag), nullptr);
    expectAnswerStage("bridging-lock-scene");
    lock->removeFromParent();
}

TEST_F(LockScreenPicturesTest, TheBeamBalanceLockScreenAtItsAnswerStage) {
    // The balancing sandbox's beam with the 3 already hanging on the right.
    leveltest::Map map = tilemapwriter::balancingSandbox();
    for (leveltest::ObjectGroup& group : map.groups) {
        if (group.name != "connectors") continue;
        for (auto& property : group.objects.front().properties) {
            if (property.first == "right_weight") property.second = "2,3";
        }
    }
    sandboxBoard(map, "BALANCING");
    BeamBalanceLockScreen* lock = show(BeamBalanceLockScreen::create(board));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(lock->getConnector(), nullptr);
    shown = lock;
    // Balanced from the start: locked at the first check, glided up, asked.
    seconds(8.0f);
    ASSERT_NE(lock->getChildByTag(BaseLockScreen::kCountDownTag), nullptr);
    expectAnswerStage("beam-balance-lock-screen");
    lock->removeFromParent();
}

// A map of twelve rows gives tiles so tall that four of them below the
// answer field lie off the screen: on every device profile the count-down
// still shows, inside the visible area, clear of the field and the pad.
class LockScreenCountDownTest : public LockScreenPicturesTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* profile() const override { return GetParam(); }
};

TEST_P(LockScreenCountDownTest, OnATwelveRowMapTheCountDownStaysInSight) {
    sandboxBoard(tilemapwriter::friendlySandbox(12), "BRIDGE");
    BridgingLockScene* lock = show(BridgingLockScene::create(board));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(lock->getConnector(), nullptr);
    shown = lock;
    slide(lock->getConnector(), 2.5f);
    seconds(3.0f);
    engine::Node* countDown = lockLabel(BaseLockScreen::kCountDownTag);
    ASSERT_NE(countDown, nullptr);
    frame();
    readFrame();
    const int width = view->getPlatformView()->getWidth();
    const int height = view->getPlatformView()->getHeight();
    testsupport::saveReviewPicture("lock-screens", std::string("count-down-twelve-rows-") + GetParam(),
                                   lastFrame().data(), width, height, false);

    const engine::Rect visible = engine::services().visibleRect();
    const engine::Rect box = countDown->getBoundingBox();
    EXPECT_GE(box.getMinX(), visible.getMinX());
    EXPECT_GE(box.getMinY(), visible.getMinY());
    EXPECT_LE(box.getMaxX(), visible.getMaxX());
    EXPECT_LE(box.getMaxY(), visible.getMaxY());
    engine::Node* field = lockLabel(BaseLockScreen::kAnswerFieldTag);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(box.intersectsRect(field->getBoundingBox()));
    engine::Node* pad = lockLabel(NumPad::kTag);
    ASSERT_NE(pad, nullptr);
    for (engine::Node* key : pad->getChildren()) {
        const engine::Rect keyBox = engine::RectApplyAffineTransform(key->getBoundingBox(), pad->getNodeToParentAffineTransform());
        EXPECT_FALSE(box.intersectsRect(keyBox)) << "a key at (" << keyBox.getMidX() << ", " << keyBox.getMidY() << ")";
    }
    // Its light digits are drawn where it stands.
    int light = 0;
    const engine::Vec2 at = countDown->getPosition();
    for (float dx = -box.size.width / 2; dx <= box.size.width / 2; dx += 1.0f) {
        for (float dy = -box.size.height / 4; dy <= box.size.height / 4; dy += 1.0f) {
            const engine::Color4B seen = pixelAt(at + engine::Vec2(dx, dy));
            light += seen.r > 150 && seen.g > 150 && seen.b > 150;
        }
    }
    EXPECT_GT(light, 3) << "no count-down drawn at (" << at.x << ", " << at.y << ")";
    lock->removeFromParent();
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, LockScreenCountDownTest,
                         ::testing::Values("phone", "phone-hd", "pad", "pad-hd"),
                         testsupport::underscoredParamName);

} // namespace
