/*
 * Exercises the base class of the game's screens in a running engine view: it builds small
 * screens, sends touches, runs frames, and reads back pixels, the scene stack, log lines and
 * tracked events. TestScreen stands for a real screen and records or overrides the hooks that the
 * base calls. ScreenBaseTest writes the pictures to disk, start opens a view for a device profile
 * and loads the sheets, and showScreen puts a screen on the scene; a test has to call them in that
 * order. StoreDialogTest adds a ready screen for the paths through the parental gate. Static
 * builders and the bundle identifier outlive a test, so they are put back afterwards.
 */
#include "game/shell/ZorvantaLayerBase.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "game/shell/BaseParentalGateScene.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/EngActivityIndicator.h"
#include "game/shell/IconWithText.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/ServerSettings.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::ui::Widget;

// A screen as the game's screens are made: the base's init, then its parts.
class TestScreen : public ZorvantaLayerBase {
public:
    // Follows the engine's ownership pattern: a failed init deletes the object, a good one is
    // autoreleased, so a test that uses a screen after its removal has to retain it. With buttons
    // the screen gets a background in mode 3, which stretches it over the whole view; without them
    // it is bare and the test adds just the part it looks at.
    static TestScreen* create(bool withButtons = true) {
        auto* screen = new TestScreen();
        if (!screen->init()) {
            delete screen;
            return nullptr;
        }
        if (withButtons) {
            screen->setBackgroundImage(engine::__String::create("bg.png"), 3);
            screen->addPauseButton();
            screen->addBackButton();
        }
        screen->autorelease();
        return screen;
    }
    // The base puts this name in its entry and exit log lines, which the logging test looks for.
    std::string getClassName() override { return "TestScreen"; }
    void onBeforePause() override { ++beforePause; }
    void onGoButtonClicked(engine::Ref*) override { ++goClicks; }
    int goClicks = 0;
    // With takeBack set, the short circuit keeps the base's handling from running, as in a screen
    // that takes the back action over.
    bool handleBack(engine::Ref* sender) override { return takeBack || ZorvantaLayerBase::handleBack(sender); }
    int beforePause = 0;
    bool takeBack = false;
};

// The frames every screen part draws with, and a red background picture.
class ScreenBaseTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // A skip or fatal failure in the base's SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Opaque blue frames of 32 by 32: the layout checks multiply that 32 by a button's scale,
        // and the blue stands out from the red background in the pixel checks.
        writeSheet("ui", {"pause.png", "red_back.png", "play.png", "restart.png", "exit.png", "music_on.png",
                          "music_off.png", "sound_on.png", "sound_off.png", "back.png", "button4.png", "go_button.png"},
                   32, 32, engine::Color4B(0, 0, 255, 255));
        writeSheet("popup", {"popup_background.png"}, 16, 16, engine::Color4B(0, 255, 0, 255));
        // The 2 to 1 shape differs from a 480 by 320 view, so the two axes need different scales
        // and the background modes can be told apart.
        writePicture("bg.png", 100, 50, engine::Color4B(255, 0, 0, 255));
        writePicture("Assets/image/zorvanta/layermask.png", 8, 8, engine::Color4B(0, 0, 0, 128));
        // The builder is static, so one left over from another test would change what a restart
        // does.
        ZorvantaLayerBase::setLevelSceneBuilder(nullptr);
    }
    void TearDown() override {
        ZorvantaLayerBase::setLevelSceneBuilder(nullptr);
        // Cleared so that the test without a gate finds none, whichever test ran before it.
        ServerSettings::setParentalGateBuilder(nullptr);
        ShellViewTest::TearDown();
    }

    // SetUp only wrote the sheet files; their frames enter the shared cache here, after the view
    // is open. Screens with buttons need them, so they are made after this call.
    void start(const char* profile) {
        startView(profile);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("popup.plist");
    }

    TestScreen* showScreen(bool withButtons = true) {
        TestScreen* screen = TestScreen::create(withButtons);
        // The scene now keeps the autoreleased screen alive, until it is removed or the scene
        // goes.
        scene->addChild(screen);
        return screen;
    }

    // The centre of a node in the scene.
    static engine::Vec2 centreOf(engine::Node* node) {
        // The bounding box is in the parent's coordinates, so the parent does the conversion. The
        // node must have a parent, as the pointer is not checked.
        const engine::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY()));
    }

    size_t menus() const {
        size_t count = 0;
        // Looks at direct children of the running scene, because the menu is added there and not
        // to the screen that opened it.
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (child->getTag() == ZorvantaLayerBase::kPauseMenuTag) ++count;
        }
        return count;
    }
};

