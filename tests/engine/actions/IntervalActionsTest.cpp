/*
 * Checks timed actions at two levels: how step() turns frame times into a fraction of the
 * duration, and what a node property reads once update() is given a fraction. Value tests skip the
 * clock: they prepare a node, make an action, call startWithTarget(), which records the start
 * values, then pass chosen fractions straight to update(). Tests of the clock and the manager go
 * through step() or manager->update(), where the first call after a start counts as time 0
 * whatever its dt. Later tests pair an action with its reverse or clone, where the order of starts
 * matters.
 */
#include "CoreActionTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace engine {
namespace {

using core_actions_test::DirectorFixture;
using core_actions_test::EventLog;
using core_actions_test::RecordingInterval;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class IntervalActionsTest : public DirectorFixture {};

// ---- the step rule ----

struct StepRuleCase {
    const char* name;
    float duration;
    std::vector<float> dts;
    std::vector<float> fractions;
    std::vector<bool> done;
};

// The fraction is elapsed time over duration, held between 0 and 1. With duration 1 and dts 9,
// 0.25, 0.5 the elapsed times are 0, 0.25 and 0.75, because the first dt is dropped. A duration of
// 0 has no quotient to take and must report 1 at once; a negative one is over at elapsed 0 but
// reports 0.
TEST_F(IntervalActionsTest, StepRule) {
    const std::vector<StepRuleCase> cases = {
        {"half-second steps of a second", 1.0f, {0.5f, 0.5f, 0.5f}, {0.0f, 0.5f, 1.0f}, {false, false, true}},
        {"first dt is ignored", 1.0f, {9.0f, 0.25f, 0.5f}, {0.0f, 0.25f, 0.75f}, {false, false, false}},
        {"overshoot is capped at 1", 1.0f, {0.1f, 3.0f}, {0.0f, 1.0f}, {false, true}},
        {"zero duration finishes at once", 0.0f, {0.1f}, {1.0f}, {true}},
        {"zero duration stepped again", 0.0f, {0.1f, 0.1f}, {1.0f, 1.0f}, {true, true}},
        {"negative duration finishes with 0", -1.0f, {0.1f}, {0.0f}, {true}},
        {"elapsed reaching the duration exactly",
         0.5f,
         {0.0f, 0.25f, 0.25f},
         {0.0f, 0.5f, 1.0f},
         {false, false, true}},
    };
    for (const StepRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        RecordingInterval* action = RecordingInterval::create(c.duration, "r", nullptr);
        action->startWithTarget(node);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            action->step(c.dts[i]);
            // Checked inside the loop because isDone() changes from step to step, while the
            // recorded fractions pile up in values and can be compared once at the end.
            EXPECT_EQ(action->isDone(), c.done[i]) << "step " << i;
        }
        EXPECT_EQ(action->values, c.fractions);
    }
}

// The 5 seconds of the first step are discarded, so only 0.5 + 0.25 = 0.75 is counted. These
// values are exact in binary, which is why plain equality works on floats here.
TEST_F(IntervalActionsTest, ElapsedCountsFromTheFirstStep) {
    RecordingInterval* action = RecordingInterval::create(2.0f, "r", nullptr);
    action->startWithTarget(Node::create());
    action->step(5.0f);
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(0.5f);
    action->step(0.25f);
    EXPECT_EQ(action->getElapsed(), 0.75f);
}

// A restart must clear the elapsed time and also bring back the rule that ignores the first dt. If
// only the time were cleared, the 0.7 step would record 0.7 instead of 0.
TEST_F(IntervalActionsTest, StartingAgainResetsTheClock) {
    RecordingInterval* action = RecordingInterval::create(1.0f, "r", nullptr);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0.0f);
    action->step(2.0f);
    ASSERT_TRUE(action->isDone());
    action->startWithTarget(node);
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(0.7f);
    // values still holds the fractions of the first run, so the last entry is the one to look at.
    EXPECT_EQ(action->values.back(), 0.0f);
}

