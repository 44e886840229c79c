/*
 * Drives scroll views with touches at times the test chooses and with single engine ticks, then
 * compares the position of the inner container with worked-out numbers. That position is the key
 * to the file: on y it runs from view height minus content height, with the top showing, up to 0,
 * with the bottom showing; on x from 0 at the left down to view width minus content width.
 * makeView() logs each scroll event by name, and tests clear the log just before the step they
 * judge. Slow drags leave the content at rest, fast ones start an automatic scroll, which then
 * needs ticks to finish.
 */
#include "UiTestSupport.h"

#include "engine/actions/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::ScrollView;
using Direction = ScrollView::Direction;
using EventType = ScrollView::EventType;

// Touch locations come back through the projection, a little off whole points.
constexpr float kTouchError = 1e-2f;

// The labels are what the tests compare against, in count() and in whole logs, so renaming one
// here means renaming it there. Having no default case lets a compiler that warns about unhandled
// enumerators point out a new event type.
const char* eventName(EventType type) {
    switch (type) {
    case EventType::SCROLL_TO_TOP: return "to-top";
    case EventType::SCROLL_TO_BOTTOM: return "to-bottom";
    case EventType::SCROLL_TO_LEFT: return "to-left";
    case EventType::SCROLL_TO_RIGHT: return "to-right";
    case EventType::SCROLLING: return "scrolling";
    case EventType::BOUNCE_TOP: return "bounce-top";
    case EventType::BOUNCE_BOTTOM: return "bounce-bottom";
    case EventType::BOUNCE_LEFT: return "bounce-left";
    case EventType::BOUNCE_RIGHT: return "bounce-right";
    case EventType::CONTAINER_MOVED: return "moved";
    case EventType::SCROLLING_BEGAN: return "began";
    case EventType::SCROLLING_ENDED: return "ended";
    case EventType::AUTOSCROLL_ENDED: return "auto-ended";
    }
    return "?";
}

// A 200 x 200 scroll view with its bottom-left corner at (100, 60) on the
// running scene, touched through the view on a clock the test sets.
class ScrollViewTest : public ClockedViewFixture {
protected:
    ScrollView* makeView(Direction direction, const Size& inner, bool bounce = false) {
        ScrollView* view = ScrollView::create();
        view->setDirection(direction);
        view->setContentSize(Size(200, 200));
        view->setPosition(kCorner);
        view->setInnerContainerSize(inner);
        view->setBounceEnabled(bounce);
        // Registered after the sizes are set, so the events of that first layout do not reach the
        // log. The lambda writes into the fixture, which therefore has to outlive the view's last
        // event.
        view->addEventListener([this](Ref*, EventType type) { events.push_back(eventName(type)); });
        scene->addChild(view);
        return view;
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            director->mainLoop(kTick);
        }
    }

    // Checks before it ticks, so a condition that already holds gives 0. The limit of 1200 ticks,
    // 20 seconds of engine time, turns a scroll that never ends into a failed bound instead of a
    // hanging test.
    int ticksUntil(const std::function<bool()>& done, int limit = 1200) {
        int ticks = 0;
        while (!done() && ticks < limit) {
            tick();
            ++ticks;
        }
        return ticks;
    }

    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& event : events) {
            n += event == name ? 1 : 0;
        }
        return n;
    }

    // One log for all views a test makes, in order of arrival; nothing empties it between two
    // views but the test itself.
    Log events;
};

TEST_F(ScrollViewTest, IsAClippingVerticalViewThatClaimsItsTouches) {
    ScrollView* view = ScrollView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(view->isPropagateTouchEvents());
    EXPECT_FALSE(view->getInnerContainer()->isTouchEnabled());
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainerWhichIsNeverSmallerThanTheView) {
    ScrollView* view = makeView(Direction::VERTICAL, Size(50, 1000));
    Node* child = Node::create();
    view->addChild(child, 3, 7);
    // Adding, finding, counting and removing through the view all act on the container's children;
    // the container itself is not counted.
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1);
    EXPECT_EQ(view->getChildByTag(7), child);
    // Narrower than the view on x: the view's width; the top of the content shows.
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 1000));
    // A new view shows the top of its content: 200 - 1000 = -800.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -800));
    view->removeChild(child);
    EXPECT_EQ(view->getChildrenCount(), 0);
}