TEST_F(ScreenBaseTest, TheVisibleSizeHasTheLongerSideAsWidthAndGivesTheUnits) {
    start("phone");
    struct Case {
        engine::Size window;
        float width, height;
        int font, spacing;
    };
    // The portrait and landscape windows of the same size expect the same results. The expected
    // fonts equal the height divided by 12 with the fraction dropped: 320 / 12 = 26.67 gives 26,
    // 640 / 12 = 53.3 gives 53, and 768 / 12 gives 64.
    for (const Case& c : {Case{{480, 320}, 480, 320, 26, 1}, Case{{320, 480}, 480, 320, 26, 1},
                          Case{{768, 1024}, 1024, 768, 64, 4}, Case{{1136, 640}, 1136, 640, 53, 3}}) {
        director->setWinSizeInPoints(c.window);
        // A screen takes its size while it is initialised, so a new one is made after each window
        // change.
        TestScreen* screen = TestScreen::create(false);
        EXPECT_EQ(screen->getVisibleSize(), engine::Size(c.width, c.height)) << c.window.width;
        EXPECT_EQ(screen->getScreenSize(), screen->getVisibleSize());
        EXPECT_EQ(screen->getDefaultFontSize(), c.font) << c.window.width;
        EXPECT_EQ(screen->getSpacingUnit(), c.spacing) << c.window.width;
    }
}

// A screen whose node part cannot be made: its init says so and sets nothing up.
TEST_F(ScreenBaseTest, InitFailsWhenTheNodeCannotBeMade) {
    start("phone");
    class NodeScreen : public TestScreen {
    public:
        explicit NodeScreen(bool nodeMade) : _nodeMade(nodeMade) {}
        // Refusing before the inherited part runs sends init down its failure path while the rest
        // of the class stays as it is.
        bool initNode() override { return _nodeMade && TestScreen::initNode(); }

    private:
        bool _nodeMade;
    };
    const engine::Size visible = TestScreen::create(false)->getVisibleSize();
    for (bool nodeMade : {true, false}) {
        SCOPED_TRACE(nodeMade ? "the node is made" : "the node cannot be made");
        // Made with new and initialised by hand, because a create function would delete the failed
        // screen and leave nothing to inspect.
        auto* screen = new NodeScreen(nodeMade);
        EXPECT_EQ(screen->init(), nodeMade);
        // The size is still 0 by 0 after a failure, which shows that init stops before it works
        // out the view.
        EXPECT_EQ(screen->getVisibleSize(), nodeMade ? visible : engine::Size(0, 0));
        // Gives back the one reference that new brought, in both cases.
        screen->release();
    }
}

TEST_F(ScreenBaseTest, BackgroundModesScaleThePictureAndItFillsTheCornersWhenItCovers) {
    for (const char* profile : {"phone", "phone-hd", "pad", "pad-hd"}) {
        SCOPED_TRACE(profile);
        start(profile);
        const engine::Size visible = TestScreen::create(false)->getVisibleSize();
        // On the 480 by 320 phone sx is 4.8 and sy is 6.4. Mode 2 takes the larger for both axes,
        // giving 640 by 320, which overhangs the sides; mode 3 gives exactly 480 by 320; mode 4
        // takes the smaller, giving 480 by 240, which leaves bands of 40 above and below. Mode 5
        // goes by the width alone, and 0 and 1 keep the picture's own size.
        const float sx = visible.width / 100, sy = visible.height / 50;
        struct Case {
            int mode;
            float scaleX, scaleY;
            bool coversCorners;
        };
        for (const Case& c : {Case{2, std::max(sx, sy), std::max(sx, sy), true}, Case{3, sx, sy, true},
                              Case{4, std::min(sx, sy), std::min(sx, sy), false}, Case{5, sx, sx, false},
                              Case{0, 1, 1, false}, Case{1, 1, 1, false}}) {
            TestScreen* screen = showScreen(false);
            screen->setBackgroundImage(engine::__String::create("bg.png"), c.mode);
            engine::Sprite* background = screen->getBackground();
            ASSERT_NE(background, nullptr);
            EXPECT_EQ(screen->getChildByTag(ZorvantaLayerBase::kBackgroundTag), background);
            EXPECT_FLOAT_EQ(background->getScaleX(), c.scaleX) << c.mode;
            EXPECT_FLOAT_EQ(background->getScaleY(), c.scaleY) << c.mode;
            EXPECT_EQ(background->getPosition(), engine::Vec2(visible.width / 2, visible.height / 2));
            frame();
            readFrame();
            const engine::Color4B centre = pixelAt(engine::Vec2(visible.width / 2, visible.height / 2));
            // The centre is red in each mode, even at the unscaled 100 by 50, so a corner that is
            // not red means uncovered and not undrawn.
            EXPECT_EQ(centre.r, 255) << c.mode;
            for (const engine::Vec2& corner : {engine::Vec2(1, 1), engine::Vec2(visible.width - 2, 1),
                                               engine::Vec2(1, visible.height - 2),
                                               engine::Vec2(visible.width - 2, visible.height - 2)}) {
                EXPECT_EQ(pixelAt(corner).r == 255, c.coversCorners) << c.mode << " at " << corner.x << "," << corner.y;
            }
            // Taken off before the next mode, or the old picture would still colour the corners.
            screen->removeFromParent();
        }
        // Setting a second background replaces the first.
        TestScreen* screen = showScreen(false);
        screen->setBackgroundImage(engine::__String::create("bg.png"), 2);
        screen->setBackgroundImage(engine::__String::create("bg.png"), 3);
        size_t backgrounds = 0;
        // The comparison adds 1 or 0, so this counts the children with the background tag.
        for (engine::Node* child : screen->getChildren()) backgrounds += child->getTag() == ZorvantaLayerBase::kBackgroundTag;
        EXPECT_EQ(backgrounds, 1u);
        screen->setBackgroundImage(engine::__String::create("missing.png"), 2);
        EXPECT_TRUE(logged("The background missing.png is missing"));
        screen->removeFromParent();
        // Each profile needs a view of its own, so this one is closed before start opens the next.
        endView();
    }
}