// The action has no duration and no effect: stepping and updating it must leave the node where it
// was, and it counts as done from the start.
TEST_F(IntervalActionsTest, ExtraActionIsEmptyAndDone) {
    ExtraAction* extra = ExtraAction::create();
    Node* node = Node::create();
    node->setPosition(3, 4);
    extra->startWithTarget(node);
    extra->step(1.0f);
    extra->update(0.5f);
    EXPECT_TRUE(extra->isDone());
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_NE(dynamic_cast<ExtraAction*>(extra->clone()), nullptr);
    EXPECT_NE(dynamic_cast<ExtraAction*>(extra->reverse()), nullptr);
}

// ---- values at chosen times ----

// One action, a node prepared for it, and what a property reads after
// update(t) for each t.
struct ValueCase {
    const char* name;
    std::function<void(Node*)> prepare;
    std::function<ActionInterval*()> make;
    std::function<std::vector<float>(Node*)> read;
    std::vector<std::pair<float, std::vector<float>>> expected;
};

// These readers turn different properties into plain float lists, so that one comparison loop can
// serve position, rotation, scale, opacity and color.
std::vector<float> position(Node* n) {
    return {n->getPosition().x, n->getPosition().y, n->getPositionZ()};
}
std::vector<float> rotationSkew(Node* n) {
    return {n->getRotationSkewX(), n->getRotationSkewY()};
}
std::vector<float> rotation3D(Node* n) {
    const Vec3 r = n->getRotation3D();
    return {r.x, r.y, r.z};
}
std::vector<float> scale(Node* n) {
    return {n->getScaleX(), n->getScaleY(), n->getScaleZ()};
}
std::vector<float> opacity(Node* n) {
    return {static_cast<float>(n->getOpacity())};
}
std::vector<float> color(Node* n) {
    const Color3B c = n->getColor();
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

// The node is prepared before startWithTarget(), since the action takes its start values there; a
// later change would not count as the start. A failed ASSERT leaves this helper only, so the
// caller's loop still goes on to its next case.
void expectValues(const ValueCase& c) {
    SCOPED_TRACE(c.name);
    Node* node = Node::create();
    if (c.prepare) {
        c.prepare(node);
    }
    ActionInterval* action = c.make();
    ASSERT_NE(action, nullptr);
    action->startWithTarget(node);
    for (const auto& [t, values] : c.expected) {
        action->update(t);
        const std::vector<float> got = c.read(node);
        // Sizes must agree before the loop, because got's length is used to index values as well.
        ASSERT_EQ(got.size(), values.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], values[i], 1e-4f) << "t = " << t << ", component " << i;
        }
    }
}

TEST_F(IntervalActionsTest, MoveAndJumpValues) {
    // A jump adds a parabola to the straight path. With two jumps of height 50, t = 0.125 is a
    // quarter of the way through the first, giving 50 * 4 * 0.25 * 0.75 = 37.5, while x is 12.5.
    // On the slope, t = 0.5 gives 10 + 50 + 20 = 80. Zero jumps must leave the line alone despite
    // the height of 500.
    const std::vector<ValueCase> cases = {
        {"move by",
         [](Node* n) { n->setPosition3D(Vec3(10, 20, 1)); },
         [] { return MoveBy::create(2.0f, Vec3(100, -40, 4)); },
         position,
         {{0.0f, {10, 20, 1}}, {0.25f, {35, 10, 2}}, {0.5f, {60, 0, 3}}, {1.0f, {110, -20, 5}}}},
        {"move to from the start position",
         [](Node* n) { n->setPosition(-10, 10); },
         [] { return MoveTo::create(1.0f, Vec2(30, 50)); },
         position,
         {{0.0f, {-10, 10, 0}}, {0.5f, {10, 30, 0}}, {1.0f, {30, 50, 0}}}},
        {"move to in 3-D",
         nullptr,
         [] { return MoveTo::create(1.0f, Vec3(0, 0, 8)); },
         position,
         {{0.25f, {0, 0, 2}}, {1.0f, {0, 0, 8}}}},
        {"jump twice",
         nullptr,
         [] { return JumpTo::create(1.0f, Vec2(100, 0), 50.0f, 2); },
         position,
         {{0.0f, {0, 0, 0}},
          {0.125f, {12.5f, 37.5f, 0}},
          {0.25f, {25, 50, 0}},
          {0.5f, {50, 0, 0}},
          {0.75f, {75, 50, 0}},
          {1.0f, {100, 0, 0}}}},
        {"jump once up a slope",
         [](Node* n) { n->setPosition(10, 10); },
         [] { return JumpTo::create(2.0f, Vec2(10, 110), 20.0f, 1); },
         position,
         {{0.5f, {10, 80, 0}}, {1.0f, {10, 110, 0}}}},
        {"jump with no jumps is a straight line",
         nullptr,
         [] { return JumpTo::create(1.0f, Vec2(40, 80), 500.0f, 0); },
         position,
         {{0.25f, {10, 20, 0}}, {0.5f, {20, 40, 0}}, {1.0f, {40, 80, 0}}}},
    };
    for (const ValueCase& c : cases) {
        expectValues(c);
    }
}

