/*
 * Sends touches into a running scene and compares the log of what the widgets did, so the order of
 * callbacks is checked as well as their presence. The button helper makes widgets that write their
 * looks, touch phases, clicks and focus changes into the fixture's one log. Tests clear that log
 * after their setup, touch at frame points and read what was added. Beyond the order of events
 * they cover which widget claims a touch, given visibility, enabled state, ancestors, clipping,
 * cameras and the area grown around small widgets.
 */
#include "UiTestSupport.h"

#include "engine/scene/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::Layout;
using ui::Widget;

class WidgetTouchTest : public UiViewFixture {
protected:
    // A touch-enabled 100 x 100 widget whose box starts at the corner, logging
    // its looks, touch callbacks ("<name> <phase>"), clicks and focus changes.
    TestWidget* button(const std::string& name, Node* parent, const Vec2& corner = Vec2(100, 100),
                       const Size& size = Size(100, 100)) {
        TestWidget* widget = TestWidget::create(name, &log, size);
        // With the anchor at zero the position is the lower left corner, so a default button
        // covers (100, 100) to (200, 200).
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(corner);
        widget->setTouchEnabled(true);
        listen(widget);
        parent->addChild(widget);
        return widget;
    }

    // Both callbacks find the widget's name through the sender, so one pair of lambdas serves
    // whichever widget it is added to. The sender is cast without a check and has to be a Widget.
    void listen(Widget* widget) {
        widget->addTouchEventListener([this](Ref* sender, Widget::TouchEventType type) {
            log.push_back(static_cast<Widget*>(sender)->getName() + " " + phaseName(type));
        });
        widget->addClickEventListener(
            [this](Ref* sender) { log.push_back(static_cast<Widget*>(sender)->getName() + " click"); });
        // Focus lines name the widget, then the one losing focus and the one gaining it, with a
        // dash for none. "b focus - b" means b gained focus that nobody held.
        recordFocusChanges(widget, &log);
    }

    Log log;
};

TEST_F(WidgetTouchTest, PhasesLooksClicksAndFocusComeInTheirOrder) {
    struct Case {
        const char* what;
        std::vector<Vec2> moves;
        Vec2 end;
        Log expected;
    };
    const Vec2 inside(150, 150);
    const Vec2 outside(300, 150);
    // Looks change only when the finger crosses the edge of the box, and the change is logged
    // before the move that caused it. In the last case the four moves give "normal, moved",
    // "moved", "pressed, moved" and "moved". A release outside adds no "normal" line, since the
    // look went back when the finger left, and it brings neither focus nor a click.
    const Case cases[] = {
        {"tap inside",
         {Vec2(160, 150)},
         inside,
         {"b pressed", "b began", "b moved", "b normal", "b focus - b", "event - b", "b ended", "b click"}},
        {"release outside", {outside}, outside, {"b pressed", "b began", "b normal", "b moved", "b cancelled"}},
        {"out and back in, the looks only change",
         {outside, Vec2(310, 150), inside, Vec2(155, 150)},
         inside,
         {"b pressed", "b began", "b normal", "b moved", "b moved", "b pressed", "b moved", "b moved",
          "b normal", "b focus - b", "event - b", "b ended", "b click"}},
    };
    for (const Case& c : cases) {
        TestWidget* b = button("b", scene);
        FocusRecorder* recorder = FocusRecorder::attach(&log);
        // The log starts empty at the first touch, so the expected lines hold nothing from the
        // setup.
        log.clear();
        touch(Phase::Begin, inside);
        for (const Vec2& point : c.moves) {
            touch(Phase::Move, point);
        }
        touch(Phase::End, c.end);
        EXPECT_EQ(log, c.expected) << c.what;
        // The button and the recorder both go before the next case. A leftover recorder would log
        // its focus event a second time, and a leftover focus would change the "-" in "b focus -
        // b".
        b->removeFromParent();
        director->getEventDispatcher()->removeEventListener(recorder);
        director->mainLoop(1.0f / 60); // the removed button goes, and its focus with it
    }
}

TEST_F(WidgetTouchTest, ACancelledTouchEndsInTheNormalLookWithoutAClick) {
    button("b", scene);
    log.clear();
    touch(Phase::Begin, Vec2(150, 150));
    // The point is still inside the box, so it is the phase and not the position that denies the
    // click and the focus.
    touch(Phase::Cancel, Vec2(150, 150));
    EXPECT_EQ(log, (Log{"b pressed", "b began", "b normal", "b cancelled"}));
}