TEST_F(ScreenBaseTest, EachProfileShowsTheBackgroundThePauseAndTheBackButtons) {
    for (const char* profile : {"phone", "phone-hd", "pad", "pad-hd"}) {
        SCOPED_TRACE(profile);
        start(profile);
        TestScreen* screen = showScreen();
        const float h = screen->getVisibleSize().height;
        const bool tablet = ZorvantaUtil::getInstance()->isTablet();
        auto* pause = dynamic_cast<engine::ui::Button*>(screen->getPauseButton());
        auto* back = dynamic_cast<engine::ui::Button*>(screen->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag));
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(pause->getLocalZOrder(), 150);
        EXPECT_EQ(pause->getOpacity(), 178);
        EXPECT_EQ(back->getLocalZOrder(), 4);
        EXPECT_EQ(back->getOpacity(), 102);
        // On the 320 high phone this is 40 for the pause button, and the back button below is 320
        // / 7.5 = 42.67 high.
        EXPECT_NEAR(pause->getBoundingBox().size.height, tablet ? h / 10 : h / 8, 1e-3f);
        EXPECT_NEAR(back->getBoundingBox().size.height, h / 7.5f, 1e-3f);
        // The pause button's centre sits 5/8 of its size from the top left corner.
        const float ps = pause->getScale();
        // With a height of 40 the scale is 40 / 32 = 1.25, so the centre is 25 from the left edge
        // and at 320 - 25 = 295 from the bottom.
        EXPECT_EQ(pause->getPosition(), engine::Vec2(32 * ps * 5 / 8, h - 32 * ps * 5 / 8));
        const float bs = back->getScale();
        // The back button sits a full size from both edges, on the phone at 42.67 and 277.33. Its
        // centre therefore lies under the pause button, which covers 5 to 45 across and 275 to 315
        // up.
        EXPECT_EQ(back->getPosition(), engine::Vec2(32 * bs, h - 32 * bs));
        frame();
        readFrame();
        saveFrame(std::string("screen_base_") + profile);
        const engine::Color4B atPause = pixelAt(pause->getPosition());
        const engine::Color4B atBack = pixelAt(back->getPosition());
        const engine::Color4B elsewhere = pixelAt(engine::Vec2(screen->getVisibleSize().width / 2, h / 2));
        EXPECT_EQ(elsewhere, engine::Color4B(255, 0, 0, 255));
        // Blue pictures over red, partly transparent: both colours show.
        for (const engine::Color4B& pixel : {atPause, atBack}) {
            // The limit is low because the buttons overlap. On the phone, plain blending lets 60
            // percent of the red through the back button and about 30 percent of that through the
            // pause button, which leaves about 46 of 255.
            EXPECT_GT(pixel.b, 20);
            EXPECT_GT(pixel.r, 20);
        }
        endView();
    }
}