TEST_F(IntervalActionsTest, RotateAndSkewValues) {
    // Builds a prepare function; x and y are captured by value because the returned lambda runs
    // after this call has ended.
    auto at = [](float x, float y) {
        return [x, y](Node* n) { n->setRotationSkewX(x), n->setRotationSkewY(y); };
    };
    // A turn of more than 180 degrees is shifted by one full turn, once. From 350 to 10 the
    // difference -340 becomes 20, so the end reads 370, not 10. From 0 to 720 one turn comes off
    // and a whole turn of 360 is left. A start of 400 is first brought within one turn, so it ends
    // at 0. RotateBy does none of this: 700 + 30 stays 730.
    const std::vector<ValueCase> cases = {
        {"rotate to the short way across 0",
         at(350, 350),
         [] { return RotateTo::create(1.0f, 10.0f); },
         rotationSkew,
         {{0.5f, {360, 360}}, {1.0f, {370, 370}}}},
        {"rotate to from -350 does not turn",
         at(-350, -350),
         [] { return RotateTo::create(1.0f, 10.0f); },
         rotationSkew,
         {{0.5f, {-350, -350}}, {1.0f, {-350, -350}}}},
        {"rotate to +180",
         nullptr,
         [] { return RotateTo::create(1.0f, 180.0f); },
         rotationSkew,
         {{0.5f, {90, 90}}, {1.0f, {180, 180}}}},
        {"rotate to -180",
         nullptr,
         [] { return RotateTo::create(1.0f, -180.0f); },
         rotationSkew,
         {{0.5f, {-90, -90}}, {1.0f, {-180, -180}}}},
        {"rotate to 720 is a full turn",
         nullptr,
         [] { return RotateTo::create(1.0f, 720.0f); },
         rotationSkew,
         {{0.25f, {90, 90}}, {1.0f, {360, 360}}}},
        {"rotate to from a start beyond a turn",
         at(400, 400),
         [] { return RotateTo::create(1.0f, 0.0f); },
         rotationSkew,
         {{1.0f, {0, 0}}}},
        {"rotate to with skewed start turns each axis",
         at(30, 60),
         [] { return RotateTo::create(1.0f, 90.0f); },
         rotationSkew,
         {{0.5f, {60, 75}}, {1.0f, {90, 90}}}},
        {"rotate by",
         at(10, 10),
         [] { return RotateBy::create(2.0f, 90.0f); },
         rotationSkew,
         {{0.5f, {55, 55}}, {1.0f, {100, 100}}}},
        {"rotate by skew angles",
         nullptr,
         [] { return RotateBy::create(1.0f, 40.0f, -20.0f); },
         rotationSkew,
         {{0.5f, {20, -10}}, {1.0f, {40, -20}}}},
        {"rotate by keeps unnormalised starts",
         at(700, 700),
         [] { return RotateBy::create(1.0f, 30.0f); },
         rotationSkew,
         {{1.0f, {730, 730}}}},
        {"rotate by in 3-D",
         [](Node* n) { n->setRotation3D(Vec3(10, 0, 5)); },
         [] { return RotateBy::create(1.0f, Vec3(20, 40, -10)); },
         rotation3D,
         {{0.5f, {20, 20, 0}}, {1.0f, {30, 40, -5}}}},
    };
    for (const ValueCase& c : cases) {
        expectValues(c);
    }
}

