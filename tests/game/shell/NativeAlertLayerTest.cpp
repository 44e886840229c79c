/*
 * Checks the alert that the game draws itself as a layer over the running scene: its buttons and
 * text, its hold on touches and on Escape, and its move from scene to scene. The fixture installs
 * the presenter globally, so alerts raised through engine::NativeAlert end up as a
 * NativeAlertLayer among the scene's children. Answers are collected as "tag:type" strings, where
 * the expected types are -1 for cancel, 1 for the return button and 0 for the other one. Tests
 * raise an alert, send touches or key events, let frames pass, then compare the answers and look
 * for the layer.
 */
#include "game/shell/NativeAlertLayer.h"

#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/text/Label.h"
#include "game/shell/AppLaunch.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NativeAlertLayerTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // Returning from the base SetUp() does not end this one, so a skip or fatal failure there
        // has to be checked before the view is used.
        if (IsSkipped() || HasFatalFailure()) return;
        startView("phone");
        engine::NativeAlertPresenter::set(&presenter);
        // A listener under the alert that counts the touches reaching it.
        below = engine::EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBelow;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(below, 30);
    }
    void TearDown() override {
        // The presenter is a member of this fixture, so the global pointer is cleared before the
        // fixture goes away and before the base takes the view down.
        engine::NativeAlertPresenter::set(nullptr);
        ShellViewTest::TearDown();
    }

    // Searches the direct children of the fixture's own scene, not of whichever scene the director
    // runs. A test that switches scenes has to reassign scene or count by other means. With two
    // alerts up it gives the first in child order.
    NativeAlertLayer* shownLayer() {
        for (engine::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<NativeAlertLayer*>(child)) return layer;
        }
        return nullptr;
    }

    void show(const char* cancel, const char* ret, const char* other, int tag) {
        engine::NativeAlert::showWithCallback("Title", "Message", cancel, ret, other, tag,
                                              [this](int t, engine::NativeAlert::ButtonType type) {
                                                  answers.push_back(std::to_string(t) + ":" +
                                                                    std::to_string(static_cast<int>(type)));
                                              });
    }

    // Escape as the window delivers it: the back key, pressed or released.
    void escape(bool pressed) {
        engine::EventKeyboard key(engine::EventKeyboard::KeyCode::KEY_BACK, pressed);
        director->getEventDispatcher()->dispatchEvent(&key);
    }

    NativeAlertLayerPresenter presenter;
    engine::EventListenerTouchOneByOne* below = nullptr;
    int touchesBelow = 0;
    std::vector<std::string> answers;
};

TEST_F(NativeAlertLayerTest, ButtonsFollowTheTitlesAndEachTapAnswersWithItsTypeAndTheTag) {
    struct Case {
        const char* cancel;
        const char* ret;
        const char* other;
        size_t buttons;
        // An index among the buttons shown, not among the three titles: with "Only" as the sole
        // title, index 0 is the other button and answers 0.
        size_t pressed;
        const char* answer;
    };
    // An empty title makes no button. With all three set, the order is cancel, return, other, so
    // index 2 answers "7:0" and index 1 answers "7:1".
    for (const Case& c : {Case{"Review", "Maybe later!", "", 2, 0, "7:-1"}, Case{"Review", "Maybe later!", "", 2, 1, "7:1"},
                          Case{"", "", "Only", 1, 0, "7:0"}, Case{"No", "Yes", "Other", 3, 2, "7:0"},
                          Case{"No", "Yes", "Other", 3, 1, "7:1"}}) {
        answers.clear();
        show(c.cancel, c.ret, c.other, 7);
        NativeAlertLayer* layer = shownLayer();
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->getButtonCount(), c.buttons);
        // Side by side, left to right in the alert's order, inside the window.
        for (size_t i = 1; i < c.buttons; ++i) {
            EXPECT_GT(layer->getButtonRect(i).getMinX(), layer->getButtonRect(i - 1).getMaxX());
            EXPECT_FLOAT_EQ(layer->getButtonRect(i).size.width, layer->getButtonRect(0).size.width);
        }
        EXPECT_GE(layer->getButtonRect(0).getMinX(), 0.0f);
        EXPECT_LE(layer->getButtonRect(c.buttons - 1).getMaxX(), 480.0f);
        EXPECT_EQ(layer->getTitleLabel()->getString(), "Title");
        frame();
        tap(engine::Vec2(layer->getButtonRect(c.pressed).getMidX(), layer->getButtonRect(c.pressed).getMidY()));
        EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << c.cancel << c.ret << c.other << c.pressed;
        // The layer has to be gone as soon as the tap is over, before another frame runs.
        EXPECT_EQ(shownLayer(), nullptr);
        frame();
    }
    // Checked once after the loop, so it covers the taps of all five cases.
    EXPECT_EQ(touchesBelow, 0);
}

