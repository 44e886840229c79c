// The demo's editor page, taken from the page table, built on a headless
// view from the scene files the build writes (the page converted from its
// project file), and read back.

#include "app/DemoPages.h"

#include "engine/editor/ComAudio.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/events/IMEDispatcher.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/UITextField.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace engine;
using demotest::colourDistance;

using EditorPageTest = demotest::HeadlessDemoTest;

// The child names are compared as one list, so a missing, extra or reordered node fails as well as
// a renamed one. The property checks then reach each sprite by name, and the embedded file's
// children are tested in the same two ways: by name list and by what is drawn at their centres.
TEST_F(EditorPageTest, TheSceneFileBuildsItsSpritesAndTheEmbeddedFile) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* root = page->getChildByName("editor-demo");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (Node* child : root->getChildren()) {
        names.push_back(child->getName());
    }
    // Adding a node to the scene file, or moving one, means changing this list too, because vector
    // equality compares order and length.
    EXPECT_EQ(names, (std::vector<std::string>{"ball", "star", "candy", "panel", "project", "button-narrow",
                                               "button-localised", "button-wide", "check-off", "check-on",
                                               "image", "tabs", "fire", "click-sound", "action-stage"}));

    // The ball row holds plain defaults. The other rows each carry at least one changed setting,
    // so a loader that dropped a property would fail there: the star its tint and 30 degree turn,
    // the candy its x flip, the panel its y flip, opacity 160 and tint.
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
        // The assertions on pointers end the test at once, because the lines below dereference
        // them; the plain expectations let the remaining properties be reported too.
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
        // The position is in the parent's space, hence the parent's conversion above. The pixel
        // near the corner at (2, 2) stands for the bare background, and a distance over 30 counts
        // as something drawn.
        EXPECT_GT(colourDistance(pixelAt(centre), pixelAt(Vec2(2, 2))), 30);
    }

    // The embedded file hangs below one node of this scene, so its sprites are converted through
    // that node and not through the root.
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

