// The editor page's 3-D scene run headless: loaded from our editor document
// with its sky box, its own camera, a lit character playing its clip and a
// scripted fire, all seen by that camera only.

#include "app/DemoPages.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraBackgroundBrush.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Sprite3D.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class EditorPage3DTest : public demotest::HeadlessDemoTest {};

TEST_F(EditorPage3DTest, TheThreeDSceneLoadsWithSkyCameraCharacterAndFire) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* world = page->getChildByName("editor-3d");
    ASSERT_NE(world, nullptr);

    auto* camera = dynamic_cast<Camera*>(world->getChildByName("camera-3d"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getCameraFlag(), 2);
    EXPECT_EQ(camera->getDepth(), -2) << "drawn before the page's default camera";
    ASSERT_NE(camera->getBackgroundBrush(), nullptr);
    EXPECT_EQ(camera->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::SKYBOX)
        << "the scene's sky box";

    auto* character = dynamic_cast<Sprite3D*>(world->getChildByName("character"));
    ASSERT_NE(character, nullptr);
    EXPECT_GT(character->getMeshCount(), 0);
    EXPECT_EQ(character->getCameraMask(), 2);
    EXPECT_EQ(character->getLightMask(), 1u);
    EXPECT_EQ(character->getActionManager()->getNumberOfRunningActionsInTarget(character), 1)
        << "its clip plays";

    Node* sun = world->getChildByName("sun");
    ASSERT_NE(sun, nullptr);
    ASSERT_EQ(sun->getChildrenCount(), 1);
    auto* light = dynamic_cast<DirectionLight*>(sun->getChildren().at(0));
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->isEnabled());
    EXPECT_EQ(static_cast<int>(light->getLightFlag()), 1);

    auto* fire = dynamic_cast<PSParticleSystem3D*>(world->getChildByName("fire"));
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->getChildrenCount(), 1);
    auto* flame = dynamic_cast<PSParticleSystem3D*>(fire->getChildren().at(0));
    ASSERT_NE(flame, nullptr);
    runFrames(40);
    EXPECT_GT(flame->getAliveParticleCount(), 5) << "started from its script";

    // The sky fills the page behind the 2-D file: its dusk colours show in a
    // corner the file leaves empty.
    const Color4B corner = pixelAt(Vec2(4, 4));
    EXPECT_GT(corner.b, 40);
    EXPECT_GT(corner.r + corner.g + corner.b, 90);
}

TEST_F(EditorPage3DTest, TheSkyIsDrawnAgainWhenTheDirectorStartsOverWithANewView) {
    // What one director's reading of the scene keeps for later cameras must
    // not reach into the next director's context.
    for (int round = 0; round < 2; ++round) {
        if (round > 0) {
            TearDown();
            SetUp();
        }
        ASSERT_NE(showPage("editor", ENGINE_DEMO_ASSET_DIR), nullptr) << "round " << round;
        runFrames(2);
        const Color4B corner = pixelAt(Vec2(4, 4));
        EXPECT_GT(corner.b, 40) << "round " << round;
        EXPECT_GT(corner.r + corner.g + corner.b, 90) << "round " << round;
    }
}

} // namespace
