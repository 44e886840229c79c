// The demo's models3d page run headless: the character walking with its
// sword and changing clips, the box falling onto the floor, the agent
// walking to a click, and the physics debug lines in the frame.

#include "app/DemoPages.h"
#include "app/pages/Models3dPage.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/three-d/NavMesh.h"
#include "engine/three-d/Skeleton3D.h"
#include "engine/three-d/Sprite3D.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;

// The fixture opens the page afresh for each test, and the tests then move it on with runFrames
// and read its state through its getters. Each frame passes 1/60 second to the director, so the
// frame counts are lengths of time: 150 frames are 2.5 seconds. Two frames have already run when a
// test body starts.
class Models3dPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp returns from that function only, so without
        // this check the page would be built with no view or director.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The cast passes a null page on as null, so the one assertion below covers an unknown
        // name, a failed build and a page of another type.
        page = dynamic_cast<demo::Models3dPage*>(showPage("models3d", ENGINE_DEMO_ASSET_DIR));
        ASSERT_NE(page, nullptr);
    }

    static Vec3 worldPosition(Node* node) {
        // Elements 12 to 14 of the matrix are its translation. The sword hangs from a bone's node,
        // so its own position would not show the hand moving.
        const Mat4 world = node->getNodeToWorldTransform();
        return Vec3(world.m[12], world.m[13], world.m[14]);
    }

    demo::Models3dPage* page = nullptr;
};

TEST_F(Models3dPageTest, TheCharacterWalksWithItsSwordInHand) {
    Sprite3D* character = page->getCharacter();
    ASSERT_NE(character->getSkeleton(), nullptr);
    EXPECT_NE(dynamic_cast<AttachNode*>(page->getSword()->getParent()), nullptr);
    EXPECT_EQ(page->getClipName(), "walk");
    const Vec3 before = worldPosition(page->getSword());
    runFrames(15);
    const Vec3 after = worldPosition(page->getSword());
    EXPECT_GT(before.distance(after), 0.01f) << "the hand swings";
}

TEST_F(Models3dPageTest, AKeyCrossFadesToTheOtherClip) {
    Sprite3D* character = page->getCharacter();
    page->switchClip();
    EXPECT_EQ(page->getClipName(), "wave");
    // The count takes in every action on the character, so both clips must overlap now and the old
    // one must be gone within 30 frames, half a second.
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(character), 2) << "both while fading";
    runFrames(30);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(character), 1) << "the old one dropped";
    page->switchClip();
    EXPECT_EQ(page->getClipName(), "walk");
}

TEST_F(Models3dPageTest, TheBoxFallsOntoTheFloor) {
    const float start = page->getFallingBox()->getPosition3D().y;
    runFrames(150);
    EXPECT_LT(page->getFallingBox()->getPosition3D().y, start - 1.0f);
    // A resting height from 0.35 to 0.45 passes, which fails a box that sinks into the floor as
    // well as one still falling.
    EXPECT_NEAR(page->getFallingBox()->getPosition3D().y, 0.4f, 0.05f) << "resting on the floor";
}

TEST_F(Models3dPageTest, TheAgentWalksToAClickOnTheFloor) {
    // Projecting a known floor point gives the click that hits it, wherever the camera stands.
    const Vec2 onFloor = page->getCamera()->projectGL(Vec3(2.0f, 0.0f, 2.0f));
    ASSERT_TRUE(page->clickAt(onFloor));
    // This refused click comes after the good one, so the walk below also shows that a miss leaves
    // the agent's target alone.
    EXPECT_FALSE(page->clickAt(Vec2(onFloor.x, director->getWinSize().height - 2.0f))) << "the sky";
    runFrames(240);
    const Vec3 at = page->getAgent()->getOwner()->getPosition3D();
    EXPECT_NEAR(at.x, 2.0f, 0.4f);
    EXPECT_NEAR(at.z, 2.0f, 0.4f);
}

TEST_F(Models3dPageTest, TheFloorsDebugOutlineIsDrawn) {
    runFrames(2);
    // Bullet draws the static floor's outline in pure green, a colour
    // nothing else on the page has.
    int green = 0;
    const std::vector<uint8_t>& pixels = frame();
    for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
        green += (pixels[at + 1] > 200 && pixels[at] < 60 && pixels[at + 2] < 60) ? 1 : 0;
    }
    EXPECT_GT(green, 500) << "the outline runs round the whole floor";
}

} // namespace