TEST_F(NativeAlertLayerTest, AWordWiderThanThePanelIsShownSmallerAndNeverBroken) {
    struct Case {
        const char* message;
        int lines;
        bool smaller;
    };
    // The expected line count is the number of newlines plus one: three in the first message make
    // four. The path there has no space to break at, which is why that message has to shrink.
    const Case cases[] = {
        {"The damaged file is kept, named\nzorvanta-db.sqlite.damaged-2026-12-15-2\nin the folder\n"
         "/home/a-rather-long-user-name/.local/share/orrinvale",
         4, true},
        {"Short words only", 1, false},
        // Japanese and Chinese set no spaces: a line may break around each
        // kana and ideograph, so none of it is a word too wide.
        {"さいしんのプライバシーポリシーをみるには、インターネットにつないでください", 1, false},
        {"你输入的登录名似乎无效。如果是第一次登录，请确认网络连接正常。", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        engine::NativeAlert::show("Title", c.message, "OK");
        NativeAlertLayer* layer = shownLayer();
        ASSERT_NE(layer, nullptr);
        engine::Label* message = layer->getMessageLabel();
        EXPECT_EQ(message->getStringNumLines(), c.lines);
        // The title's size sets the threshold: with a title of 24 it is about 20, so a message at
        // 18 counts as smaller and one at 22 does not.
        EXPECT_EQ(message->getSystemFontSize() < layer->getTitleLabel()->getSystemFontSize() / 1.2f, c.smaller);
        EXPECT_LE(message->getContentSize().width, 480.0f);
        // These alerts have no callback and are not tapped. Left in place, this layer would be the
        // one shownLayer() finds for the next message.
        layer->removeFromParent();
        frame();
    }
}

TEST_F(NativeAlertLayerTest, TheLayerTakesEveryTouchWhileShownAndDimsTheWindow) {
    // White makes the dimming measurable, and z-order -1 keeps it behind the alert.
    auto* backdrop = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255));
    scene->addChild(backdrop, -1);
    show("Cancel", "", "", 3);
    NativeAlertLayer* layer = shownLayer();
    ASSERT_NE(layer, nullptr);
    frame();
    readFrame();
    // The corners show the white backdrop under the dimming.
    const engine::Color4B corner = pixelAt(engine::Vec2(2, 2));
    // Between roughly 40 and 60 percent of the white's 255 has to come through, so both a missing
    // dimming and an almost black one fail.
    EXPECT_LT(corner.r, 160);
    EXPECT_GT(corner.r, 100);

    // Off the buttons, and a press that slides off its button, answer nothing.
    tap(engine::Vec2(5, 300));
    const engine::Rect button = layer->getButtonRect(0);
    touch(Phase::Begin, engine::Vec2(button.getMidX(), button.getMidY()));
    touch(Phase::End, engine::Vec2(5, 5));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_EQ(shownLayer(), layer);

    tap(engine::Vec2(button.getMidX(), button.getMidY()));
    EXPECT_EQ(answers, std::vector<std::string>{"3:-1"});
    // The frame after the answer comes before the next tap, which then lands on the same spot as
    // the earlier one. The count was 0 until now, so the 1 shows that the alert alone had kept
    // that touch away.
    frame();
    tap(engine::Vec2(5, 300));
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(NativeAlertLayerTest, EscapeAnswersAsTheCancelButtonAndNeverReachesTheScreenBehind) {
    // The game's back key over a screen it would pop.
    setUpBackKeyHandling(director);
    // The fixture's scene is replaced so that shownLayer() searches the pushed one. With two
    // scenes on the stack, an Escape that leaked through the alert would show as a count of 1.
    scene = engine::Scene::create();
    director->pushScene(scene);
    frame();
    ASSERT_EQ(director->getSceneCount(), 2u);
    struct Case {
        const char* cancel;
        const char* ret;
        const char* other;
        const char* answer; // "" when Escape chooses nothing and the alert stays
    };
    // Escape takes the cancel button when there is one, or else a button that stands alone. "Yes"
    // and "Other" without a cancel leave no clear choice, so nothing is answered.
    const Case cases[] = {
        {"Review", "Maybe later!", "", "7:-1"}, {"No", "Yes", "Other", "7:-1"}, {"Ok", "", "", "7:-1"},
        {"", "", "Only", "7:0"},               {"", "Yes", "Other", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cancel) + "/" + c.ret + "/" + c.other);
        answers.clear();
        show(c.cancel, c.ret, c.other, 7);
        NativeAlertLayer* layer = shownLayer();
        ASSERT_NE(layer, nullptr);
        frame();
        escape(true);
        escape(false);
        frame();
        // *c.answer reads the first character, which is zero for "", so that row expects an empty
        // list and a layer still on the scene.
        EXPECT_EQ(answers, *c.answer ? std::vector<std::string>{c.answer} : std::vector<std::string>{});
        EXPECT_EQ(shownLayer() != nullptr, !*c.answer);
        EXPECT_EQ(director->getSceneCount(), 2u);
        // The row that Escape cannot answer leaves its alert up; it is taken off here so that the
        // next row starts without one.
        if (NativeAlertLayer* left = shownLayer()) left->removeFromParent();
        frame();
    }

    // A release whose press came before the alert answers nothing either.
    answers.clear();
    escape(true);
    show("Cancel", "", "", 3);
    escape(false);
    frame();
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(shownLayer(), nullptr);
    // The press reached the screen before the alert existed and the release came after, yet no
    // scene was popped. The alert stays usable: a full press and release next does answer it.
    EXPECT_EQ(director->getSceneCount(), 2u);
    escape(true);
    escape(false);
    EXPECT_EQ(answers, std::vector<std::string>{"3:-1"});

    // Once the alert is gone, Escape is the screen's back key again.
    frame();
    escape(true);
    escape(false);
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    // Still the one answer from before: the last Escape popped the scene and reached no alert
    // callback.
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(NativeAlertLayerTest, OfTwoAlertsEscapeClosesTheOneOnTopFirst) {
    show("First", "", "", 1);
    show("Second", "", "", 2);
    frame();
    escape(true);
    escape(false);
    // One press and release must close a single alert. If both layers handled the same key, "1:-1"
    // would already be in the list.
    EXPECT_EQ(answers, std::vector<std::string>{"2:-1"});
    frame();
    escape(true);
    escape(false);
    EXPECT_EQ(answers, (std::vector<std::string>{"2:-1", "1:-1"}));
}

