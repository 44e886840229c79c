#include "game/levels/hud/ControlsLayer.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/IconWithText.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the registered level builder was asked for and gave.
int g_builds = 0;
bool g_buildNothing = false;

// The call is counted before the null return, so a build that gives nothing still shows in
// g_builds. The name is what tells this scene from one made by pushLevel(), which sets none.
engine::Scene* buildStandInLevel(StudentLevelModel*) {
    ++g_builds;
    if (g_buildNothing) return nullptr;
    engine::Scene* fresh = engine::Scene::create();
    fresh->setName("fresh level");
    fresh->addChild(engine::Node::create(), 0, ZorvantaLayerBase::kLevelTag);
    return fresh;
}

class ControlsLayerTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before going on without a view.
        if (IsSkipped() || HasFatalFailure()) return;
        writeSheet("ui", {"pause.png", "play.png", "restart.png", "exit.png", "music_on.png", "music_off.png",
                          "sound_on.png", "sound_off.png"},
                   32, 32, engine::Color4B(0, 0, 255, 255));
        writeSheet("popup", {"popup_background.png"}, 16, 16, engine::Color4B(0, 255, 0, 255));
        for (const char* icon : {"scissors", "glue", "balloon"}) {
            writePicture(std::string("Assets/image/zorvanta/powerUpPanel/") + icon + ".png", 24, 24,
                         engine::Color4B(255, 255, 0, 255));
        }
        // The globals outlive a single test, so counts would otherwise carry over into the next
        // one.
        g_builds = 0;
        g_buildNothing = false;
        ZorvantaLayerBase::setLevelSceneBuilder(&buildStandInLevel);
        startView("phone");
        // The sheets written above can only be loaded once their files exist, hence writing first
        // and loading last.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("popup.plist");
    }
    void TearDown() override {
        // The builder is registered statically and would stay in place for later tests, so it is
        // taken out again.
        ZorvantaLayerBase::setLevelSceneBuilder(nullptr);
        ShellViewTest::TearDown();
    }

    // A stand-in level scene pushed over the first: the level layer (43923)
    // and the controls (9999, z 800) with a panel, as levels add them.
    ControlsLayer* pushLevel() {
        // Each call replaces `level`, so the member names the latest pushed scene only.
        level = engine::Scene::create();
        level->addChild(engine::Node::create(), 0, ZorvantaLayerBase::kLevelTag);
        ControlsLayer* controls = ControlsLayer::create(GameBoard::create());
        controls->addPowerUpPanel();
        level->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
        director->pushScene(level);
        frame();
        return controls;
    }

    // Counts direct children of the running scene. A menu added under the controls instead of the
    // scene would not be found.
    size_t menus() const {
        size_t count = 0;
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (child->getTag() == ZorvantaLayerBase::kPauseMenuTag) ++count;
        }
        return count;
    }

    static void post(const char* name) { engine::__NotificationCenter::getInstance()->postNotification(name); }

    engine::Scene* level = nullptr;
};

TEST_F(ControlsLayerTest, ThePauseButtonAndTheAutoPauseOpenOneMenu) {
    ControlsLayer* controls = pushLevel();
    EXPECT_EQ(controls->getName(), "controlsLayer");
    EXPECT_EQ(controls->getClassName(), "ControlsLayer");
    engine::Node* pause = controls->getPauseButton();
    ASSERT_NE(pause, nullptr);

    tap(pause->getPosition());
    EXPECT_EQ(menus(), 1u);
    EXPECT_TRUE(director->isPaused());
    post(kNotificationAutoUnpause);
    EXPECT_EQ(menus(), 0u);
    EXPECT_FALSE(director->isPaused());

    struct Case {
        bool touch;
        int posts;
        size_t menus;
    };
    // With touch on, two posts must still give one menu, so the second finds the first and adds
    // nothing. With touch off, one or two posts give none. The unpause at the end of each round is
    // also posted where no menu opened, and must then change nothing.
    for (const Case& c : {Case{true, 2, 1}, Case{false, 1, 0}, Case{false, 2, 0}}) {
        controls->setTouchEnabled(c.touch);
        for (int i = 0; i < c.posts; ++i) post(kNotificationAutoPause);
        EXPECT_EQ(menus(), c.menus) << c.touch << " " << c.posts;
        EXPECT_EQ(director->isPaused(), c.menus > 0);
        post(kNotificationAutoUnpause);
        EXPECT_EQ(menus(), 0u);
        EXPECT_FALSE(director->isPaused());
    }
}