TEST_F(ScreenBaseTest, APauseTapOpensOneMenuOnlyWhenEverythingAllows) {
    start("pad");
    TestScreen* screen = showScreen();
    engine::Node* pause = screen->getPauseButton();
    frame();
    // Only the began event of a visible button opens the menu, once.
    screen->onPauseClicked(pause, Widget::TouchEventType::ENDED);
    screen->onPauseClicked(pause, Widget::TouchEventType::MOVED);
    EXPECT_EQ(menus(), 0u);
    // The button is still in place and gets a tap, but at opacity 0 it must not open a menu. The
    // paused director below is the second condition that blocks it.
    pause->setOpacity(0);
    tap(centreOf(pause));
    EXPECT_EQ(menus(), 0u);
    pause->setOpacity(178);
    director->pause();
    tap(centreOf(pause));
    EXPECT_EQ(menus(), 0u);
    director->resume();

    tap(centreOf(pause));
    ASSERT_EQ(menus(), 1u);
    EXPECT_TRUE(director->isPaused());
    // One call for one menu: the refused events and taps above did not reach this hook either.
    EXPECT_EQ(screen->beforePause, 1);
    // The menu hangs on the scene beside the screen, with a z order far above the pause button's
    // 150.
    auto* menu = dynamic_cast<ButtonsPanelScene*>(scene->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getName(), "PauseMenu");
    EXPECT_EQ(menu->getLocalZOrder(), 1500);
    EXPECT_EQ(menu->getPanelMode(), 0);
    EXPECT_EQ(menu->getButtonsTarget(), screen);

    // With the menu there, even a running director opens no second one.
    director->resume();
    // Calls the handler directly, since the menu now lies above the button and could catch a real
    // tap. What stops the second menu is then the handler itself.
    screen->onPauseClicked(pause, Widget::TouchEventType::BEGAN);
    EXPECT_EQ(menus(), 1u);
    // Puts back the state the menu was opened in; otherwise the last check, that Resume starts the
    // director again, would prove nothing.
    director->pause();
    frame();

    // The pause form: Resume, Restart and Exit, the two toggles; Resume closes it.
    engine::Node* buttons = menu->getChildByTag(ButtonsPanelScene::kMenuTag);
    ASSERT_NE(buttons, nullptr);
    for (int tag : {ButtonsPanelScene::kResumeTag, ButtonsPanelScene::kRestartTag, ButtonsPanelScene::kExitTag,
                    ButtonsPanelScene::kMusicTag, ButtonsPanelScene::kSoundTag}) {
        EXPECT_NE(dynamic_cast<engine::ui::Button*>(buttons->getChildByTag(tag)), nullptr) << tag;
        // Each button has a companion node whose tag is the button's own plus 90.
        EXPECT_NE(buttons->getChildByTag(tag + 90), nullptr) << tag;
    }
    // The toggle changes the sound and leaves the menu open, so Resume can still be tapped
    // afterwards.
    tap(centreOf(buttons->getChildByTag(ButtonsPanelScene::kSoundTag)));
    EXPECT_FALSE(ZorvantaUtil::getInstance()->isSoundOn());
    tap(centreOf(buttons->getChildByTag(ButtonsPanelScene::kResumeTag)));
    EXPECT_EQ(menus(), 0u);
    EXPECT_FALSE(director->isPaused());
}

// The scene of a level: a node tagged 43923 on it.
engine::Scene* levelScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::Node::create(), 0, ZorvantaLayerBase::kLevelTag);
    // The name is what tells this scene from the level it replaces, which has none.
    scene->setName("fresh level");
    return scene;
}

TEST_F(ScreenBaseTest, RestartPopsDownToTheLevelAndReplacesItWithAFreshOne) {
    start("phone");
    ZorvantaLayerBase::setLevelSceneBuilder([](StudentLevelModel*) { return levelScene(); });
    engine::Scene* level = engine::Scene::create();
    level->addChild(engine::Node::create(), 0, ZorvantaLayerBase::kLevelTag);
    director->pushScene(level);
    frame();
    // Two plain scenes above the level bring the stack to four: the first scene, the level and
    // these two.
    for (int i = 0; i < 2; ++i) {
        director->pushScene(engine::Scene::create());
        frame();
    }
    auto* top = TestScreen::create();
    director->getRunningScene()->addChild(top);
    ASSERT_EQ(director->getSceneCount(), 4u);
    top->goToCurrentLevel(nullptr);
    frame();
    // Two scenes were popped and the level was replaced in place, so 4 - 2 = 2 remain.
    EXPECT_EQ(director->getSceneCount(), 2u);
    EXPECT_EQ(director->getRunningScene()->getName(), "fresh level");

    // Without a level on the stack it pops down to the last scene and stops.
    director->popScene();
    frame();
    director->pushScene(engine::Scene::create());
    frame();
    auto* screen = TestScreen::create();
    director->getRunningScene()->addChild(screen);
    screen->goToCurrentLevel(nullptr);
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), scene);
    // Here the stack is already at its last scene, so there is nothing to pop and the running
    // scene has to stay.
    screen = showScreen();
    screen->goToCurrentLevel(nullptr);
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(ScreenBaseTest, QuitRemovesTheLevelAndPopsButNeverTheLastScene) {
    start("phone");
    engine::Scene* level = engine::Scene::create();
    director->pushScene(level);
    frame();
    engine::Node* levelNode = engine::Node::create();
    // The node is removed along with its scene, so the test holds its own reference to read the
    // parent afterwards.
    levelNode->retain();
    level->addChild(levelNode, 0, ZorvantaLayerBase::kLevelTag);
    // The controls over a level are known to the screen base by their name.
    TestScreen* controls = TestScreen::create(false);
    controls->setName(kControlsLayerName);
    level->addChild(controls);
    ZorvantaUtil::getInstance()->playBackgroundMusic(engine::__String::create("Assets/none.wav"));
    // Quitting has to resume the director, as it can be chosen from the pause menu, where the
    // director stands still.
    director->pause();
    controls->onQuitClicked(nullptr);
    EXPECT_FALSE(director->isPaused());
    // The stack is still whole here: the pop is delayed by a short time, so the frames below have
    // to run first.
    EXPECT_EQ(director->getSceneCount(), 2u);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(levelNode->getParent(), nullptr);
    levelNode->release();
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), scene);

    TestScreen* last = showScreen();
    last->onQuitClicked(nullptr);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    // On the last scene neither the scene nor the screen goes away.
    EXPECT_EQ(last->getParent(), scene);
}