// The middle of the node's own box taken to scene points by the node's own transform, so its
// anchor point does not matter. A button of 90 by 34 gives the local point (45, 17), wherever its
// position lies.
Vec2 centreOf(Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// Checks the built widgets first and sends a touch last, since the click is what changes the sound
// id that is read as 0 beforehand.
TEST_F(EditorPageTest, TheProjectFileBuildsItsWidgetsParticlesAndSound) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* root = page->getChildByName("editor-demo");
    ASSERT_NE(root, nullptr);
    // Read once and shared by all the checks below, which holds because this test runs no frames
    // in between.
    const Color4B background = pixelAt(Vec2(2, 2));
    // Something is drawn over the page's background at the node's centre.
    auto expectDrawn = [&](Node* node) {
        EXPECT_GT(colourDistance(pixelAt(centreOf(node)), background), 30) << node->getName();
    };

    // Nine-sliced buttons at their widths; the localised title comes from
    // the table the page loads.
    struct ButtonCase {
        // The three buttons share the height 34 and differ in width and title, so the nine-slice
        // has to stretch to 90, 130 and 170 without changing the height.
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
    // Both casts are asserted together because both pointers are used straight afterwards.
    ASSERT_TRUE(off && on);
    EXPECT_FALSE(off->isSelected());
    EXPECT_TRUE(on->isSelected());
    auto* image = dynamic_cast<ui::ImageView*>(root->getChildByName("image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(96, 40));
    // The casts give the braced list one element type; three different widget pointer types would
    // not deduce.
    for (Node* node : {static_cast<Node*>(off), static_cast<Node*>(on), static_cast<Node*>(image)}) {
        expectDrawn(node);
    }

    // Two tabs whose panels hold the tabs' widgets.
    auto* tabs = dynamic_cast<ui::TabControl*>(root->getChildByName("tabs"));
    ASSERT_NE(tabs, nullptr);
    // Asserted before the containers are fetched, so that indexes 0 and 1 are known to exist.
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
    // The component is looked up under the shared extension name, not a name from the scene, and
    // the cast then confirms that it is the audio kind.
    auto* audio = dynamic_cast<editor::ComAudio*>(sound->getComponent(editor::kPlayableExtensionName));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getFile(), "audio/demo-pop.wav");
    // Zero is the starting value the last check relies on: a non-zero id after the touch must then
    // come from the click.
    EXPECT_EQ(audio->getSoundId(), 0u);
    // Scene points are view pixels here (see pixelAt); touches count rows
    // from the top.
    const Vec2 centre = centreOf(root->getChildByName("button-wide"));
    // Each variable serves as an array of one for the touch count of 1. The id has to stay the
    // same in both calls for them to be one touch.
    intptr_t id = 0;
    float x = centre.x;
    // Turns a height counted from the bottom into a row counted from the top: in a view 320 high,
    // a centre at 50 becomes row 270.
    float y = float(view->getPlatformView()->getHeight()) - centre.y;
    // Pressing and letting go at the same point makes the click. No frame runs before the id is
    // read, so the sound has to start within these calls.
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_NE(audio->getSoundId(), 0u);
}

// The action manager is reached through getInstance and is not owned by the test, so what it holds
// outlasts the test body. This fixture adds the step that lets go of it.
class EditorPageWidgetsTest : public demotest::HeadlessDemoTest {
protected:
    void TearDown() override {
        // The page's action list holds its widgets: let go before the director.
        editor::ActionManagerEx::getInstance()->releaseActions();
        demotest::HeadlessDemoTest::TearDown();
    }
};

// The resting state is checked first, then the action list is played, and the text field comes
// last. That order matters: once the field is attached to the IME it receives typed text, so the p
// that starts the list is sent before.
TEST_F(EditorPageWidgetsTest, TextsAFieldBarsAndAnOlderActionList) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* stage = page->getChildByName("editor-demo")->getChildByName("action-stage");
    ASSERT_NE(stage, nullptr);
    std::vector<std::string> names;
    for (Node* child : stage->getChildren()) {
        names.push_back(child->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"text-outlined", "text-localised", "text-bitmap", "text-digits",
                                               "answer-field", "progress", "slider"}));
    const Color4B background = pixelAt(Vec2(2, 2));
    // Some of each widget's box is drawn over the page's background (the
    // empty field shows only its placeholder).
    for (Node* child : stage->getChildren()) {
        // The two opposite corners of the box in scene points; the scan below treats the box as
        // upright, so this suits widgets that are not turned.
        const Vec2 low = child->convertToWorldSpace(Vec2::ZERO);
        const Vec2 high = child->convertToWorldSpace(Vec2(child->getContentSize()));
        int drawn = 0;
        // Samples every second point, starting one point inside the edges. A box of 64 by 24 at a
        // whole-number corner gives 31 columns by 11 rows, 341 samples, of which more than 5 must
        // stand out from the background.
        for (float x = low.x + 1; x < high.x - 1; x += 2) {
            for (float y = low.y + 1; y < high.y - 1; y += 2) {
                drawn += colourDistance(pixelAt(Vec2(x, y)), background) > 60 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 5) << child->getName();
    }

    auto* outlined = dynamic_cast<ui::Text*>(stage->getChildByName("text-outlined"));
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getType(), ui::Text::Type::TTF);
    // Outline and shadow are read from the label inside the widget, which shows that the settings
    // reached what is drawn.
    EXPECT_EQ(outlined->getLabelRenderer()->getOutlineSize(), 2.0f);
    EXPECT_TRUE(outlined->getLabelRenderer()->isShadowEnabled());
    EXPECT_EQ(outlined->getTextColor(), Color4B(255, 220, 60, 255));
    auto* localised = dynamic_cast<ui::Text*>(stage->getChildByName("text-localised"));
    ASSERT_NE(localised, nullptr);
    EXPECT_EQ(localised->getString(), "Hello!");
    auto* bitmap = dynamic_cast<ui::TextBMFont*>(stage->getChildByName("text-bitmap"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap->getFntFile(), "");
    auto* digits = dynamic_cast<ui::TextAtlas*>(stage->getChildByName("text-digits"));
    ASSERT_NE(digits, nullptr);
    // The width is the glyph width times the number of characters, 4 times 16, so the box is 64 by
    // 24.
    EXPECT_EQ(digits->getContentSize(), Size(4 * 16, 24));
    auto* bar = dynamic_cast<ui::LoadingBar*>(stage->getChildByName("progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 80.0f);
    // The bar's last fifth is empty: it shows the page's background as it is
    // on that row (behind the page lies the 3-D scene's sky, whose colour
    // changes from top to bottom).
    const Vec2 emptyPart = bar->convertToWorldSpace(Vec2(190, 12));
    // A distance under 10 means the same colour here, against more than 60 for a drawn pixel in
    // the scan above.
    EXPECT_LT(colourDistance(pixelAt(emptyPart), pixelAt(Vec2(2, emptyPart.y))), 10);
    auto* slider = dynamic_cast<ui::Slider*>(stage->getChildByName("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 40);

    // Typing p plays the list: the outlined text moves and fades, the digits
    // fade, and everything is back in place once it is over.
    const Vec2 start = outlined->getPosition();
    IMEDispatcher::getInstance()->dispatchInsertText("p", 1);
    // These 30 frames must end while the list is still playing, and the 120 after them must reach
    // past its end. Changing the length of the list in the page means checking both numbers.
    runFrames(30);
    EXPECT_NE(outlined->getPosition(), start);
    // The casts make a failure print the opacity as a number and not as a character.
    EXPECT_LT(int(outlined->getOpacity()), 255);
    EXPECT_LT(int(digits->getOpacity()), 255);
    runFrames(120);
    EXPECT_EQ(outlined->getPosition(), start);
    EXPECT_EQ(int(outlined->getOpacity()), 255);
    EXPECT_EQ(int(digits->getOpacity()), 255);

    // The field shows its placeholder and takes typed text up to its limit.
    auto* field = dynamic_cast<ui::TextField*>(stage->getChildByName("answer-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "Answer");
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 6);
    field->attachWithIME();
    // Eight characters against a limit of six: the first six are kept and the rest dropped, so the
    // insertion is cut short and not refused as a whole.
    IMEDispatcher::getInstance()->dispatchInsertText("12345678", 8);
    EXPECT_EQ(field->getString(), "123456");
}

// Opens three views with the keys c, o and j in that order, each of which must also hide the one
// before it. The view nodes are looked up before any key is typed, and the same pointers are used
// to the end; their contents are checked after the key that opens them.
TEST_F(EditorPageTest, KeysOpenTheContainersTheOlderExportAndTheJsonScene) {
    Scene* page = showPage("editor", ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    Node* views = page->getChildByName("editor-views");
    ASSERT_NE(views, nullptr);
    Node* containers = views->getChildByName("containers");
    Node* older = views->getChildByName("older-export");
    Node* json = views->getChildByName("json-scene");
    ASSERT_NE(containers, nullptr);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(json, nullptr);
    EXPECT_FALSE(containers->isVisible());

    // c: the containers from their scene file.
    IMEDispatcher::getInstance()->dispatchInsertText("c", 1);
    // The frames let the view that has just been opened be drawn before its pixels are read.
    runFrames(2);
    EXPECT_TRUE(containers->isVisible());
    ASSERT_EQ(containers->getChildrenCount(), 1);
    Node* file = containers->getChildren().at(0);
    auto* gradient = dynamic_cast<ui::Layout*>(file->getChildByName("gradient-panel"));
    ASSERT_NE(gradient, nullptr);
    EXPECT_TRUE(gradient->isClippingEnabled());
    EXPECT_EQ(gradient->getBackGroundColorType(), ui::Layout::BackGroundColorType::GRADIENT);
    auto* framed = dynamic_cast<ui::Layout*>(file->getChildByName("framed-panel"));
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->isBackGroundImageScale9Enabled());
    EXPECT_NE(framed->getBackGroundImageFileName(), "");
    // The background picture has to be stretched to 150 by 120, not left at its own size.
    EXPECT_EQ(framed->getBackGroundImage()->getPreferredSize(), Size(150, 120));
    // The gradient's two ends differ on the screen.
    const Color4B low = pixelAt(gradient->convertToWorldSpace(Vec2(70, 24)));
    // Both points share x = 70, so a difference in colour can come only from the height.
    const Color4B high = pixelAt(gradient->convertToWorldSpace(Vec2(70, 106)));
    EXPECT_GT(colourDistance(low, high), 60);
    // The overhanging child is cut at the panel's edge.
    const Color4B inside = pixelAt(gradient->convertToWorldSpace(Vec2(130, 20)));
    // The two points lie on one row on either side of the panel's right edge. Without clipping the
    // overhanging child would colour both, and they would match.
    const Color4B outside = pixelAt(gradient->convertToWorldSpace(Vec2(155, 20)));
    EXPECT_GT(colourDistance(inside, outside), 60);
    auto* scroll = dynamic_cast<ui::ScrollView*>(file->getChildByName("scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 300));
    auto* pages = dynamic_cast<ui::PageView*>(file->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getItems().size(), 2u);
    auto* list = dynamic_cast<ui::ListView*>(file->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 4u);
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getGravity(), ui::ListView::Gravity::CENTER_VERTICAL);

    // o: the older export and its binary twin, alike, playing their lists.
    IMEDispatcher::getInstance()->dispatchInsertText("o", 1);
    runFrames(2);
    EXPECT_FALSE(containers->isVisible());
    EXPECT_TRUE(older->isVisible());
    ASSERT_EQ(older->getChildrenCount(), 1);
    Node* both = older->getChildren().at(0);
    auto* fromJson = dynamic_cast<ui::Layout*>(both->getChildByName("older-json"));
    auto* fromBinary = dynamic_cast<ui::Layout*>(both->getChildByName("older-binary"));
    ASSERT_NE(fromJson, nullptr);
    ASSERT_NE(fromBinary, nullptr);
    auto* column = dynamic_cast<ui::Layout*>(fromJson->getChildByName("column"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->getLayoutType(), ui::Layout::Type::VERTICAL);
    Node* row1 = column->getChildByName("row-1");
    Node* row3 = column->getChildByName("row-3");
    ASSERT_NE(row1, nullptr);
    ASSERT_NE(row3, nullptr);
    // Heights grow upwards in the scene, so the first row has the larger y.
    EXPECT_GT(row1->getPositionY(), row3->getPositionY()) << "stacked from the top";
    // The two halves read back alike, pixel for pixel.
    for (const Vec2 point : {Vec2(60, 200), Vec2(170, 200), Vec2(40, 60), Vec2(200, 280)}) {
        // The x values 60, 170, 40 and 200 all differ, so x alone tells which point failed.
        SCOPED_TRACE(point.x);
        // The same local point goes through each half's own transform, so the comparison holds
        // although the halves stand in different places.
        const Color4B a = pixelAt(fromJson->convertToWorldSpace(point));
        const Color4B b = pixelAt(fromBinary->convertToWorldSpace(point));
        EXPECT_LT(colourDistance(a, b), 8);
    }
    Node* moverJson = fromJson->getChildByName("mover");
    Node* moverBinary = fromBinary->getChildByName("mover");
    ASSERT_NE(moverJson, nullptr);
    ASSERT_NE(moverBinary, nullptr);
    runFrames(15);
    EXPECT_GT(moverJson->getPositionX(), 20.0f) << "its action list plays";
    // Exact equality needs both lists to have started on the same frame and to advance by the same
    // steps, 17 frames after the key.
    EXPECT_EQ(moverJson->getPosition(), moverBinary->getPosition());

    // j: the json scene.
    IMEDispatcher::getInstance()->dispatchInsertText("j", 1);
    runFrames(2);
    EXPECT_FALSE(older->isVisible());
    EXPECT_TRUE(json->isVisible());
    ASSERT_EQ(json->getChildrenCount(), 1);
    Node* sceneRoot = json->getChildren().at(0);
    EXPECT_NE(sceneRoot->getComponent("scene-sound"), nullptr);
    // In the json scene the sprite and the particles are found by tag, 2 and 5, and the map below
    // by its type alone.
    EXPECT_NE(dynamic_cast<Sprite*>(sceneRoot->getChildByTag(2)), nullptr);
    EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(sceneRoot->getChildByTag(5)), nullptr);
    const bool hasMap = std::any_of(sceneRoot->getChildren().begin(), sceneRoot->getChildren().end(),
                                    [](Node* n) { return dynamic_cast<TMXTiledMap*>(n) != nullptr; });
    EXPECT_TRUE(hasMap);
    // The second j is checked without running a frame, so the view has to hide while the key is
    // being handled.
    IMEDispatcher::getInstance()->dispatchInsertText("j", 1);
    EXPECT_FALSE(json->isVisible()) << "the same key closes it";
}

} // namespace