TEST_F(ControlsLayerTest, TheControlsStopListeningWhenTheyLeave) {
    ControlsLayer* controls = pushLevel();
    // Removal from the parent could drop the last reference. This one keeps the layer alive for
    // the checks after it and is given back by the release at the end.
    controls->retain();
    controls->removeFromParentAndCleanup(true);
    EXPECT_EQ(controls->getGameBoard(), nullptr);
    // Even with its touch on again, a layer off the stage hears nothing.
    controls->setTouchEnabled(true);
    post(kNotificationAutoPause);
    EXPECT_EQ(menus(), 0u);
    controls->setTouchEnabled(false);
    controls->release();
}

// Follows the restart through the scene stack. The count starts at 2, the first scene and the
// level; the level is popped and the fresh scene pushed, which gives 2 again. g_builds is not
// reset between the three parts, so it reads 1, 2 and then 3.
TEST_F(ControlsLayerTest, RestartPopsDownThroughTheLevelAndPushesItsFreshScene) {
    ControlsLayer* controls = pushLevel();
    // The pause menu's restart through real touches.
    tap(controls->getPauseButton()->getPosition());
    auto* menu = dynamic_cast<ButtonsPanelScene*>(level->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
    ASSERT_NE(menu, nullptr);
    // The restart button sits two levels down: the menu node is found in the scene's panel by its
    // tag, then the button in that node.
    engine::Node* restart = menu->getChildByTag(ButtonsPanelScene::kMenuTag)->getChildByTag(ButtonsPanelScene::kRestartTag);
    ASSERT_NE(restart, nullptr);
    tap(restart->getPosition());
    frame();
    EXPECT_EQ(g_builds, 1);
    EXPECT_EQ(director->getSceneCount(), 2u);
    EXPECT_EQ(director->getRunningScene()->getName(), "fresh level");
    EXPECT_FALSE(director->isPaused());

    // With two more scenes stacked above the level, all go with the level's own.
    director->popScene();
    frame();
    controls = pushLevel();
    for (int i = 0; i < 2; ++i) {
        director->pushScene(engine::Scene::create());
        frame();
    }
    ASSERT_EQ(director->getSceneCount(), 4u);
    // Called on the controls of a level that is no longer on top. From 4 scenes the two upper ones
    // and the level go, which leaves 1, and the fresh level makes it 2.
    controls->goToCurrentLevel(nullptr);
    frame();
    EXPECT_EQ(g_builds, 2);
    EXPECT_EQ(director->getSceneCount(), 2u);
    EXPECT_EQ(director->getRunningScene()->getName(), "fresh level");

    // When no level can be built the player stays on the level.
    director->popScene();
    frame();
    controls = pushLevel();
    // The builder now counts the call and returns null. The running scene must be the very same
    // level object, so nothing may be popped before the build is known to have worked.
    g_buildNothing = true;
    controls->goToCurrentLevel(nullptr);
    frame();
    EXPECT_EQ(g_builds, 3);
    EXPECT_EQ(director->getRunningScene(), level);
    EXPECT_EQ(director->getSceneCount(), 2u);
}

TEST_F(ControlsLayerTest, TitlePanelAndDimOverlayTakeTheirPlaces) {
    ControlsLayer* controls = pushLevel();
    const float w = controls->getVisibleSize().width;
    const float pauseY = controls->getPauseButton()->getPositionY();

    controls->setTitle("Puzzle 1");
    // A second title has to replace the first: one child may carry the title's name, and it shows
    // the later text.
    controls->setTitle("Puzzle 2");
    int titles = 0;
    for (engine::Node* child : controls->getChildren()) {
        if (child->getName() == ControlsLayer::kTitleName) ++titles;
    }
    EXPECT_EQ(titles, 1);
    auto* title = dynamic_cast<engine::Label*>(controls->getChildByName(ControlsLayer::kTitleName));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Puzzle 2");
    EXPECT_EQ(title->getLocalZOrder(), ControlsLayer::kTitleZ);
    EXPECT_EQ(title->getPosition(), engine::Vec2(w / 2, pauseY));
    EXPECT_EQ(title->getTextColor(), engine::Color4B(255, 255, 255, 255));

    PowerUpPanel* panel = controls->getPowerUpPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getLocalZOrder(), ControlsLayer::kPanelZ);
    EXPECT_EQ(panel->getTag(), PowerUpPanel::kPanelTag);
    // The sprite and the label inside each icon are placed at the pause button's height, so the
    // top row lines up.
    for (int tag : {PowerUpPanel::kSliceTag, PowerUpPanel::kJoinTag, PowerUpPanel::kBalloonTag}) {
        auto* icon = dynamic_cast<IconWithText*>(panel->getChildByTag(tag));
        ASSERT_NE(icon, nullptr) << tag;
        EXPECT_EQ(icon->getIconSprite()->getPositionY(), pauseY) << tag;
        EXPECT_EQ(icon->getLabel()->getPositionY(), pauseY) << tag;
    }
    // A lock screen's controls carry no panel.
    ControlsLayer* lock = ControlsLayer::create(nullptr);
    // addPowerUpPanel() is not called here, and create() alone adds no panel.
    EXPECT_EQ(lock->getPowerUpPanel(), nullptr);

    controls->addDimOverlay();
    engine::Node* overlay = controls->getDimOverlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay hangs on the controls' parent, so its z order counts among the level scene's
    // children and not among those of the controls.
    EXPECT_EQ(overlay->getParent(), level);
    EXPECT_EQ(overlay->getLocalZOrder(), ControlsLayer::kDimOverlayZ);
    EXPECT_EQ(overlay->getOpacity(), 153);
    EXPECT_EQ(overlay->getColor(), engine::Color3B::BLACK);
}