TEST_F(NativeAlertLayerTest, AnUnansweredAlertStaysOverWhicheverSceneRuns) {
    // The member scene stays as it is while others are pushed, so from here alertsOn() is used,
    // which takes the scene to search.
    engine::Scene* first = scene;
    // The move comes a tick or two after the switch of scenes.
    auto settle = [this] {
        for (int i = 0; i < 3; ++i) frame();
    };
    auto alertsOn = [](engine::Scene* on) {
        int count = 0;
        // Counts instead of stopping at the first match, so an alert copied to the new scene
        // rather than moved would show up.
        for (engine::Node* child : on->getChildren()) count += dynamic_cast<NativeAlertLayer*>(child) != nullptr;
        return count;
    };
    show("OK", "", "", 4);
    NativeAlertLayer* layer = shownLayer();
    ASSERT_NE(layer, nullptr);

    // A scene pushed over it, then one that replaces that: the alert goes along.
    engine::Scene* pushed = engine::Scene::create();
    director->pushScene(pushed);
    settle();
    EXPECT_EQ(alertsOn(pushed), 1);
    EXPECT_EQ(alertsOn(first), 0);
    engine::Scene* replacing = engine::Scene::create();
    // popScene() below drops the director's hold on this scene, while its children are still read
    // afterwards. The reference is given back once that check is done.
    replacing->retain();
    director->replaceScene(replacing);
    settle();
    EXPECT_EQ(alertsOn(replacing), 1);
    EXPECT_TRUE(answers.empty());

    // Answered there, it does not come back with the scene below.
    tap(engine::Vec2(layer->getButtonRect(0).getMidX(), layer->getButtonRect(0).getMidY()));
    EXPECT_EQ(answers, std::vector<std::string>{"4:-1"});
    director->popScene();
    settle();
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(alertsOn(first), 0);
    EXPECT_EQ(alertsOn(replacing), 0);
    replacing->release();

    // An alert taken off its running scene by the program stays off.
    show("OK", "", "", 5);
    // Taking the layer off by hand while its scene keeps running must not be mistaken for a scene
    // switch, or the alert would be put back during the frames that follow.
    shownLayer()->removeFromParent();
    settle();
    EXPECT_EQ(alertsOn(first), 0);
}

TEST_F(NativeAlertLayerTest, WithoutARunningSceneTheAlertGoesUnanswered) {
    director->popScene();
    frame();
    // With the last scene popped there is nothing to put a layer on. The call has to return
    // without invoking the callback, so a caller cannot count on getting an answer.
    show("Cancel", "", "", 3);
    EXPECT_TRUE(answers.empty());
}

} // namespace
