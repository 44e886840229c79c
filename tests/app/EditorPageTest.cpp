// The demo's editor page, taken from the page table, built on a headless
// view from the scene files the build writes (the page converted from its
// project file), and read back.

#include "app/DemoPages.h"

#include "engine/editor-support/editor/ComAudio.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TabControl.h"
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
    EXPECT_EQ(names, (std::vector<std::string>{"ball", "star", "candy", "panel", "project", "button-narrow",
                                               "button-localised", "button-wide", "check-off", "check-on",
                                               "image", "tabs", "fire", "click-sound"}));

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

Vec2 centreOf(Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

TEST_F(EditorPageTest, TheProjectFileBuildsItsWidgetsParticlesAndSound) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* root = page->getChildByName("editor-demo");
    ASSERT_NE(root, nullptr);
    const Color4B background = pixelAt(Vec2(2, 2));
    // Something is drawn over the page's background at the node's centre.
    auto expectDrawn = [&](Node* node) {
        EXPECT_GT(colourDistance(pixelAt(centreOf(node)), background), 30) << node->getName();
    };

    // Nine-sliced buttons at their widths; the localised title comes from
    // the table the page loads.
    struct ButtonCase {
        const char* name;
        float width;
        const char* title;
    } buttons[] = {{"button-narrow", 90, "Play"},
                   {"button-localised", 130, "Hello!"},
                   {"button-wide", 170, "Play a sound"}};
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        auto* button = dynamic_cast<ui::Button*>(root->getChildByName(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isScale9Enabled());
        EXPECT_EQ(button->getContentSize(), Size(c.width, 34));
        EXPECT_EQ(button->getTitleText(), c.title);
        expectDrawn(button);
    }

    auto* off = dynamic_cast<ui::CheckBox*>(root->getChildByName("check-off"));
    auto* on = dynamic_cast<ui::CheckBox*>(root->getChildByName("check-on"));
    ASSERT_TRUE(off && on);
    EXPECT_FALSE(off->isSelected());
    EXPECT_TRUE(on->isSelected());
    auto* image = dynamic_cast<ui::ImageView*>(root->getChildByName("image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(96, 40));
    for (Node* node : {static_cast<Node*>(off), static_cast<Node*>(on), static_cast<Node*>(image)}) {
        expectDrawn(node);
    }

    // Two tabs whose panels hold the tabs' widgets.
    auto* tabs = dynamic_cast<ui::TabControl*>(root->getChildByName("tabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getTabCount(), 2u);
    EXPECT_NE(tabs->getTabContainer(0)->getChildByName("tab-one-image"), nullptr);
    EXPECT_NE(tabs->getTabContainer(0)->getChildByName("tab-one-check"), nullptr);
    EXPECT_NE(tabs->getTabContainer(1)->getChildByName("tab-two-button"), nullptr);

    auto* fire = dynamic_cast<ParticleSystemQuad*>(root->getChildByName("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getPositionType(), ParticleSystem::PositionType::GROUPED);

    // Clicking the wide button plays the sound through the scene's audio
    // component (silent on the null output).
    Node* sound = root->getChildByName("click-sound");
    ASSERT_NE(sound, nullptr);
    auto* audio = dynamic_cast<editor::ComAudio*>(sound->getComponent(editor::kPlayableExtensionName));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getFile(), "audio/demo-pop.wav");
    EXPECT_EQ(audio->getSoundId(), 0u);
    // Scene points are view pixels here (see pixelAt); touches count rows
    // from the top.
    const Vec2 centre = centreOf(root->getChildByName("button-wide"));
    intptr_t id = 0;
    float x = centre.x;
    float y = float(view->getPlatformView()->getHeight()) - centre.y;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_NE(audio->getSoundId(), 0u);
}

} // namespace
