// The numeric parental gate through real touches on a headless view: the
// digits keyed in order pass it, anything else shakes and empties the
// answer, the back button leaves it, and nothing beneath takes a touch
// while it shows.

#include "engine/director/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/ServerSettings.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/game/shell/GateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gatetest::FixedDigits;

class ParentalGateTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        writeSheet("gate_ui", {"red_back.png", "popup_background.png"}, 32, 32, engine::Color4B(0, 0, 255, 255));
        writePicture("beneath.png", 40, 40, engine::Color4B(255, 0, 0, 255));
        gatetest::writeGatePictures(
            [this](const std::string& name, int w, int h, engine::Color4B c) { writePicture(name, w, h, c); });
        startView("phone");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gate_ui.plist");
    }

    // A gate built as callers build it, shown and added to the scene; the
    // slide-in has ended when this returns.
    NumericParentalGateScene* openGate() {
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
        NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
        EXPECT_NE(gate, nullptr);
        if (!gate) return nullptr;
        gate->show(
            engine::__String::create("parentalGateForDeleteStudent"),
            [this](engine::__String* reason) { cleared.push_back(reason ? reason->getCString() : "(null)"); },
            [this]() { ++failed; }, [this]() { ++shown; });
        scene->addChild(gate, ZorvantaLayerBase::kParentalGateZ);
        frames(30);
        return gate;
    }

    void TearDown() override {
        ServerSettings::setParentalGateBuilder(nullptr);
        ShellViewTest::TearDown();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    void key(NumericParentalGateScene* gate, int k) {
        IconWithText* pad = gatetest::keyOf(gate, k);
        ASSERT_NE(pad, nullptr) << k;
        tap(gatetest::iconCentre(pad));
        frame();
    }

    std::string slotText(NumericParentalGateScene* gate, int k) {
        IconWithText* slot = gatetest::slotOf(gate, k);
        return slot && slot->getLabel() ? slot->getLabel()->getString() : "(none)";
    }

    bool onScene(engine::Node* node) const { return node->getParent() == scene; }

    std::vector<std::string> cleared;
    int failed = 0;
    int shown = 0;
};

TEST_F(ParentalGateTest, TheDigitsInOrderClearItAFifthOfASecondAfterTheFifthKey) {
    // Draws 13, 20, 7, 7, 41 give the digits 3, 0, 7, 7, 1: a repeat and a 0.
    FixedDigits digits({13, 20, 7, 7, 41});
    NumericParentalGateScene* gate = openGate();
    ASSERT_NE(gate, nullptr);
    gate->retain();
    EXPECT_EQ(shown, 1);
    const int question[] = {3, 0, 7, 7, 1};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(gate->getQuestionDigit(k), question[k]);
    for (int k = 0; k < 5; ++k) key(gate, question[k]);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(slotText(gate, k), std::to_string(question[k]));
    // A sixth digit changes nothing.
    key(gate, 9);
    EXPECT_EQ(gate->getEntries()->count(), 5);
    EXPECT_EQ(slotText(gate, 4), "1");
    EXPECT_TRUE(cleared.empty());
    // 0.2 s after the fifth key (two frames have passed since).
    frames(8);
    EXPECT_TRUE(cleared.empty());
    frames(4);
    EXPECT_EQ(cleared, std::vector<std::string>{"parentalGateForDeleteStudent"});
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(gate->getParent(), nullptr);
    gate->release();
}