// Each direction gets a slow drag, jumps and a flick, all diagonal, and the locked axis must keep
// its starting value throughout. The free axes follow the finger one to one: three moves of (-10,
// 13.33) add up to (-30, 40).
TEST_F(ScrollViewTest, MovesTargetsAndJumpsAreReducedToTheDirection) {
    struct Case {
        Direction direction;
        Vec2 dragged;  // after a slow diagonal drag by (-30, 40)
        Vec2 jumped;   // after jumpToPercentHorizontal (100) and jumpToPercentVertical (100)
    };
    // Inner 600 x 600 in a 200 x 200 view starts at (0, -400).
    const Case cases[] = {
        {Direction::VERTICAL, Vec2(0, -360), Vec2(0, 0)},
        {Direction::HORIZONTAL, Vec2(-30, -400), Vec2(-400, -400)},
        {Direction::BOTH, Vec2(-30, -360), Vec2(-400, 0)},
    };
    for (const Case& c : cases) {
        ScrollView* view = makeView(c.direction, Size(600, 600));
        // Moves 200 ms apart: no inertia afterwards.
        drag(Vec2(150, 100), Vec2(-10, 13.3333333f), 3, 0, 200);
        EXPECT_NEAR(view->getInnerContainerPosition().x, c.dragged.x, kTouchError) << static_cast<int>(c.direction);
        EXPECT_NEAR(view->getInnerContainerPosition().y, c.dragged.y, kTouchError) << static_cast<int>(c.direction);
        EXPECT_FALSE(view->isAutoScrolling());

        view->jumpToTop();
        view->jumpToPercentHorizontal(100);
        view->jumpToPercentVertical(100);
        EXPECT_EQ(view->getInnerContainerPosition(), c.jumped) << static_cast<int>(c.direction);

        // The inertia of a fast diagonal flick moves only along the axes too.
        view->jumpToTop();
        view->jumpToLeft();
        // Holds for the one-axis views too: the jump along the locked axis is ignored, but that
        // axis never left its start.
        ASSERT_EQ(view->getInnerContainerPosition(), Vec2(0, -400));
        drag(Vec2(150, 100), Vec2(-10, 10), 4, 1000, 10);
        ASSERT_TRUE(view->isAutoScrolling());
        settle(view);
        const Vec2 flicked = view->getInnerContainerPosition();
        if (c.direction == Direction::VERTICAL) {
            EXPECT_EQ(flicked.x, 0.0f);
        } else {
            // The finger itself covers 4 * 10 = 40 points on each axis. Anything beyond -40 on x,
            // or beyond -400 + 40 = -360 on y, is the work of the inertia.
            EXPECT_LT(flicked.x, -40.0f);
        }
        if (c.direction == Direction::HORIZONTAL) {
            EXPECT_EQ(flicked.y, -400.0f);
        } else {
            EXPECT_GT(flicked.y, -360.0f);
        }
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DestinationsOfTheScrollAndJumpFamilies) {
    struct Case {
        const char* what;
        void (ScrollView::*jump)();
        Vec2 expected;
    };
    // View 200 x 200, inner 600 x 800, current position (-100, -300).
    const Case cases[] = {
        {"bottom", &ScrollView::jumpToBottom, Vec2(-100, 0)},
        {"top", &ScrollView::jumpToTop, Vec2(-100, -600)},
        {"left", &ScrollView::jumpToLeft, Vec2(0, -300)},
        {"right", &ScrollView::jumpToRight, Vec2(-400, -300)},
        {"top-left", &ScrollView::jumpToTopLeft, Vec2(0, -600)},
        {"top-right", &ScrollView::jumpToTopRight, Vec2(-400, -600)},
        {"bottom-left", &ScrollView::jumpToBottomLeft, Vec2(0, 0)},
        {"bottom-right", &ScrollView::jumpToBottomRight, Vec2(-400, 0)},
    };
    for (Direction direction : {Direction::BOTH, Direction::VERTICAL}) {
        ScrollView* view = makeView(direction, Size(600, 800));
        for (const Case& c : cases) {
            // Jumps to an edge keep the other coordinate, so each case needs the same starting
            // point, away from all edges.
            view->setInnerContainerPosition(Vec2(-100, -300));
            (view->*c.jump)();
            Vec2 expected = c.expected;
            // A corner target changes both coordinates of the start (-100, -300), an edge target
            // just one. In a vertical view the corner jumps do nothing at all, not even on y,
            // while left and right leave the position as it is.
            const bool corner = c.expected.x != -100 && c.expected.y != -300;
            if (direction == Direction::VERTICAL) {
                // Corners need both directions; the rest keep only their y.
                expected = corner ? Vec2(-100, -300) : Vec2(-100, c.expected.y);
            }
            EXPECT_EQ(view->getInnerContainerPosition(), expected) << c.what << " " << static_cast<int>(direction);
        }
        view->removeFromParent();
    }

    // Percentages: 0 shows the top (left), 100 the bottom (right).
    ScrollView* view = makeView(Direction::BOTH, Size(600, 800));
    struct Percent {
        Vec2 percent;
        Vec2 expected;
    };
    // The scroll range is 400 on x and 600 on y. So (25, 50) means x = -0.25 * 400 = -100 and y =
    // -600 + 0.5 * 600 = -300.
    const Percent percents[] = {
        {Vec2(0, 0), Vec2(0, -600)}, {Vec2(100, 100), Vec2(-400, 0)}, {Vec2(25, 50), Vec2(-100, -300)}};
    for (const Percent& p : percents) {
        view->jumpToPercentBothDirection(p.percent);
        EXPECT_EQ(view->getInnerContainerPosition(), p.expected) << p.percent.x << "," << p.percent.y;
        // The jump has already reached the target; going back to the corner gives the timed scroll
        // a way of its own to cover.
        view->jumpToTopLeft();
        view->scrollToPercentBothDirection(p.percent, 0.25f, true);
        settle(view);
        EXPECT_EQ(view->getInnerContainerPosition(), p.expected) << "scrolled " << p.percent.x << "," << p.percent.y;
    }
}

// Elapsed time and duration are both zero here, and dividing one by the other gives no number. The
// scroll still has to end in that one step, exactly on the target and with a single end event,
// whether it is eased or linear.
TEST_F(ScrollViewTest, AnAutomaticScrollOfNoTimeOnAFrameOfNoTimeLandsOnItsDestination) {
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 1000));
    for (bool attenuated : {true, false}) {
        view->jumpToTop();
        events.clear();
        view->scrollToPercentVertical(50, 0.0f, attenuated);
        // Called directly and not through tick(), because a tick always brings time with it.
        view->update(0.0f);
        EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -400)) << attenuated;
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(count("auto-ended"), 1);
    }
}

