// The demo's armature page on a headless view: Pip walking and reporting its
// events, the keys, the lantern with its nested armature and flame, and the
// editor file's armature node, tile map and error node.

#include "app/DemoPages.h"
#include "app/pages/ArmaturePage.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/Bone.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;
using demotest::colourDistance;
using editor::Armature;

using ArmaturePageTest = demotest::HeadlessDemoTest;

// Checks Pip in three stages that share one running page: the starting movement, the texts and
// pixels after sixty frames, then a run of keys. Each stage relies on the state the one before it
// left behind.
TEST_F(ArmaturePageTest, PipWalksReportsItsEventsAndFollowsTheKeys) {
    Scene* page = showPage("armature", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    auto* pip = dynamic_cast<Armature*>(page->getChildByName("pip"));
    ASSERT_NE(pip, nullptr);
    EXPECT_EQ(pip->getBoneDic().size(), 20u);
    EXPECT_EQ(pip->getAnimation()->getCurrentMovementID(), "walk");

    // Gives the walk enough frames to raise its movement and frame events, whose texts are read
    // next.
    runFrames(60);
    auto* movementText = dynamic_cast<Label*>(page->getChildByName("movement-event"));
    auto* frameText = dynamic_cast<Label*>(page->getChildByName("frame-event"));
    ASSERT_NE(movementText, nullptr);
    ASSERT_NE(frameText, nullptr);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix rather than for the words anywhere in the text.
    EXPECT_EQ(movementText->getString().rfind("movement: ", 0), 0u) << movementText->getString();
    EXPECT_NE(movementText->getString().find("walk"), std::string::npos) << movementText->getString();
    EXPECT_NE(frameText->getString().find("step_"), std::string::npos) << frameText->getString();
    // Pip stands out from the page's background somewhere above its origin.
    int drawn = 0;
    // Samples 30 points up Pip's vertical axis, y = 0, 4, ... 116, and compares each with the
    // page's corner pixel. At least six must differ by more than 30, so gaps in the figure do not
    // matter.
    for (float y = 0.0f; y < 120.0f; y += 4.0f) {
        if (colourDistance(pixelAt(pip->convertToWorldSpace(Vec2(0, y))), pixelAt(Vec2(2, 2))) > 30) {
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 5);

    struct Key {
        char key;
        const char* movement;
        float speed;
    };
    // The rows build on one another, so their order counts: '+' lifts the speed from 1.0 to 1.5
    // while the wave goes on, and '-' brings it back to 1.0. The 'x' row expects the idle movement
    // chosen by 'i' to stay.
    const Key keys[] = {{'w', "wave", 1.0f}, {'+', "wave", 1.5f}, {'-', "wave", 1.0f}, {'i', "idle", 1.0f},
                        {'x', "idle", 1.0f}, {'a', "walk", 1.0f}};
    for (const Key& k : keys) {
        demo::armaturePageKey(pip, k.key);
        EXPECT_EQ(pip->getAnimation()->getCurrentMovementID(), k.movement) << k.key;
        EXPECT_FLOAT_EQ(pip->getAnimation()->getSpeedScale(), k.speed) << k.key;
        runFrames(1);
    }
}

TEST_F(ArmaturePageTest, LanternAndEditorFileShowTheirDisplaysAndMaps) {
    Scene* page = showPage("armature", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    auto* lantern = dynamic_cast<Armature*>(page->getChildByName("lantern"));
    ASSERT_NE(lantern, nullptr);
    Armature* rider = lantern->getBone("rider")->getChildArmature();
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->getName(), "Pip");
    EXPECT_EQ(rider->getAnimation()->getCurrentMovementID(), "idle");
    EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(lantern->getBone("flame")->getDisplayRenderNode()), nullptr);

    Node* file = page->getChildByName("editor-file");
    ASSERT_NE(file, nullptr);
    auto* pipNode = dynamic_cast<Armature*>(file->getChildByName("pip-node"));
    ASSERT_NE(pipNode, nullptr);
    EXPECT_EQ(pipNode->getAnimation()->getCurrentMovementID(), "wave");
    EXPECT_NE(dynamic_cast<TMXTiledMap*>(file->getChildByName("map")), nullptr);
    Node* bad = file->getChildByName("bad-map");
    ASSERT_NE(bad, nullptr);
    EXPECT_FLOAT_EQ(bad->getScaleX(), 1.0f);
    // The error node holds a single child, the label with the message, so no part of a map may be
    // left beside it.
    ASSERT_EQ(bad->getChildrenCount(), 1);
    auto* message = dynamic_cast<Label*>(bad->getChildren().at(0));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString(), "Some error of gid are in TMX Layer 'stones'");
    // Nothing is asserted after this: the page only has to keep running with the nested armature,
    // the flame and the error node in place.
    runFrames(10);
}

} // namespace