TEST_F(WidgetTouchTest, HiddenDisabledOrDisabledAncestorWidgetsClaimNothing) {
    struct Case {
        const char* what;
        std::function<void(TestWidget* b, Widget* ancestor, Node* plain)> setUp;
    };
    const Case cases[] = {
        {"invisible", [](TestWidget* b, Widget*, Node*) { b->setVisible(false); }},
        {"disabled", [](TestWidget* b, Widget*, Node*) { b->setEnabled(false); }},
        {"disabled ancestor widget past a plain node", [](TestWidget*, Widget* a, Node*) { a->setEnabled(false); }},
        {"hidden plain ancestor", [](TestWidget*, Widget*, Node* plain) { plain->setVisible(false); }},
        {"touch switched off", [](TestWidget* b, Widget*, Node*) { b->setTouchEnabled(false); }},
    };
    for (const Case& c : cases) {
        // Behind everything, a catcher over the whole frame takes what the button does not.
        TestWidget* catcher = button("catcher", scene, Vec2::ZERO, Size(480, 320));
        // The tree is scene, ancestor widget, plain node, button. A disabled ancestor therefore
        // has to be found through a node that is not a widget.
        Widget* ancestor = Widget::create();
        Node* plain = Node::create();
        scene->addChild(ancestor);
        ancestor->addChild(plain);
        TestWidget* b = button("b", plain);
        c.setUp(b, ancestor, plain);
        log.clear();
        tap(Vec2(150, 150));
        // Ends the test on an empty log, because front() below needs an element.
        ASSERT_FALSE(log.empty()) << c.what;
        EXPECT_EQ(log.front(), "catcher pressed") << c.what;
        for (const std::string& line : log) {
            // With a start position of 0, rfind can match only at the beginning of the line, so
            // this tests for the prefix "b ".
            EXPECT_EQ(line.rfind("b ", 0), std::string::npos) << c.what << ": " << line;
        }
        catcher->removeFromParent();
        ancestor->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, TouchEnabledTwiceRegistersOneListener) {
    TestWidget* b = button("b", scene);
    // The helper has already enabled touches, so this is the second time. Swallowing is switched
    // off next so that a doubled listener would also get the touch and repeat the lines.
    b->setTouchEnabled(true);
    b->setSwallowTouches(false);
    log.clear();
    touch(Phase::Begin, Vec2(150, 150));
    EXPECT_EQ(log, (Log{"b pressed", "b began"}));
    touch(Phase::End, Vec2(150, 150));
    b->setTouchEnabled(false);
    // The swallow setting outlives the listener: it still reads false after touches are switched
    // off.
    EXPECT_FALSE(b->isSwallowTouches());
    log.clear();
    tap(Vec2(150, 150));
    EXPECT_TRUE(log.empty()) << "no listener is left behind";
}

TEST_F(WidgetTouchTest, AncestorWidgetsSeeEachPhaseBeforeTheTouchedWidgetAndAPlainNodeStopsThem) {
    // Neither ancestor is touch-enabled or given listeners by the test. Their intercept lines come
    // from the phases that the button passes up.
    TestWidget* grandparent = TestWidget::create("grandparent", &log);
    TestWidget* parent = TestWidget::create("parent", &log);
    scene->addChild(grandparent);
    grandparent->addChild(parent);
    button("b", parent);
    log.clear();
    touch(Phase::Begin, Vec2(150, 150));
    touch(Phase::Move, Vec2(160, 150));
    touch(Phase::End, Vec2(160, 150));
    // Within a phase the ancestors come nearest first and before the button's own callback. The
    // pressed look precedes their "began", while the normal look and the focus change follow their
    // "ended". No "event" line appears because no FocusRecorder is attached here.
    const Log expected = {"b pressed",
                          "parent intercept began b",
                          "grandparent intercept began b",
                          "b began",
                          "parent intercept moved b",
                          "grandparent intercept moved b",
                          "b moved",
                          "parent intercept ended b",
                          "grandparent intercept ended b",
                          "b normal",
                          "b focus - b",
                          "b ended",
                          "b click"};
    EXPECT_EQ(log, expected);

    // Released outside: the ancestors see the end too, then the button cancels.
    log.clear();
    touch(Phase::Begin, Vec2(150, 150));
    touch(Phase::Move, Vec2(400, 150));
    touch(Phase::End, Vec2(400, 150));
    const Log tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (Log{"parent intercept ended b", "grandparent intercept ended b", "b cancelled"}));

    // A plain node between parent and grandparent.
    TestWidget* top = TestWidget::create("top", &log);
    Node* plain = Node::create();
    TestWidget* middle = TestWidget::create("middle", &log);
    scene->addChild(top);
    top->addChild(plain);
    plain->addChild(middle);
    // This button covers (250, 100) to (350, 200), clear of the first one, so the tap at (300,
    // 150) reaches it alone.
    button("c", middle, Vec2(250, 100));
    log.clear();
    tap(Vec2(300, 150));
    for (const std::string& line : log) {
        EXPECT_EQ(line.rfind("top ", 0), std::string::npos) << line;
    }
    // Entry 0 is "c pressed". The widget directly above c still sees the touch, so it is the plain
    // node that keeps it from top.
    EXPECT_EQ(log.at(1), "middle intercept began c");
}