// Each drag starts 5 points from an edge and travels 30, so the first move of 10 already crosses
// it. The later moves have nowhere to go and must not announce the edge again.
TEST_F(ScrollViewTest, WithoutBounceADragStopsExactlyAtTheEdgeAndSaysSo) {
    struct Case {
        const char* what;
        Direction direction;
        Vec2 start;    // the container position before the drag
        Vec2 finger;   // total finger travel, in three moves
        Vec2 stopped;  // the edge position
        const char* edgeEvent;
    };
    const Case cases[] = {
        {"down past the top", Direction::VERTICAL, Vec2(0, -795), Vec2(0, -30), Vec2(0, -800), "to-top"},
        {"up past the bottom", Direction::VERTICAL, Vec2(0, -5), Vec2(0, 30), Vec2(0, 0), "to-bottom"},
        {"right past the left", Direction::HORIZONTAL, Vec2(-5, 0), Vec2(30, 0), Vec2(0, 0), "to-left"},
        {"left past the right", Direction::HORIZONTAL, Vec2(-795, 0), Vec2(-30, 0), Vec2(-800, 0), "to-right"},
    };
    for (const Case& c : cases) {
        ScrollView* view = makeView(c.direction, Size(1000, 1000));
        view->setInnerContainerPosition(c.start);
        events.clear();
        drag(Vec2(100, 100), c.finger / 3, 3, 0, 200);
        // Compared exactly, without the touch tolerance: the edge value replaces the one computed
        // from the finger.
        EXPECT_EQ(view->getInnerContainerPosition(), c.stopped) << c.what;
        EXPECT_EQ(count(c.edgeEvent), 1) << c.what;
        EXPECT_EQ(count("bounce-top") + count("bounce-bottom") + count("bounce-left") + count("bounce-right"), 0);
        EXPECT_FALSE(view->isAutoScrolling()) << c.what;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, WithBounceTheContentFollowsAtHalfSpeedPastTheEdgeAndSpringsBackInOneSecond) {
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 1000), true);
    ASSERT_EQ(view->getInnerContainerPosition(), Vec2(0, -800));
    events.clear();
    // Three moves down from the top: the first starts inside (full speed),
    // the other two outside (half speed).
    drag(Vec2(100, 150), Vec2(0, -20), 3, 0, 200);
    // -800 - 20 at full speed, then twice -10 at half speed, gives -840. The first move also ends
    // outside, hence three bounce events.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -840, kTouchError);
    EXPECT_EQ(count("bounce-top"), 3);
    ASSERT_TRUE(view->isAutoScrolling());

    // Back to the top in one second on the quintic curve (whose last ticks
    // are within a float of the end), a bounce event on every step while
    // still outside.
    events.clear();
    const float out = view->getInnerContainerPosition().y;
    for (int t = 1; t <= 45; ++t) {
        tick();
        if (t == 15 || t == 30 || t == 45) {
            // The way back is 40 points. The curve has covered 1 - 0.75^5 = 0.763 of it after 15
            // ticks, which is about -809.5, and 1 - 0.5^5 = 0.969 after 30, about -801.25.
            const float expected = out + (-800 - out) * tweenfunc::quintEaseOut(t / 60.0f);
            EXPECT_NEAR(view->getInnerContainerPosition().y, expected, 1e-3) << t;
        }
    }
    const int ticks = 45 + settle(view);
    EXPECT_GE(ticks, 57);
    EXPECT_LE(ticks, 60);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -800));
    EXPECT_EQ(count("auto-ended"), 1);
    // The last step or two may already sit on the edge to the last bit.
    EXPECT_GE(count("moved"), ticks - 2);
    // A step that ends outside sends both events. The one that lands on the edge only reports the
    // move, which makes the difference of one.
    EXPECT_EQ(count("bounce-top"), count("moved") - 1);
}

