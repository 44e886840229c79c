// The demo's editor page, taken from the page table, built on a headless
// view from the scene files the build writes, and read back.

#include "app/DemoPages.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;
using demotest::colourDistance;

using EditorPageTest = demotest::HeadlessDemoTest;

TEST_F(EditorPageTest, TheSceneFileBuildsItsSpritesAndTheEmbeddedFile) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* root = page->getChildByName("editor-demo");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (Node* child : root->getChildren()) {
        names.push_back(child->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ball", "star", "candy", "panel", "project"}));

    struct Case {
        const char* name;
        bool flippedX, flippedY;
        uint8_t opacity;
        Color3B color;
        float rotation;
    } cases[] = {
        {"ball", false, false, 255, {255, 255, 255}, 0},
        {"star", false, false, 255, {255, 120, 120}, 30},
        {"candy", true, false, 255, {255, 255, 255}, 0},
        {"panel", false, true, 160, {120, 200, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sprite = dynamic_cast<Sprite*>(root->getChildByName(c.name));
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_GT(sprite->getContentSize().width, 0.0f);
        EXPECT_EQ(sprite->isFlippedX(), c.flippedX);
        EXPECT_EQ(sprite->isFlippedY(), c.flippedY);
        EXPECT_EQ(sprite->getOpacity(), c.opacity);
        EXPECT_EQ(sprite->getColor(), c.color);
        EXPECT_EQ(sprite->getRotationSkewX(), c.rotation);
        // Something is drawn over the page's background at its centre.
        const Vec2 centre = sprite->getParent()->convertToWorldSpace(sprite->getPosition());
        EXPECT_GT(colourDistance(pixelAt(centre), pixelAt(Vec2(2, 2))), 30);
    }

    Node* project = root->getChildByName("project");
    ASSERT_NE(project, nullptr);
    std::vector<std::string> embedded;
    for (Node* child : project->getChildren()) {
        embedded.push_back(child->getName());
        ASSERT_NE(dynamic_cast<Sprite*>(child), nullptr);
        const Vec2 centre = project->convertToWorldSpace(child->getPosition());
        EXPECT_GT(colourDistance(pixelAt(centre), pixelAt(Vec2(2, 2))), 30) << child->getName();
    }
    EXPECT_EQ(embedded, (std::vector<std::string>{"tile-1", "tile-2", "check"}));
}

} // namespace