TEST_F(IntervalActionsTest, ScaleValues) {
    // ScaleTo with only x and y drives z to 1, so a z of 5 passes 3 halfway. ScaleBy multiplies
    // the scale found at the start: 1.5 * 2 ends at 3 and reads 2.25 at the midpoint. In the
    // per-axis case z starts at its default of 1 and ends at 3.
    const std::vector<ValueCase> cases = {
        {"scale to",
         nullptr,
         [] { return ScaleTo::create(1.0f, 3.0f); },
         scale,
         {{0.5f, {2, 2, 2}}, {1.0f, {3, 3, 3}}}},
        {"scale to x and y keeps z at 1",
         [](Node* n) { n->setScaleZ(5.0f); },
         [] { return ScaleTo::create(1.0f, 2.0f, 0.0f); },
         scale,
         {{0.5f, {1.5f, 0.5f, 3}}, {1.0f, {2, 0, 1}}}},
        {"scale to three axes",
         nullptr,
         [] { return ScaleTo::create(1.0f, 2.0f, 3.0f, 4.0f); },
         scale,
         {{1.0f, {2, 3, 4}}}},
        {"scale by multiplies",
         [](Node* n) { n->setScale(1.5f); },
         [] { return ScaleBy::create(1.0f, 2.0f); },
         scale,
         {{0.5f, {2.25f, 2.25f, 2.25f}}, {1.0f, {3, 3, 3}}}},
        {"scale by per axis",
         [](Node* n) { n->setScale(2.0f, 4.0f); },
         [] { return ScaleBy::create(1.0f, 0.5f, 0.25f, 3.0f); },
         scale,
         {{1.0f, {1, 1, 3}}}},
    };
    for (const ValueCase& c : cases) {
        expectValues(c);
    }
}

TEST_F(IntervalActionsTest, FadeAndTintValues) {
    // Captures the byte by value so the returned prepare function can outlive this call.
    auto withOpacity = [](uint8_t o) { return [o](Node* n) { n->setOpacity(o); }; };
    // Results are cut down to whole bytes, not rounded: 255 * 0.5 = 127.5 reads 127, and 254.745
    // reads 254. Fractions outside 0 to 1 can reach update() from easing, so values are clamped
    // before the conversion: 255 * 1.2 = 306 must read 255, and a negative value 0, where a bare
    // cast could not represent them. Each color channel follows the same rule.
    const std::vector<ValueCase> cases = {
        {"fade to",
         withOpacity(255),
         [] { return FadeTo::create(1.0f, 55); },
         opacity,
         {{0.25f, {205}}, {0.5f, {155}}, {1.0f, {55}}}},
        {"fade truncates",
         withOpacity(0),
         [] { return FadeTo::create(1.0f, 255); },
         opacity,
         {{0.5f, {127}}, {0.999f, {254}}, {1.0f, {255}}}},
        {"fade in from the node's opacity",
         withOpacity(100),
         [] { return FadeIn::create(1.0f); },
         opacity,
         {{0.0f, {100}}, {0.5f, {177}}, {1.0f, {255}}}},
        {"fade out",
         withOpacity(200),
         [] { return FadeOut::create(1.0f); },
         opacity,
         {{0.5f, {100}}, {1.0f, {0}}}},
        {"eased overshoot stays within a byte",
         withOpacity(0),
         [] { return FadeTo::create(1.0f, 255); },
         opacity,
         {{1.2f, {255}}, {-0.1f, {0}}}},
        {"tint",
         [](Node* n) { n->setColor(Color3B(0, 200, 100)); },
         [] { return TintTo::create(1.0f, 255, 0, 100); },
         color,
         {{0.0f, {0, 200, 100}}, {0.5f, {127, 100, 100}}, {1.0f, {255, 0, 100}}}},
        {"tint overshoot stays within a byte",
         [](Node* n) { n->setColor(Color3B(0, 0, 0)); },
         [] { return TintTo::create(1.0f, 200, 10, 0); },
         color,
         {{1.5f, {255, 15, 0}}, {-0.5f, {0, 0, 0}}}},
    };
    for (const ValueCase& c : cases) {
        expectValues(c);
    }
}

// ---- stepping through the manager ----