TEST_F(ScreenBaseTest, BackRemovesTheScreenAndPopsUnlessASubclassTakesItOver) {
    start("phone");
    director->pushScene(engine::Scene::create());
    frame();
    auto* screen = TestScreen::create();
    director->getRunningScene()->addChild(screen);
    // The back action removes the screen and pops its scene, yet the checks read the screen
    // afterwards.
    screen->retain();
    screen->takeBack = true;
    EXPECT_TRUE(screen->onBackButtonClicked(nullptr));
    EXPECT_NE(screen->getParent(), nullptr);
    screen->takeBack = false;
    // This handler acts on a moved event too, unlike the pause handler, which takes only the began
    // event.
    screen->onBackButtonTouched(nullptr, Widget::TouchEventType::MOVED);
    EXPECT_EQ(screen->getParent(), nullptr);
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    screen->release();

    // The red back button quits on the began touch.
    TestScreen* last = showScreen();
    frame();
    engine::Node* back = last->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
    // Begin and End are sent apart with frames between them, so the quit has time to finish before
    // the finger lifts.
    touch(Phase::Begin, centreOf(back));
    for (int i = 0; i < 3; ++i) frame();
    touch(Phase::End, centreOf(back));
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_TRUE(logged("EXITING the scene: TestScreen") || last->getParent() == scene);
}

TEST_F(ScreenBaseTest, ADialogSwitchesEveryControlOffAndBackOnButLeavesOffWhatWasOff) {
    start("phone");
    TestScreen* screen = showScreen();
    screen->setTouchEnabled(true);
    TestScreen* inner = TestScreen::create(false);
    screen->addChild(inner);
    inner->setTouchEnabled(true);
    // Off before the dialog comes, so it has to be off after the dialog has gone. It hangs on
    // inner, not on screen, so the walk has to go deeper than one level.
    auto* offButton = engine::ui::Button::create("exit.png", "", "", Widget::TextureResType::PLIST);
    offButton->setTouchEnabled(false);
    inner->addChild(offButton);
    IconWithText* icon = IconWithText::create()->initWithIconLabelAndColor(
        engine::__String::create("x"), nullptr, 12, engine::Vec2(50, 50), 5, engine::Color3B::WHITE,
        engine::__String::create("go_button"), engine::__String::create("%s.png"));
    ASSERT_NE(icon, nullptr);
    inner->addChild(icon);
    auto* pause = dynamic_cast<engine::ui::Button*>(screen->getPauseButton());

    auto* dialog = TestScreen::create(false);
    scene->addChild(dialog);
    // The dialog is itself a child of this scene, with touch off, and the checks below make sure
    // that restoring does not switch it on.
    dialog->disableTouchablesIn(scene);
    for (bool on : {screen->isTouchEnabled(), inner->isTouchEnabled(), icon->isTouchEnabled(), pause->isTouchEnabled(),
                    offButton->isTouchEnabled()}) {
        EXPECT_FALSE(on);
    }
    // The second round checks that restoring again changes nothing, for instance when a dialog
    // closes by two routes.
    for (int twice = 0; twice < 2; ++twice) {
        dialog->restoreTouchables();
        EXPECT_TRUE(screen->isTouchEnabled());
        EXPECT_TRUE(inner->isTouchEnabled());
        EXPECT_TRUE(icon->isTouchEnabled());
        EXPECT_TRUE(pause->isTouchEnabled());
        EXPECT_FALSE(offButton->isTouchEnabled());
        EXPECT_FALSE(dialog->isTouchEnabled());
    }
    // A null root is allowed and must do no harm.
    dialog->disableTouchablesIn(nullptr);
    // Leaving and re-entering, and going, release each remembered control once.
    dialog->retain();
    dialog->removeFromParent();
    // Leaving drops the list, and entering again makes a fresh, empty one, so no control from the
    // earlier stay is remembered. The retain above keeps the dialog alive in between.
    EXPECT_EQ(dialog->getDisabledTouchables(), nullptr);
    scene->addChild(dialog);
    ASSERT_NE(dialog->getDisabledTouchables(), nullptr);
    EXPECT_EQ(dialog->getDisabledTouchables()->count(), 0);
    dialog->removeFromParent();
    dialog->release();
}