// The underline is a second label made of underscores. Whole characters rarely match the text's
// width exactly, so it may overshoot but not fall short, while the node takes its size from the
// text label alone. Child 0 is the text and child 1 the underline.
TEST_F(ControlsLayerTest, AnUnderlinedLabelIsAtLeastAsWideAsItsText) {
    struct Case {
        const char* key;
        bool underlined;
    };
    float previous = 0;
    for (const Case& c : {Case{"", false}, Case{"Email", true}, Case{"Your e-mail address", true}}) {
        engine::Node* node = createUnderlinedLabel(engine::__String::create(c.key));
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->getChildrenCount(), 2u);
        auto* label = dynamic_cast<engine::Label*>(node->getChildren().at(0));
        auto* underline = dynamic_cast<engine::Label*>(node->getChildren().at(1));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(underline, nullptr);
        EXPECT_EQ(label->getString(), c.key);
        const std::string run = underline->getString();
        EXPECT_EQ(run.empty(), !c.underlined) << c.key;
        // An empty run passes this check too, which is why the line before tests emptiness
        // separately.
        EXPECT_EQ(run.find_first_not_of('_'), std::string::npos) << c.key;
        EXPECT_GE(underline->getContentSize().width, label->getContentSize().width) << c.key;
        // The cases are ordered from short to long text, so the number of underscores may not drop
        // from one to the next.
        EXPECT_GE(run.size(), previous) << c.key;
        previous = static_cast<float>(run.size());
        EXPECT_EQ(underline->getAnchorPoint(), engine::Vec2(0, 0.5f));
        EXPECT_EQ(node->getContentSize(), label->getContentSize());
    }
}

} // namespace