TEST_F(IntervalActionsTest, ZeroDurationMoveToArrivesOnItsFirstStep) {
    Node* node = Node::create();
    manager->addAction(MoveTo::create(0.0f, Vec2(7, 9)), node, false);
    manager->update(0.016f);
    EXPECT_EQ(node->getPosition(), Vec2(7, 9));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// Each move must add its change to the node's current position instead of writing an absolute one.
// Two updates are needed because the first only starts the clock.
TEST_F(IntervalActionsTest, MovesStackWithEachOtherAndWithTheGame) {
    Node* node = Node::create();
    node->setPosition(10, 10);
    manager->addAction(MoveBy::create(1.0f, Vec3(100, 0, 0)), node, false);
    manager->addAction(MoveBy::create(1.0f, Vec3(0, 50, 0)), node, false);
    // This move starts at its own destination, so its change is zero. If it wrote its target
    // outright, it would pull the node back to (10, 10) and wipe out the other two.
    manager->addAction(MoveTo::create(1.0f, Vec2(10, 10)), node, false);
    manager->update(0.0f);
    manager->update(0.5f);
    // The game moves the node halfway through; the moves carry that along.
    node->setPosition(node->getPosition() + Vec2(1000, 0));
    manager->update(0.5f);
    // Halfway the node is at (60, 35); the shift makes it (1060, 35), and the second halves of the
    // two MoveBys add (50, 25).
    EXPECT_EQ(node->getPosition(), Vec2(1110, 60));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

// The reverse multiplies by 1/2 and takes its start from the node when it is started, so it has to
// start after grow has finished: 1.5 * 2 = 3, then 3 * 0.5 = 1.5.
TEST_F(IntervalActionsTest, ScaleByAndItsReverseReturnToTheStart) {
    Node* node = Node::create();
    node->setScale(1.5f);
    ScaleBy* grow = ScaleBy::create(1.0f, 2.0f);
    grow->startWithTarget(node);
    grow->update(1.0f);
    EXPECT_EQ(node->getScaleX(), 3.0f);
    ScaleBy* shrink = grow->reverse();
    shrink->startWithTarget(node);
    shrink->update(1.0f);
    EXPECT_EQ(node->getScaleX(), 1.5f);
    EXPECT_EQ(node->getScaleY(), 1.5f);
}

// ---- fades and their reverses ----

TEST_F(IntervalActionsTest, FadeInReverseReturnsToWhereTheFadeInStarted) {
    Node* node = Node::create();
    node->setOpacity(100);
    FadeIn* fadeIn = FadeIn::create(1.0f);
    FadeTo* back = fadeIn->reverse();
    ASSERT_NE(dynamic_cast<FadeOut*>(back), nullptr);
    fadeIn->startWithTarget(node);
    fadeIn->update(1.0f);
    ASSERT_EQ(node->getOpacity(), 255);
    back->startWithTarget(node);
    back->update(0.5f);
    // Halfway from 255 back to 100 is 177.5, cut to 177.
    EXPECT_EQ(node->getOpacity(), 177);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 100);
}

// The mirror case: the reverse has the type FadeIn, yet it must stop at the 180 where the fade-out
// began and not run on to 255.
TEST_F(IntervalActionsTest, FadeOutReverseReturnsToWhereTheFadeOutStarted) {
    Node* node = Node::create();
    node->setOpacity(180);
    FadeOut* fadeOut = FadeOut::create(1.0f);
    FadeTo* back = fadeOut->reverse();
    ASSERT_NE(dynamic_cast<FadeIn*>(back), nullptr);
    fadeOut->startWithTarget(node);
    fadeOut->update(1.0f);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 180);
}

// The reverse needs its source's start opacity after the manager has let go of the source, so it
// must keep that source, or what it needs from it, alive by itself.
TEST_F(IntervalActionsTest, FadeReverseOutlivesItsSource) {
    Node* node = kept(Node::create());
    node->setOpacity(60);
    FadeTo* back = nullptr;
    {
        FadeIn* fadeIn = FadeIn::create(1.0f);
        back = fadeIn->reverse();
        // Held by hand because the test uses the reverse after a frame end and two manager
        // updates; the release at the end of the test balances it.
        back->retain();
        manager->addAction(fadeIn, node, false);
        endFrame();
        // The first update starts the clock at 0 and the second completes the one-second fade.
        manager->update(0.0f);
        manager->update(1.0f);
        // Finished and dropped by the manager: only the reverse still knows it.
        ASSERT_EQ(manager->getNumberOfRunningActions(), 0);
        ASSERT_EQ(node->getOpacity(), 255);
    }
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 60);
    back->release();
}