TEST_F(ScreenBaseTest, TheLayerListenerRunsAtPriorityThirtyAndClaimsNothing) {
    start("phone");
    TestScreen* screen = showScreen(false);
    int below = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&below](engine::Touch*, engine::Event*) {
        ++below;
        return true;
    };
    // Lower fixed priorities run first, so 31 comes right after the layer's 30. That this listener
    // still gets its touch shows that the layer did not swallow it.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 31);
    screen->setTouchEnabled(true);
    EXPECT_TRUE(screen->isTouchEnabled());
    tap(engine::Vec2(200, 200));
    EXPECT_EQ(below, 1);
    screen->disableTouchFor(nullptr);
    EXPECT_FALSE(screen->isTouchEnabled());
    screen->enableTouchFor(nullptr);
    EXPECT_TRUE(screen->isTouchEnabled());
    screen->removeFromParent();
    EXPECT_FALSE(screen->isTouchEnabled());
    // The callback holds a reference to the local counter, so it must not stay registered after
    // the test returns.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ScreenBaseTest, TheOverlayGoesWithItsNodesOnTheBeganTouchOnly) {
    start("phone");
    TestScreen* screen = showScreen(false);
    engine::Node* shown = engine::Node::create();
    // One above the mask holder's 1000, so the node stays visible over the mask.
    screen->addChild(shown, 1001);
    // The null ends the argument list. The holder is put at the front of the overlay nodes and
    // shown follows it, hence the count of two.
    screen->addOverlayMask(engine::__Array::create(shown, nullptr));
    ASSERT_EQ(screen->getOverlayNodes()->count(), 2);
    auto* holder = static_cast<engine::Node*>(screen->getOverlayNodes()->getObjectAtIndex(0));
    EXPECT_EQ(holder->getLocalZOrder(), 1000);
    auto* mask = dynamic_cast<engine::ui::Button*>(holder->getChildren().at(0));
    ASSERT_NE(mask, nullptr);
    // The 8 by 8 mask picture is stretched to the whole view, by 60 across and 40 up, so that a
    // touch anywhere meets it.
    EXPECT_FLOAT_EQ(mask->getBoundingBox().size.width, 480);
    EXPECT_FLOAT_EQ(mask->getBoundingBox().size.height, 320);
    frame();
    screen->removeOverlayNodes(mask, Widget::TouchEventType::ENDED);
    screen->removeOverlayNodes(mask, Widget::TouchEventType::MOVED);
    EXPECT_EQ(shown->getParent(), screen);
    // Both nodes are about to leave their parents, and without these references they could be gone
    // before the checks.
    shown->retain();
    holder->retain();
    // The point is away from the centre on purpose: the mask has to react over its whole area.
    touch(Phase::Begin, engine::Vec2(300, 100));
    EXPECT_EQ(shown->getParent(), nullptr);
    EXPECT_EQ(holder->getParent(), nullptr);
    EXPECT_EQ(screen->getOverlayNodes()->count(), 0);
    touch(Phase::End, engine::Vec2(300, 100));
    shown->release();
    holder->release();
}

// Records which gate callbacks ran.
class StoreDialogTest : public ScreenBaseTest {
protected:
    void SetUp() override {
        ScreenBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        start("phone");
        // Shown with its buttons, because the gate test also checks that the pause button is
        // switched off and on.
        screen = showScreen();
        screen->setTouchEnabled(true);
    }
    // Null means no gate is shown, so the tests use this both to fetch the gate and to check that
    // it has gone. The gate is looked for beside the screen, on the scene.
    NumericParentalGateScene* findGate() const {
        for (engine::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<NumericParentalGateScene*>(child)) return found;
        }
        return nullptr;
    }
    std::vector<std::string> events() const { return EventTracker::getInstance()->getRecords(); }
    TestScreen* screen = nullptr;
};

TEST_F(StoreDialogTest, DirectOpensTheReviewPage) {
    screen->showStoreDialog(engine::__String::create("RateFromHome"), true);
    // The event with the caller's own name comes first, and the one for the opened page follows at
    // once, with no gate event between them.
    EXPECT_EQ(events(), (std::vector<std::string>{"event Setup/RateFromHome/", "event Setup/AppStoreAppOpenedForRating/"}));
    EXPECT_TRUE(logged("#######Taking them to the appstore: 1000000006"));
}

TEST_F(StoreDialogTest, WithoutAGateItOnlyLogs) {
    screen->showStoreDialog(engine::__String::create("RateFromHome"), false);
    // The caller's event is recorded even though no gate can be built.
    EXPECT_EQ(events(), std::vector<std::string>{"event Setup/RateFromHome/"});
    EXPECT_TRUE(logged("No parental gate could be built; the review page stays closed"));
    // With no gate to close again, the controls have to stay on, or the screen would be stuck.
    EXPECT_TRUE(screen->isTouchEnabled());
}