TEST_F(ScrollViewTest, AFlickAtTwoThousandPointsPerSecondTravelsFourteenHundredPointsInAboutFourAndAHalfSeconds) {
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 3000));
    // Four moves of 20 points, 10 ms apart: 2,000 points per second upwards.
    drag(Vec2(100, 40), Vec2(0, 20), 4, 0, 10);
    // The curve starts from where the finger let go, so the distance is measured from here: 80
    // points above the start at 200 - 3000 = -2800.
    const float released = view->getInnerContainerPosition().y;
    EXPECT_NEAR(released, -2800 + 80, kTouchError);
    ASSERT_TRUE(view->isAutoScrolling());
    // After 4 of 4.47 seconds about 0.106 of the time is left, but only 0.106^5 of the way, some
    // 0.02 points. That is still enough for a float to tell from the end, so the scroll must be
    // running.
    tick(static_cast<int>(4.0f * 60));
    EXPECT_TRUE(view->isAutoScrolling());
    const int more = settle(view);
    const float seconds = 4.0f + more * kTick;
    // sqrt(sqrt(2000 / 5)) = 4.47 s; the eased curve is within a float's
    // reach of its end a little earlier.
    EXPECT_GT(seconds, 4.2f);
    EXPECT_LE(seconds, 4.48f);
    // 0.7 times the speed of 2,000 is 1,400. The end near -1320 is still well short of the bottom
    // at 0, so no edge cuts the flick short.
    EXPECT_NEAR(view->getInnerContainerPosition().y, released + 1400, kTouchError);
}