TEST_F(WidgetTouchTest, OnlyThePartOfAWidgetInsideEveryClippingLayoutIsTouchable) {
    Layout* outer = Layout::create();
    // In world space this layout covers (50, 50) to (250, 250). Together with the inner one it
    // leaves x from 150 to 250 and y from 100 to 200 of the button touchable.
    outer->setContentSize(Size(200, 200));
    outer->setPosition(Vec2(50, 50));
    outer->setClippingEnabled(true);
    scene->addChild(outer);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(200, 100));
    inner->setPosition(Vec2(100, 50)); // world (150, 100) to (350, 200)
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    outer->addChild(inner);
    button("b", inner, Vec2(-50, 0), Size(300, 100)); // world (100, 100) to (400, 200)

    // All four points lie inside the button's own box, so a refused tap is due to clipping. For
    // example (120, 150) is left of the inner layout's edge at 150, and (300, 150) is right of the
    // outer one's at 250.
    const struct {
        const char* what;
        Vec2 at;
        bool claimed;
    } cases[] = {
        {"inside both layouts", Vec2(200, 150), true},
        {"inside the outer layout only", Vec2(120, 150), false},
        {"inside the inner layout only", Vec2(300, 150), false},
        {"outside both", Vec2(380, 150), false},
    };
    for (const auto& c : cases) {
        log.clear();
        tap(c.at);
        EXPECT_EQ(!log.empty(), c.claimed) << c.what;
    }
}

TEST_F(WidgetTouchTest, AWidgetSeenOnlyByASecondCameraIsHitUnderThatCamera) {
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    second->setDepth(1);
    // Moving the camera 200 to the right shows the world 200 further left, so a frame point x
    // stands for world x + 200.
    second->setPosition3D(second->getPosition3D() + Vec3(200, 0, 0));
    scene->addChild(second);
    TestWidget* b = button("b", scene, Vec2(250, 50)); // seen by the second camera at (50, 50)
    b->setCameraMask(2);
    director->mainLoop(1.0f / 60);

    log.clear();
    // This point is inside the button's world box, (250, 50) to (350, 150), but the button's mask
    // leaves it to the second camera. There, frame point (80, 80) is world (280, 80) and hits.
    tap(Vec2(280, 80));
    EXPECT_TRUE(log.empty()) << "where the default camera would show it";
    touch(Phase::Begin, Vec2(80, 80));
    touch(Phase::Move, Vec2(90, 90));
    touch(Phase::End, Vec2(90, 90));
    EXPECT_EQ(log.back(), "b click") << "the later phases hit under the camera the touch began under";
}

TEST_F(WidgetTouchTest, AWidgetRemovedInItsEndedCallbackStillGetsItsClickThenGoes) {
    TestWidget* b = button("b", scene);
    bool destroyed = false;
    b->onDestroy = [&destroyed] { destroyed = true; };
    // This takes the place of the touch listener that the helper added, which is why the expected
    // log has no "b began" or "b ended". The click and focus callbacks stay.
    b->addTouchEventListener([&](Ref* sender, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            static_cast<Widget*>(sender)->removeFromParent();
            log.push_back("removed");
        }
    });
    director->mainLoop(1.0f / 60); // the scene is now its only owner
    log.clear();
    tap(Vec2(150, 150));
    EXPECT_EQ(log, (Log{"b pressed", "b normal", "b focus - b", "removed", "b click"}));
    // The widget outlives its removal long enough to deliver the click, yet is destroyed by the
    // time the tap returns. The focus record is cleared with it and does not dangle.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(WidgetTouchTest, FocusMovesWithReleasedTouchesCallbacksFirstThenOneEvent) {
    button("a", scene, Vec2(0, 0));
    TestWidget* b = button("b", scene, Vec2(200, 0));
    FocusRecorder::attach(&log);
    // Gives a the focus first, so that the next tap has a widget to take it from.
    tap(Vec2(50, 50));
    log.clear();
    tap(Vec2(250, 50));
    // The widget gaining focus is told before the one losing it, and the event follows both
    // callbacks.
    EXPECT_EQ(log, (Log{"b pressed", "b began", "b normal", "b focus a b", "a focus a b", "event a b", "b ended",
                        "b click"}));
    EXPECT_TRUE(b->isFocused());

    // Losing focus to nobody leaves the focused widget recorded.
    log.clear();
    b->dispatchFocusEvent(b, nullptr);
    EXPECT_EQ(log, (Log{"b focus b -", "event b -"}));
    EXPECT_FALSE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    log.clear();
    // The record still names b, so the request counts as no change and sends nothing, although
    // isFocused is false.
    b->requestFocus();
    EXPECT_TRUE(log.empty()) << "already the focused widget";
}