TEST_F(StoreDialogTest, PassingTheGateOpensTheReviewPageAndLeavingItDoesNot) {
    ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
    for (bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        // Both rounds share one tracker, so the first round's records would otherwise show up in
        // the second.
        EventTracker::getInstance()->clearRecords();
        screen->showStoreDialog(engine::__String::create("RateFromHome"), false);
        NumericParentalGateScene* shown = findGate();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getLocalZOrder(), ZorvantaLayerBase::kParentalGateZ);
        EXPECT_STREQ(shown->getReason()->getCString(), "parentalGateForRateUs");
        // Modal: the screen and its buttons are off while the gate is there.
        EXPECT_FALSE(screen->isTouchEnabled());
        EXPECT_FALSE(dynamic_cast<engine::ui::Button*>(screen->getPauseButton())->isTouchEnabled());
        if (pass) {
            // Stands in for a solved gate, while the back action below is the way out without
            // solving it. Either way the gate must go and give the controls back.
            shown->onGateCleared();
        } else {
            shown->handleBack(nullptr);
        }
        EXPECT_EQ(findGate(), nullptr);
        EXPECT_TRUE(screen->isTouchEnabled());
        EXPECT_TRUE(dynamic_cast<engine::ui::Button*>(screen->getPauseButton())->isTouchEnabled());
        const std::vector<std::string> expected =
            pass ? std::vector<std::string>{"event Setup/RateFromHome/", "event Setup/RateUsClearedAgeGate/",
                                            "event Setup/AppStoreAppOpenedForRating/"}
                 : std::vector<std::string>{"event Setup/RateFromHome/", "event Setup/RateUsFailedAgeGate/"};
        // Compares the whole list, so leaving the gate must record the failure and no opened page.
        EXPECT_EQ(events(), expected);
    }
}

TEST_F(ScreenBaseTest, DefaultMusicFollowsTheEdition) {
    start("phone");
    struct Case {
        const char* bundle;
        const char* music;
    };
    const std::string folder = "Game-Assets/audio/music/background/";
    const std::string mansion = folder + "06 - Adventure Kid Game Pack II - The Enchanted Mansion.mp3";
    const std::string jungle = folder + "03 - Adventure Kid Game Pack II - The Jungle.mp3";
    const std::string second = folder + "04 - Adventure Kid Game Pack I - Second level.aac";
    // The plain identifier is also the beginning of the longer ones, so a lookup by prefix could
    // pick the wrong track. Paid and free editions share theirs. The pointers stay good because
    // the strings above live through the loop.
    for (const Case& c : {Case{"com.zorvanta.orrinvale", second.c_str()}, Case{"com.zorvanta.orrinvalefree", second.c_str()},
                          Case{"com.zorvanta.orrinvale-compensation", mansion.c_str()},
                          Case{"com.zorvanta.orrinvale-compensation-free", mansion.c_str()},
                          Case{"com.zorvanta.orrinvale-fire-water", jungle.c_str()},
                          Case{"com.zorvanta.orrinvale-fire-water-free", jungle.c_str()},
                          Case{"com.zorvanta.brasselquest2", second.c_str()}}) {
        // The identifier is shared by the whole process and the music depends on it, so it is set
        // before the screen is made and put back after the loop.
        engine::MainBundle::setIdentifier(c.bundle);
        TestScreen* screen = showScreen(false);
        screen->playDefaultBackgroundMusic();
        EXPECT_STREQ(Session::getInstance()->getCurrentMusic()->getCString(), c.music) << c.bundle;
        // Clears the track, so a case that sets no music cannot pass on the track of the case
        // before.
        screen->clearBackgroundMusic();
        EXPECT_EQ(ZorvantaUtil::getCurrentMusic(), nullptr);
    }
    engine::MainBundle::setIdentifier(engine::MainBundle::DEFAULT_IDENTIFIER);
}

TEST_F(ScreenBaseTest, EntryAndExitAreLoggedWithTheClassName) {
    start("phone");
    TestScreen* screen = TestScreen::create(false);
    // Set before the screen is added, because the entry line with the name is written at that
    // moment.
    screen->setName("first");
    EXPECT_TRUE(logged("init happened"));
    scene->addChild(screen);
    EXPECT_TRUE(logged("ENTERING the scene: TestScreen with name: first"));
    screen->removeFromParent();
    EXPECT_TRUE(logged("EXITING the scene: TestScreen"));
}

TEST_F(ScreenBaseTest, TheActivityIndicatorComesAndGoesWithItsTag) {
    std::vector<std::string> frames;
    // The sheet is written before start, with twelve frames numbered from 1 and not from 0.
    for (int i = 1; i <= 12; ++i) frames.push_back("activityindicator_" + std::to_string(i) + ".gif");
    writeSheet("Assets/image/zorvanta/loading/activityindicator", frames, 8, 8, engine::Color4B(9, 9, 9, 255));
    start("phone");
    TestScreen* screen = showScreen(false);
    // Hiding with no indicator there has to do nothing.
    screen->hideActivityIndicator();
    screen->showActivityIndicator();
    auto* indicator = dynamic_cast<EngActivityIndicator*>(screen->getChildByTag(ZorvantaLayerBase::kActivityIndicatorTag));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getLocalZOrder(), 100);
    EXPECT_TRUE(indicator->isAnimating());
    screen->hideActivityIndicator();
    EXPECT_EQ(screen->getChildByTag(ZorvantaLayerBase::kActivityIndicatorTag), nullptr);
}