// Inertia needs quick moves shortly before the release. The last case has no moves at all, hence
// no distance or time to take a speed from, and must come to rest like the slow ones.
TEST_F(ScrollViewTest, SlowMovesOrAPressWithoutMovesGiveNoInertia) {
    struct Case {
        const char* what;
        int moves;
        int64_t interval;
        int64_t releaseAfter;
    };
    const Case cases[] = {
        {"moves and release spread over 0.5 s", 5, 100, 100},
        {"moves spread over 0.6 s", 3, 200, 0},
        {"a press without moves", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ScrollView* view = makeView(Direction::VERTICAL, Size(200, 3000));
        drag(Vec2(100, 40), Vec2(0, 20), c.moves, 0, c.interval, c.releaseAfter);
        const Vec2 released = view->getInnerContainerPosition();
        EXPECT_FALSE(view->isAutoScrolling()) << c.what;
        // A scroll that started late would show within these ticks; the position must not change
        // by even a rounding error.
        tick(10);
        EXPECT_EQ(view->getInnerContainerPosition(), released) << c.what;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AFlickPastTheEdgeBrakesFromTheFirstFrameOutsideThenSpringsBackUnbraked) {
    // Inner 600 in a 200 view: positions -400 (top shown) to 0 (bottom shown).
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 600), true);
    drag(Vec2(100, 40), Vec2(0, 20), 4, 0, 10);
    const float start = view->getInnerContainerPosition().y;
    ASSERT_NEAR(start, -320, kTouchError);
    ASSERT_TRUE(view->isAutoScrolling());
    // Same speed as in the flick test above: 4.47 seconds for 1,400 points. From -320 that would
    // lead to 1080, far outside the range, so the edge is certain to be crossed in mid-scroll.
    const float total = std::sqrt(std::sqrt(2000.0f / 5.0f));
    const float target = 2000.0f * 0.7f;

    // Unbraked until the container is found outside at the start of a frame.
    float accumulated = 0;
    float outsideAt = 0;
    // outsideAt doubles as the flag for not yet found, which works because only positions above 0
    // are stored in it. The loop breaks before ticking, so the next tick is the first braked one
    // and accumulated holds unbraked time alone.
    for (int t = 1; t < 200 && outsideAt == 0; ++t) {
        const float before = view->getInnerContainerPosition().y;
        if (before > 0) {
            outsideAt = before;
            break;
        }
        tick();
        accumulated += kTick;
        EXPECT_NEAR(view->getInnerContainerPosition().y,
                    start + target * tweenfunc::quintEaseOut(std::min(1.0f, accumulated / total)), 1e-2)
            << t;
    }
    ASSERT_GT(outsideAt, 0);

    // From here time runs 20 times faster and what is left of the way is
    // cut to 5 % from the position of that first frame outside.
    tick();
    accumulated += kTick / 0.05f;
    // Worked through: the 14th tick ends about 9 points outside. The next one counts as 20 ticks,
    // which moves the unbraked curve to about 369, and the container lands near 9 + 360 * 0.05 =
    // 27.
    const float eased = start + target * tweenfunc::quintEaseOut(std::min(1.0f, accumulated / total));
    EXPECT_NEAR(view->getInnerContainerPosition().y, outsideAt + (eased - outsideAt) * 0.05f, 1e-2);
    events.clear();
    // Waits for the event and not for the view to stop scrolling, since the bounce-back begins in
    // the same step and keeps it scrolling. The 3.9 seconds left on the curve pass at a third of a
    // second per tick, so about 12 ticks are enough.
    const int braking = ticksUntil([this] { return count("auto-ended") == 1; });
    EXPECT_LT(braking, 20);

    // The end starts a bounce-back from outside, which is not braked: one
    // second on the quintic curve.
    ASSERT_TRUE(view->isAutoScrolling());
    const float bounceStart = view->getInnerContainerPosition().y;
    ASSERT_GT(bounceStart, 0);
    tick(30);
    // Halfway through the second, 1 - quintEaseOut(0.5) = 1/32 of the way is left. Braking applied
    // here as well would leave the container much further out.
    EXPECT_NEAR(view->getInnerContainerPosition().y, bounceStart * (1 - tweenfunc::quintEaseOut(0.5f)), 1e-3);
    const int rest = settle(view);
    EXPECT_GE(rest, 27);
    EXPECT_LE(rest, 30);
    EXPECT_EQ(view->getInnerContainerPosition().y, 0);
}