// Small widgets take touches on an area grown to the smallest touch size
// around them, each side no nearer than half the gap to a neighbour (the rest
// goes to the far side) and not past the window; a widget over another (a
// badge on a card) grows over it; a layout keeps its box.
TEST_F(WidgetTouchTest, SmallWidgetsTakeTouchesOnAnAreaGrownClearOfTheirNeighbours) {
    // The smallest touch size is a static setting shared by all widgets. The destructor puts it
    // back to 0 however the test ends, so later tests see ungrown areas.
    struct SmallestTouch {
        explicit SmallestTouch(float pixels) { Widget::setSmallestTouchPixels(pixels); }
        ~SmallestTouch() { Widget::setSmallestTouchPixels(0); }
    } smallest(60 * director->getOpenGLView()->getScaleY()); // 60 design units
    const float top = director->getWinSize().height;
    TestWidget* alone = button("alone", scene, Vec2(100, 100), Size(20, 20));
    TestWidget* left = button("left", scene, Vec2(300, 100), Size(20, 20));
    TestWidget* right = button("right", scene, Vec2(330, 100), Size(20, 20));
    TestWidget* corner = button("corner", scene, Vec2(0, top - 20), Size(20, 20));
    TestWidget* card = button("card", scene, Vec2(100, 180), Size(150, 80));
    // Placed in the card's own space, the badge overlaps its corner and sticks out 10 units to the
    // right and above: 140 + 20 = 160 against 150, and 70 + 20 = 90 against 80.
    TestWidget* badge = button("badge", card, Vec2(140, 70), Size(20, 20));
    Layout* panel = Layout::create();
    panel->setContentSize(Size(20, 20));
    panel->setTouchEnabled(true);
    scene->addChild(panel);
    // Areas are in the widget's own space. A 20 unit side needs 40 more to reach 60, so with room
    // all round it grows 20 each way, from -20 to 40.
    const struct {
        Widget* widget;
        Rect area;
    } cases[] = {
        {alone, Rect(-20, -20, 60, 60)},
        // 10 units apart: 5 on the near side, the other 35 on the far side.
        {left, Rect(-35, -20, 60, 60)},
        {right, Rect(-5, -20, 60, 60)},
        // In the window's top left corner: all of it inwards.
        {corner, Rect(0, -40, 60, 60)},
        {badge, Rect(-20, -20, 60, 60)},
        {panel, Rect(0, 0, 20, 20)},
    };
    for (const auto& c : cases) {
        const Rect area = c.widget->getTouchArea();
        EXPECT_NEAR(area.origin.x, c.area.origin.x, 0.01f) << c.widget->getName();
        EXPECT_NEAR(area.origin.y, c.area.origin.y, 0.01f) << c.widget->getName();
        EXPECT_NEAR(area.size.width, c.area.size.width, 0.01f) << c.widget->getName();
        EXPECT_NEAR(area.size.height, c.area.size.height, 0.01f) << c.widget->getName();
    }
    // In the scene, alone takes touches from (80, 80) to (140, 140), so x = 90 hits and x = 75
    // misses. The areas of left and right meet at x = 325, the middle of their gap, so 326 belongs
    // to right.
    log.clear();
    tap(Vec2(90, 90));   // outside the drawn box, inside the grown area
    tap(Vec2(75, 110));  // past it
    tap(Vec2(326, 110)); // the right one's side of the gap
    EXPECT_EQ(std::count(log.begin(), log.end(), "alone click"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "right click"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "left click"), 0);
}

} // namespace
} // namespace uitest
} // namespace engine