// A source that never ran has no start opacity to give back. The reverse must then hold the node
// at 90 throughout, instead of falling to 0 or rising to 255 as a plain fade would.
TEST_F(IntervalActionsTest, FadeReverseStartedBeforeItsSourceStaysAtTheNodesOpacity) {
    const std::vector<std::pair<const char*, std::function<FadeTo*()>>> cases = {
        {"reverse of a fade-in", [] { return FadeIn::create(1.0f)->reverse(); }},
        {"reverse of a fade-out", [] { return FadeOut::create(1.0f)->reverse(); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        Node* node = Node::create();
        node->setOpacity(90);
        FadeTo* back = make();
        back->startWithTarget(node);
        back->update(0.5f);
        EXPECT_EQ(node->getOpacity(), 90);
        back->update(1.0f);
        EXPECT_EQ(node->getOpacity(), 90);
    }
}

// The source started at 40, so back itself would return there. Its clone has to act as an ordinary
// fade-out and end at 0.
TEST_F(IntervalActionsTest, FadeCloneDropsTheReverseLink) {
    Node* node = Node::create();
    node->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(1.0f);
    fadeIn->startWithTarget(node);
    FadeTo* back = fadeIn->reverse();
    FadeTo* copy = back->clone();
    // Moves the node away from 40, so that the copy visibly starts from the current opacity.
    node->setOpacity(200);
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 0);
}

// ---- clone, reverse and creation ----

TEST_F(IntervalActionsTest, ClonesAreFreshCopies) {
    Node* node = Node::create();
    MoveBy* move = MoveBy::create(2.0f, Vec3(10, 20, 0));
    move->setTag(5);
    move->startWithTarget(node);
    move->step(0.0f);
    move->step(3.0f);
    ASSERT_TRUE(move->isDone());

    MoveBy* copy = move->clone();
    EXPECT_NE(copy, move);
    EXPECT_FALSE(copy->isDone());
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    Node* other = Node::create();
    copy->startWithTarget(other);
    copy->update(1.0f);
    EXPECT_EQ(other->getPosition(), Vec2(10, 20));

    // The Clonable side hands back the same kind of copy.
    Clonable* asClonable = move;
    EXPECT_NE(dynamic_cast<MoveBy*>(asClonable->clone()), nullptr);
}

struct CloneReverseCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    // False means reverse() must return null, which callers have to check for.
    bool hasReverse;
};

TEST_F(IntervalActionsTest, CloneKeepsTheKindAndReverseExistsOnlyForRelativeActions) {
    // Actions that aim at an absolute value have no reverse, with FadeIn and FadeOut as the
    // exceptions, since they can go back to the source's start. None of the actions here is
    // started, so clone() and reverse() have to work from the creation arguments alone.
    const std::vector<CloneReverseCase> cases = {
        {"delay", [] { return DelayTime::create(1.5f); }, true},
        {"move by", [] { return MoveBy::create(1.5f, Vec3(1, 2, 3)); }, true},
        {"move to", [] { return MoveTo::create(1.5f, Vec2(1, 2)); }, false},
        {"jump to", [] { return JumpTo::create(1.5f, Vec2(1, 2), 3.0f, 2); }, false},
        {"rotate to", [] { return RotateTo::create(1.5f, 30.0f); }, false},
        {"rotate by", [] { return RotateBy::create(1.5f, 30.0f); }, true},
        {"scale to", [] { return ScaleTo::create(1.5f, 2.0f); }, false},
        {"scale by", [] { return ScaleBy::create(1.5f, 2.0f); }, true},
        {"fade to", [] { return FadeTo::create(1.5f, 9); }, false},
        {"fade in", [] { return FadeIn::create(1.5f); }, true},
        {"fade out", [] { return FadeOut::create(1.5f); }, true},
        {"tint to", [] { return TintTo::create(1.5f, 1, 2, 3); }, false},
    };
    for (const CloneReverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        FiniteTimeAction* action = c.make();
        FiniteTimeAction* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointers compares the real types, so a clone that fell back
        // to a base class, such as FadeTo for FadeIn, would fail.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getDuration(), 1.5f);
        FiniteTimeAction* back = action->reverse();
        EXPECT_EQ(back != nullptr, c.hasReverse);
        if (back) {
            EXPECT_EQ(back->getDuration(), 1.5f);
        }
    }
}