TEST_F(ScreenBaseTest, TheIconButtonsSitWhereTheyShouldAndAct) {
    start("phone");
    // The last scene is never popped, so the quit further down needs a second one to remove.
    director->pushScene(engine::Scene::create());
    frame();
    auto* screen = TestScreen::create(false);
    director->getRunningScene()->addChild(screen);
    const float h = screen->getVisibleSize().height;

    IconWithText* go = screen->addGoButton(engine::Vec2(240, 100));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->getTag(), ZorvantaLayerBase::kGoButtonTag);
    EXPECT_EQ(go->getLocalZOrder(), 1002);
    // On the 320 high phone the icon is 40 high.
    EXPECT_NEAR(go->getIconSprite()->getBoundingBox().size.height, h / 8, 1e-3f);
    EXPECT_EQ(go->getLabel()->getOpacity(), 191);
    // The label sits slightly above the icon's centre: 320 * 5 / 768 is 2.08, so its y is 102.08.
    EXPECT_EQ(go->getLabel()->getPosition(), engine::Vec2(240, 100 + h * 5 / 768));

    screen->addBackIconButton();
    auto* backIcon = dynamic_cast<IconWithText*>(screen->getBackIconButton());
    ASSERT_NE(backIcon, nullptr);
    EXPECT_EQ(backIcon->getLocalZOrder(), 10);
    const float s = backIcon->getIconScale();
    EXPECT_NEAR(32 * s, h / 6, 1e-3f);
    // The icon is 320 / 6 = 53.33 high, and three quarters of that is 40, so the centre lies at
    // 40, 280.
    EXPECT_EQ(backIcon->getIconPosition(), engine::Vec2(32 * s * 3 / 4, h - 32 * s * 3 / 4));
    frame();

    // A tap released on the go icon calls the go action.
    tap(engine::Vec2(240, 100));
    EXPECT_EQ(screen->goClicks, 1);
    // A tap on the back icon quits: 0.01 s later the scene is popped.
    tap(backIcon->getIconPosition());
    // A few frames let the short delay run out, since the pop does not come with the tap.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(director->getSceneCount(), 1u);

    // The exit icon runs the back action: the screen goes and the scene is popped.
    director->pushScene(engine::Scene::create());
    frame();
    auto* exitScreen = TestScreen::create(false);
    director->getRunningScene()->addChild(exitScreen);
    exitScreen->addExitButton(engine::Vec2(300, 200));
    IconWithText* exitIcon = nullptr;
    // The screen was made without buttons, so the exit icon is the one icon among its children and
    // can be found by type.
    for (engine::Node* child : exitScreen->getChildren()) {
        if (auto* icon = dynamic_cast<IconWithText*>(child)) exitIcon = icon;
    }
    ASSERT_NE(exitIcon, nullptr);
    // The exit icon carries the same tag as the back icon, so a lookup by tag cannot tell them
    // apart.
    EXPECT_EQ(exitIcon->getTag(), ZorvantaLayerBase::kBackIconTag);
    EXPECT_NEAR(exitIcon->getIconSprite()->getBoundingBox().size.height, h / 9, 1e-3f);
    EXPECT_EQ(exitIcon->getLabel()->getString(), "Exit");
    frame();
    // The tap removes the screen at once, and its parent is read after that.
    exitScreen->retain();
    tap(engine::Vec2(300, 200));
    EXPECT_EQ(exitScreen->getParent(), nullptr);
    exitScreen->release();
    // One frame is enough here, because the back action does not wait as the quit does.
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
}

TEST_F(ScreenBaseTest, ThePopupBackgroundFillsTheWindowAndTheCheckBoxUsesTheControlsPictures) {
    start("phone");
    engine::Sprite* popup = ZorvantaUtil::getInstance()->createPopupBackground();
    ASSERT_NE(popup, nullptr);
    // The 16 by 16 picture is stretched by 30 across and 20 up, without keeping its shape.
    EXPECT_FLOAT_EQ(popup->getBoundingBox().size.width, 480);
    EXPECT_FLOAT_EQ(popup->getBoundingBox().size.height, 320);
    // Written before the check box is made, which takes its size of 20 by 20 from these pictures.
    for (const char* name : {"check_box_normal", "check_box_normal_press", "check_box_active",
                             "check_box_normal_disable", "check_box_active_disable"}) {
        writePicture(std::string("Assets/image/zorvanta/controls/") + name + ".png", 20, 20,
                     engine::Color4B(1, 2, 3, 255));
    }
    engine::ui::CheckBox* box = ZorvantaUtil::getInstance()->createCheckBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), engine::Size(20, 20));
}

TEST_F(ScreenBaseTest, StateChangesOnlyOnANewValue) {
    start("phone");
    TestScreen* screen = TestScreen::create(false);
    // The state starts as false, so setting false again is not a change and must not raise the
    // flag.
    screen->changeState(false);
    EXPECT_FALSE(screen->getStateChanged());
    screen->changeState(true);
    EXPECT_TRUE(screen->getStateChanged());
    EXPECT_TRUE(screen->getState());
    EXPECT_TRUE(screen->canContinueByDefault());
    // A screen that does not override this makes no level.
    EXPECT_EQ(screen->createLevelScene(), nullptr);
    // SetUp cleared the builder, so no scene comes back, and the null model is accepted.
    EXPECT_EQ(buildLevelScene(nullptr), nullptr);
}

} // namespace