TEST_F(ParentalGateTest, AnotherOrderShakesTheSlotsAndEmptiesTheAnswer) {
    FixedDigits digits({1, 2, 3, 4, 5});
    NumericParentalGateScene* gate = openGate();
    ASSERT_NE(gate, nullptr);
    for (int k : {2, 1, 3, 4, 5}) key(gate, k);
    // Emptied at once: the next key starts a new answer while the slots shake.
    EXPECT_EQ(gate->getEntries()->count(), 0);
    EXPECT_EQ(slotText(gate, 0), "2");
    engine::Sprite* icon = gatetest::slotOf(gate, 2)->getIconSprite();
    const engine::Vec2 rest = icon->getPosition();
    frames(18); // 0.2 s wait, then the shake moves the slot
    EXPECT_NE(icon->getPosition(), rest);
    EXPECT_EQ(slotText(gate, 0), "2");
    frames(12); // past 0.45 s: still, and every slot empty
    EXPECT_EQ(icon->getPosition(), rest);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(slotText(gate, k), "") << k;
    EXPECT_TRUE(cleared.empty());
    // The same question may be tried again.
    for (int k : {1, 2, 3, 4, 5}) key(gate, k);
    frames(13);
    EXPECT_EQ(cleared.size(), 1u);
}

TEST_F(ParentalGateTest, DeleteRemovesTheLastDigitAndOnEmptyChangesNothing) {
    FixedDigits digits({6, 6, 6, 6, 6});
    NumericParentalGateScene* gate = openGate();
    ASSERT_NE(gate, nullptr);
    key(gate, NumericParentalGateScene::kDeleteKey);
    EXPECT_EQ(gate->getEntries()->count(), 0);
    EXPECT_EQ(slotText(gate, 0), "");
    key(gate, 6);
    key(gate, 5);
    key(gate, NumericParentalGateScene::kDeleteKey);
    EXPECT_EQ(gate->getEntries()->count(), 1);
    EXPECT_EQ(slotText(gate, 0), "6");
    EXPECT_EQ(slotText(gate, 1), "");
    for (int k = 0; k < 4; ++k) key(gate, 6);
    frames(13);
    EXPECT_EQ(cleared.size(), 1u);
}

TEST_F(ParentalGateTest, TheBackButtonFailsIt) {
    FixedDigits digits({1, 2, 3, 4, 5});
    NumericParentalGateScene* gate = openGate();
    ASSERT_NE(gate, nullptr);
    gate->retain();
    engine::Node* back = gate->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLocalZOrder(), 4);
    tap(back->getParent()->convertToWorldSpace(back->getPosition()));
    frame();
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(gate->getParent(), nullptr);
    // Gone before it was passed: the reason was given back once.
    EXPECT_EQ(gate->getReason(), nullptr);
    gate->release();
}

TEST_F(ParentalGateTest, AButtonBeneathTakesNoTouchWhileItShowsAndDoesAfterwards) {
    FixedDigits digits({4, 4, 4, 4, 4});
    auto* beneath = engine::ui::Button::create("beneath.png");
    ASSERT_NE(beneath, nullptr);
    const engine::Size window = director->getWinSize();
    // Under the gate's pad, where the gate itself has no control.
    beneath->setPosition(engine::Vec2(window.width * 0.1f, window.height * 0.1f));
    int presses = 0;
    beneath->addTouchEventListener([&presses](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::BEGAN) ++presses;
    });
    scene->addChild(beneath);
    frame();
    NumericParentalGateScene* gate = openGate();
    ASSERT_NE(gate, nullptr);
    tap(beneath->getPosition());
    frame();
    EXPECT_EQ(presses, 0);
    for (int k = 0; k < 5; ++k) key(gate, 4);
    frames(13);
    ASSERT_EQ(cleared.size(), 1u);
    tap(beneath->getPosition());
    frame();
    EXPECT_EQ(presses, 1);
}

TEST_F(ParentalGateTest, AGateThatNeverEnteredReleasesItsReasonOnce) {
    auto* reason = engine::__String::create("parentalGateForRateUs");
    reason->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned before = reason->getReferenceCount();
    {
        NumericParentalGateScene* gate = NumericParentalGateScene::create();
        ASSERT_NE(gate, nullptr);
        gate->retain();
        gate->show(reason, nullptr, nullptr, nullptr);
        EXPECT_EQ(reason->getReferenceCount(), before + 1);
        // A caller that drops a gate it never added ends its slide-in too.
        gate->cleanup();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        gate->release();
    }
    EXPECT_EQ(reason->getReferenceCount(), before);
    reason->release();
}

} // namespace