struct ReverseValueCase {
    const char* name;
    std::function<ActionInterval*()> make;
    std::function<std::vector<float>(Node*)> read;
    // What read must return once the action and then its reverse have both run to the end; it is
    // the node's state before either started.
    std::vector<float> afterBoth;
};

// The reverse is created before the action runs but started after it, because it works from
// wherever the node then is. For scale the factors 4, 2 and 0.5 are undone by 0.25, 0.5 and 2, not
// by negated values.
TEST_F(IntervalActionsTest, ReversesUndoTheirActions) {
    const std::vector<ReverseValueCase> cases = {
        {"move by", [] { return MoveBy::create(1.0f, Vec3(30, -20, 5)); }, position, {5, 5, 0}},
        {"rotate by", [] { return RotateBy::create(1.0f, 45.0f, 15.0f); }, rotationSkew, {0, 0}},
        {"rotate by in 3-D", [] { return RotateBy::create(1.0f, Vec3(10, 20, 30)); }, rotation3D, {0, 0, 0}},
        {"scale by", [] { return ScaleBy::create(1.0f, 4.0f, 2.0f, 0.5f); }, scale, {1, 1, 1}},
    };
    for (const ReverseValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        node->setPosition(5, 5);
        ActionInterval* action = c.make();
        ActionInterval* back = action->reverse();
        ASSERT_NE(back, nullptr);
        action->startWithTarget(node);
        action->update(1.0f);
        back->startWithTarget(node);
        back->update(1.0f);
        const std::vector<float> got = c.read(node);
        ASSERT_EQ(got.size(), c.afterBoth.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.afterBoth[i], 1e-4f) << i;
        }
    }
}

// A RotateBy made from two angles must reverse into another two-angle one. The skew pair reads the
// negated angles, and the 3-D x angle staying at 0 shows that the reverse did not switch to the
// 3-D form.
TEST_F(IntervalActionsTest, RotateByReverseKeepsItsKind) {
    Node* node = Node::create();
    RotateBy* flat = RotateBy::create(1.0f, 10.0f, 20.0f)->reverse();
    flat->startWithTarget(node);
    flat->update(1.0f);
    EXPECT_EQ(rotationSkew(node), (std::vector<float>{-10, -20}));
    EXPECT_EQ(rotation3D(node).at(0), 0.0f);
}

TEST_F(IntervalActionsTest, JumpToRefusesNegativeJumps) {
    ::testing::internal::CaptureStdout();
    JumpTo* jump = JumpTo::create(1.0f, Vec2(1, 1), 10.0f, -1);
    // Capturing ends before the expectations, so their own failure messages are not swallowed. The
    // text is compared exactly, newline included.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(jump, nullptr);
    EXPECT_EQ(out, "JumpTo::initWithDuration error:Number of jumps must be >= 0\n");
}

// A null target must be tolerated by start, update and step, with the property changes skipped
// while the clock keeps running.
TEST_F(IntervalActionsTest, UpdatesWithoutATargetDoNothing) {
    const std::vector<ActionInterval*> actions = {
        MoveBy::create(1, Vec3(1, 1, 1)),
        MoveTo::create(1, Vec2(1, 1)),
        JumpTo::create(1, Vec2(1, 1), 1, 1),
        RotateTo::create(1, 1),
        RotateBy::create(1, Vec3(1, 1, 1)),
        ScaleTo::create(1, 2),
        ScaleBy::create(1, 2),
        FadeTo::create(1, 9),
        FadeIn::create(1),
        FadeOut::create(1),
        TintTo::create(1, 1, 2, 3),
        DelayTime::create(1),
    };
    for (ActionInterval* action : actions) {
        action->startWithTarget(nullptr);
        action->update(0.5f);
        // The first step only sets the clock to 0; the second adds the full second, so each action
        // of duration 1 is done even with no node.
        action->step(0.5f);
        action->step(1.0f);
        EXPECT_TRUE(action->isDone());
        EXPECT_EQ(action->getTarget(), nullptr);
    }
}

} // namespace
} // namespace engine