// An end event means that a scroll ran its course; a finger that catches the content only halts
// it. The release comes without any move, so it starts no inertia and sends no late end event
// either.
TEST_F(ScrollViewTest, APressStopsAnAutomaticScrollWithoutSayingItEnded) {
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 1000));
    view->scrollToBottom(1.0f, true);
    tick(10);
    ASSERT_TRUE(view->isAutoScrolling());
    events.clear();
    at(Phase::Begin, Vec2(100, 100), 5000);
    EXPECT_FALSE(view->isAutoScrolling());
    const Vec2 stopped = view->getInnerContainerPosition();
    tick(10);
    EXPECT_EQ(view->getInnerContainerPosition(), stopped);
    at(Phase::End, Vec2(100, 100), 5100);
    EXPECT_EQ(count("auto-ended"), 0);
}

// Whole logs are compared, so an extra, missing or swapped event fails. The finger moves 10 points
// down: from -795 the view is held at -800, with bounce it goes on from -800 to -810, and from
// -400 it meets no edge.
TEST_F(ScrollViewTest, OneMoveSendsItsEventsInOrder) {
    struct Case {
        const char* what;
        bool bounce;
        Vec2 start;
        Log expected;
    };
    const Case cases[] = {
        {"first move, reaching the top", false, Vec2(0, -795), {"moved", "began", "scrolling", "to-top"}},
        {"first move, past the top with bounce", true, Vec2(0, -800),
         {"bounce-top", "moved", "began", "scrolling", "to-top"}},
        {"first move, in the middle", false, Vec2(0, -400), {"moved", "began", "scrolling"}},
    };
    for (const Case& c : cases) {
        ScrollView* view = makeView(Direction::VERTICAL, Size(200, 1000), c.bounce);
        view->setInnerContainerPosition(c.start);
        at(Phase::Begin, Vec2(100, 100), 0);
        // The press comes first and its events are dropped, so the log holds what the single move
        // sent.
        events.clear();
        at(Phase::Move, Vec2(100, 90), 200);
        EXPECT_EQ(events, c.expected) << c.what;
        at(Phase::End, Vec2(100, 90), 400);
        view->removeFromParent();
        tick();
    }
}

// The view watches a touch that began on its child and takes it over once the finger has gone far
// enough. From then on the button loses its highlight for good and the release is no click.
TEST_F(ScrollViewTest, AChildButtonKeepsItsTouchUntilTheFingerTravelsAFractionOfAnInch) {
    // The phone profile: 163 dots per inch, one pixel per point, so the
    // 0.04375 inch are 7.13 points.
    ScrollView* view = makeView(Direction::VERTICAL, Size(200, 1000));
    PictureWriter pictures;
    ui::Button* button = ui::Button::create(pictures.solid("scroll-button.png", 100, 100, Color4B(200, 80, 80, 255)));
    ASSERT_NE(button, nullptr);
    button->setAnchorPoint(Vec2::ZERO);
    button->setPosition(Vec2(50, 850));
    int clicks = 0;
    button->addClickEventListener([&clicks](Ref*) { ++clicks; });
    view->addChild(button);
    // Points are relative to the view's corner. With the container at -800 the button covers
    // 50..150 on both axes, so this is its middle.
    const Vec2 press(100, 100);

    at(Phase::Begin, press, 0);
    EXPECT_TRUE(button->isHighlighted());
    // The straight distance is about 8.6 points, more than 7.13, but neither axis alone goes
    // beyond it, so the button keeps the touch.
    at(Phase::Move, press + Vec2(5, -7), 20);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -800));
    // Measured from the press, 8 points on y cross the line. The step since the previous move is 8
    // - (-7) = 15, which takes the container from -800 to -785.
    at(Phase::Move, press + Vec2(0, 8), 40);
    EXPECT_FALSE(button->isHighlighted());
    // The move that crossed the line scrolls by its own step.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -785, kTouchError);
    at(Phase::Move, press + Vec2(0, 10), 60);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_NEAR(view->getInnerContainerPosition().y, -783, kTouchError);
    at(Phase::End, press + Vec2(0, 10), 600);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(clicks, 0);

    // A tap that stays within the distance clicks.
    at(Phase::Begin, press, 1000);
    // The content now stands at -783, so the button covers y 67..167 and the same press point
    // still hits it.
    at(Phase::Move, press + Vec2(0, 3), 1020);
    at(Phase::End, press + Vec2(0, 3), 1040);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace uitest
} // namespace engine
