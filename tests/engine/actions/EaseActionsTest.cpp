/*
 * Tests the easing actions, which wrap an interval action and change the fraction of time handed
 * on to it. A table pairs ease classes with the curve and the reverse partner expected of them,
 * and several tests loop over it; the elastic and bezier eases take extra parameters and so have
 * tests of their own. Where the fractions themselves matter, the inner action is a
 * RecordingAction, whose Record is shared by its clones and reverses; elsewhere a MoveBy shows the
 * effect on the node's position. An action is started on the fixture's node before it is stepped,
 * and the first step has zero length so that fraction 0 is seen too.
 */
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Tween.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {
namespace {

using namespace tweenfunc;

// What a RecordingAction and every copy made from it saw.
struct Record {
    // Fractions in the order they arrived. When an action and its copies run one after another,
    // their values follow each other here, so tests tell the runs apart by index.
    std::vector<float> values;
    int starts = 0;
    int stops = 0;
    // The target of the latest start; stopping does not reset it.
    Node* startedOn = nullptr;
};

// An interval action that writes down every fraction it is handed.
class RecordingAction : public ActionInterval {
public:
    // The record is shared rather than copied, so a test can still read it through its own pointer
    // whatever happens to the action.
    static RecordingAction* create(float duration, std::shared_ptr<Record> record, bool reversed = false) {
        auto* action = new (std::nothrow) RecordingAction(std::move(record), reversed);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    // The copy writes to the same record and keeps the reversed flag, so a test can watch a clone
    // it never built itself.
    RecordingAction* clone() const override { return create(_duration, _record, _reversed); }
    // Only the flag flips; the reversed action still records the fractions exactly as given. This
    // lets a test separate what the ease did to the curve from the fact that it reversed its inner
    // action.
    RecordingAction* reverse() const override { return create(_duration, _record, !_reversed); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        ++_record->starts;
        _record->startedOn = target;
    }
    // Counts the call before the base class handles it, so repeated stops would show up as a count
    // above one.
    void stop() override {
        ++_record->stops;
        ActionInterval::stop();
    }
    // Stores the fraction without clamping it, which the tests of overshooting curves depend on.
    void update(float time) override { _record->values.push_back(time); }

    bool isReversed() const { return _reversed; }

private:
    RecordingAction(std::shared_ptr<Record> record, bool reversed)
        : _record(std::move(record)), _reversed(reversed) {}

    std::shared_ptr<Record> _record;
    bool _reversed;
};

// The plain base ease, which hands its fraction on unchanged.
class PlainEase : public ActionEase {
public:
    // Adds no override of its own, so what the tests see through this class is the behaviour of
    // ActionEase itself.
    static PlainEase* create(ActionInterval* action) {
        return finishCreate(new (std::nothrow) PlainEase(), action);
    }
};

using Curve = float (*)(float);
using Maker = std::function<ActionEase*(ActionInterval*)>;

// One row of expectations for an ease class: how to build it around an inner action, which curve
// it should apply, and which class and curve its reverse() should have. The type_info pointers are
// compared with the dynamic type of the action that comes back.
struct EaseCase {
    const char* name;
    Maker make;
    Curve curve;
    const std::type_info* type;
    Curve reverseCurve;
    const std::type_info* reverseType;
};

// Wraps the static create of one ease class in a function that returns the base pointer, so rows
// for different classes fit into one vector.
template <class Ease> Maker maker() {
    return [](ActionInterval* inner) -> ActionEase* { return Ease::create(inner); };
}

// Builds a row from class and curve names. The class name is also turned into a string, which
// labels failures. Keeping the address of a typeid result is valid because type_info objects live
// until the program ends.
#define EASE_CASE(Class, curve, ReverseClass, reverseCurve)                                                  \
    EaseCase {                                                                                               \
#Class, maker < Class>(), curve, &typeid(Class), reverseCurve, &typeid(ReverseClass)                 \
    }

// The partner columns state a rule that differs by family. The sine, exponential, back and bounce
// eases swap In and Out when reversed, while the quadratic, cubic, quartic, quintic and circle
// eases reverse into their own class. InOut rows name themselves as partner in both groups.
const std::vector<EaseCase>& easeCases() {
    // Built on the first call and then shared by the tests, which only get const access to it.
    static const std::vector<EaseCase> cases = {
        EASE_CASE(EaseSineIn, sineEaseIn, EaseSineOut, sineEaseOut),
        EASE_CASE(EaseSineOut, sineEaseOut, EaseSineIn, sineEaseIn),
        EASE_CASE(EaseSineInOut, sineEaseInOut, EaseSineInOut, sineEaseInOut),
        EASE_CASE(EaseQuadraticActionIn, quadEaseIn, EaseQuadraticActionIn, quadEaseIn),
        EASE_CASE(EaseQuadraticActionOut, quadEaseOut, EaseQuadraticActionOut, quadEaseOut),
        EASE_CASE(EaseQuadraticActionInOut, quadEaseInOut, EaseQuadraticActionInOut, quadEaseInOut),
        EASE_CASE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn, cubicEaseIn),
        EASE_CASE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut, cubicEaseOut),
        EASE_CASE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut, cubicEaseInOut),
        EASE_CASE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn, quartEaseIn),
        EASE_CASE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut, quartEaseInOut),
        EASE_CASE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn, quintEaseIn),
        EASE_CASE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut, quintEaseOut),
        EASE_CASE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut, quintEaseInOut),
        EASE_CASE(EaseExponentialIn, expoEaseIn, EaseExponentialOut, expoEaseOut),
        EASE_CASE(EaseExponentialOut, expoEaseOut, EaseExponentialIn, expoEaseIn),
        EASE_CASE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut, expoEaseInOut),
        EASE_CASE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn, circEaseIn),
        EASE_CASE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut, circEaseOut),
        EASE_CASE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut, circEaseInOut),
        EASE_CASE(EaseBackIn, backEaseIn, EaseBackOut, backEaseOut),
        EASE_CASE(EaseBackOut, backEaseOut, EaseBackIn, backEaseIn),
        EASE_CASE(EaseBackInOut, backEaseInOut, EaseBackInOut, backEaseInOut),
        EASE_CASE(EaseBounceIn, bounceEaseIn, EaseBounceOut, bounceEaseOut),
        EASE_CASE(EaseBounceOut, bounceEaseOut, EaseBounceIn, bounceEaseIn),
        EASE_CASE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut, bounceEaseInOut),
    };
    return cases;
}

#undef EASE_CASE

class EaseActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance();
        node = Node::create();
        // The test holds its own reference, so the node stays alive whatever the autorelease pool
        // does; TearDown gives it back.
        node->retain();
    }

    // The order matters: the fixture's reference goes first, then the pool is drained while the
    // director still exists, then the director is purged. The second drain takes whatever the
    // purge itself put into the pool.
    void TearDown() override {
        node->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Starts the action on the node and steps it through a one-second run in
    // quarters: fractions 0, 0.25, 0.5, 0.75, 1.
    void runInQuarters(Action* action) {
        action->startWithTarget(node);
        // The zero-length step delivers fraction 0, so a full run records five values and not
        // four.
        action->step(0.0f);
        // A quarter is exact in binary floating point, so four of them add up to exactly 1. That
        // is what lets callers compare recorded values with EXPECT_EQ.
        for (int i = 0; i < 4; ++i) {
            action->step(0.25f);
        }
    }

    Node* node = nullptr;
};

// The fractions runInQuarters produces, in order, so that index i here matches value i of a
// recorded run.
const float kQuarters[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

TEST_F(EaseActionsTest, EveryEaseHandsItsCurveToTheInnerAction) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        // A new record for each row keeps the values of earlier rows out of the size check below.
        auto record = std::make_shared<Record>();
        ActionEase* ease = c.make(RecordingAction::create(1.0f, record));
        // A failed ASSERT leaves the whole test function, so the rows after it are not run; a
        // failed EXPECT lets the loop go on.
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(typeid(*ease), *c.type);
        runInQuarters(ease);
        ASSERT_EQ(record->values.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            // Exact equality is intended: the ease must call the same curve with the same
            // fraction, with no further arithmetic on the result.
            EXPECT_EQ(record->values[i], c.curve(kQuarters[i])) << "at " << kQuarters[i];
        }
        EXPECT_TRUE(ease->isDone());
    }
}

TEST_F(EaseActionsTest, EveryEaseReversesIntoThePartnerTheCurveCallsFor) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<Record>();
        // Two seconds rather than one, so a reverse that lost the duration would be noticed, both
        // in getDuration and in the fractions below.
        ActionEase* ease = c.make(RecordingAction::create(2.0f, record));
        ASSERT_NE(ease, nullptr);
        ActionInterval* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), *c.reverseType);
        EXPECT_EQ(reversed->getDuration(), 2.0f);

        // reverse() returns an ActionInterval, so the cast is needed to reach the inner action. It
        // relies on the partner classes in the table being eases.
        auto* reversedEase = static_cast<ActionEase*>(reversed);
        auto* reversedInner = dynamic_cast<RecordingAction*>(reversedEase->getInnerAction());
        ASSERT_NE(reversedInner, nullptr);
        // The inner action must be reversed as well, not merely cloned into the partner ease.
        EXPECT_TRUE(reversedInner->isReversed());

        reversed->startWithTarget(node);
        reversed->step(0.0f);
        // With a duration of 2, half a second is fraction 0.25, and the next 1.5 seconds bring it
        // to 1.
        reversed->step(0.5f);
        reversed->step(1.5f);
        // The original ease never runs, so the shared record holds only the three values of the
        // reversed one.
        ASSERT_EQ(record->values.size(), 3u);
        EXPECT_EQ(record->values[0], c.reverseCurve(0.0f));
        EXPECT_EQ(record->values[1], c.reverseCurve(0.25f));
        EXPECT_EQ(record->values[2], c.reverseCurve(1.0f));
    }
}

TEST_F(EaseActionsTest, EveryEaseClonesIntoTheSameClassAroundAFreshInnerAction) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        MoveBy* move = MoveBy::create(1.0f, Vec3(100.0f, 0.0f, 0.0f));
        ActionEase* ease = c.make(move);
        ASSERT_NE(ease, nullptr);
        ActionEase* copy = ease->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), *c.type);
        // The clone needs an inner action of its own; sharing one would let two running eases
        // overwrite each other's target and start position.
        EXPECT_NE(copy->getInnerAction(), move);
        EXPECT_EQ(typeid(*copy->getInnerAction()), typeid(MoveBy));
        EXPECT_EQ(copy->getDuration(), 1.0f);

        // The node is reused for each row and still stands where the last one left it. It has to
        // be put back before the start, because MoveBy moves relative to where the node is at that
        // moment.
        node->setPosition(Vec2(0.0f, 0.0f));
        copy->startWithTarget(node);
        copy->step(0.0f);
        copy->step(0.25f);
        // For EaseSineIn the curve gives 1 - cos(pi/8), about 0.076, so the node should be near x
        // = 7.6.
        EXPECT_NEAR(node->getPositionX(), 100.0f * c.curve(0.25f), 1e-3f);
        // The original was never started by its clone.
        EXPECT_EQ(move->getTarget(), nullptr);
    }
}

TEST_F(EaseActionsTest, ReverseAroundAMoveByGoesBackAlongTheSamePath) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        ActionEase* ease = c.make(MoveBy::create(1.0f, Vec3(100.0f, 40.0f, 0.0f)));
        ASSERT_NE(ease, nullptr);
        ActionInterval* back = ease->reverse();
        ASSERT_NE(back, nullptr);
        // Starts at the point the forward move would have reached, so the reversed offset leads
        // back towards the origin.
        node->setPosition(Vec2(100.0f, 40.0f));
        back->startWithTarget(node);
        back->step(0.0f);
        for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
            back->step(0.25f);
            // The expected way back follows the partner's curve, including where that curve stops
            // short. EaseExponentialOut reverses into EaseExponentialIn, whose last value is
            // 0.999, so x ends near 0.1 and not at 0.
            EXPECT_NEAR(node->getPositionX(), 100.0f - 100.0f * c.reverseCurve(t), 1e-3f) << t;
            EXPECT_NEAR(node->getPositionY(), 40.0f - 40.0f * c.reverseCurve(t), 1e-3f) << t;
        }
    }
}

// MoveTo knows a destination but no offset to undo, so it has no reverse. The ease must pass that
// null on instead of wrapping it, and callers of reverse() have to check for it.
TEST_F(EaseActionsTest, ReverseAroundAMoveToIsNull) {
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        ActionEase* ease = c.make(MoveTo::create(1.0f, Vec2(5.0f, 5.0f)));
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(ease->reverse(), nullptr);
    }
    EXPECT_EQ(EaseElasticIn::create(MoveTo::create(1.0f, Vec2(5.0f, 5.0f)), 0.3f)->reverse(), nullptr);
    EXPECT_EQ(EaseBezierAction::create(MoveTo::create(1.0f, Vec2(5.0f, 5.0f)))->reverse(), nullptr);
}

TEST_F(EaseActionsTest, CreationWithoutInnerActionGivesNull) {
    for (const EaseCase& c : easeCases()) {
        // Creation reports a missing inner action by returning null, so no ease exists without
        // something to drive.
        EXPECT_EQ(c.make(nullptr), nullptr) << c.name;
    }
    EXPECT_EQ(EaseElasticIn::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(EaseElasticOut::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(EaseElasticInOut::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
}

TEST_F(EaseActionsTest, EaseTakesTheInnerDurationAndHoldsTheInnerAction) {
    DelayTime* delay = DelayTime::create(2.5f);
    // The count is taken before wrapping because only the difference matters: the ease adds one
    // reference of its own.
    const unsigned int before = delay->getReferenceCount();
    EaseSineIn* ease = EaseSineIn::create(delay);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getDuration(), 2.5f);
    EXPECT_EQ(ease->getInnerAction(), delay);
    EXPECT_EQ(delay->getReferenceCount(), before + 1);
}

TEST_F(EaseActionsTest, BounceOutMoveReachesThreeQuartersAtHalfTimeAndEndsExactly) {
    EaseBounceOut* ease = EaseBounceOut::create(MoveBy::create(1.0f, Vec3(200.0f, 0.0f, 0.0f)));
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    ease->step(0.0f);
    ease->step(0.5f);
    // At half time the bounce curve gives 0.765625, so the node stands at 200 * 0.765625 =
    // 153.125.
    EXPECT_FLOAT_EQ(node->getPositionX(), 200.0f * 0.765625f);
    ease->step(0.5f);
    EXPECT_EQ(node->getPositionX(), 200.0f);
    EXPECT_TRUE(ease->isDone());
}

TEST_F(EaseActionsTest, BackInMovesBackwardsBeforeItArrives) {
    EaseBackIn* ease = EaseBackIn::create(MoveBy::create(1.0f, Vec3(100.0f, 0.0f, 0.0f)));
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    ease->step(0.0f);
    // Starting from 0 means that only positions behind the starting point can lower it.
    float lowest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        ease->step(0.1f);
        lowest = std::min(lowest, node->getPositionX());
    }
    // The back curve dips to about a tenth of the distance behind the start. These bounds allow
    // for the ten samples missing the exact lowest point, while still catching a dip that is too
    // shallow or too deep.
    EXPECT_LT(lowest, -9.0f);
    EXPECT_GT(lowest, -10.01f);
    // Ten steps of 0.1f need not add up to exactly 1, hence the tolerance.
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-3f);
}

TEST_F(EaseActionsTest, ExponentialInLeavesItsInnerActionJustShortOfTheEnd) {
    auto record = std::make_shared<Record>();
    EaseExponentialIn* ease = EaseExponentialIn::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    runInQuarters(ease);
    // The curve's last value is 0.999, and the ease does not correct it to 1. An inner action that
    // must land exactly on its goal will therefore miss it by a thousandth.
    EXPECT_FLOAT_EQ(record->values.back(), 0.999f);

    EaseExponentialIn* move = EaseExponentialIn::create(MoveBy::create(1.0f, Vec3(1000.0f, 0.0f, 0.0f)));
    node->setPosition(Vec2(0.0f, 0.0f));
    runInQuarters(move);
    // The same shortfall in distance: 1000 * 0.999 = 999.
    EXPECT_NEAR(node->getPositionX(), 999.0f, 1e-3f);
}

TEST_F(EaseActionsTest, InnerActionReceivesValuesOutsideTheUnitRange) {
    auto record = std::make_shared<Record>();
    EaseElasticOut* ease = EaseElasticOut::create(RecordingAction::create(1.0f, record), 0.3f);
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    ease->step(0.0f);
    bool above = false;
    for (int i = 0; i < 20; ++i) {
        ease->step(0.05f);
        // Latches once a value passes 1, since the overshoot comes in the middle of the run and
        // the last value is back at 1.
        above = above || record->values.back() > 1.0f;
    }
    EXPECT_TRUE(above);
    EXPECT_EQ(record->values.back(), 1.0f);
}

TEST_F(EaseActionsTest, ElasticEasesUseAndCarryTheirPeriod) {
    // The elastic eases take a period as a second argument to both create and curve, so they do
    // not fit the rows of EaseCase.
    struct ElasticCase {
        const char* name;
        std::function<ActionEase*(ActionInterval*, float)> make;
        float (*curve)(float, float);
        float (*reverseCurve)(float, float);
        const std::type_info* reverseType;
    };
    const ElasticCase cases[] = {
        {"in", [](ActionInterval* a, float p) -> ActionEase* { return EaseElasticIn::create(a, p); },
         elasticEaseIn, elasticEaseOut, &typeid(EaseElasticOut)},
        {"out", [](ActionInterval* a, float p) -> ActionEase* { return EaseElasticOut::create(a, p); },
         elasticEaseOut, elasticEaseIn, &typeid(EaseElasticIn)},
        {"in-out", [](ActionInterval* a, float p) -> ActionEase* { return EaseElasticInOut::create(a, p); },
         elasticEaseInOut, elasticEaseInOut, &typeid(EaseElasticInOut)},
    };
    for (const ElasticCase& c : cases) {
        // Two periods are tried, so a class that ignored its argument and used one fixed value
        // would fail for at least one of them.
        for (float period : {0.6f, 0.3f}) {
            SCOPED_TRACE(std::string(c.name) + " period " + std::to_string(period));
            auto record = std::make_shared<Record>();
            ActionEase* ease = c.make(RecordingAction::create(1.0f, record), period);
            ASSERT_NE(ease, nullptr);
            ActionEase* copy = ease->clone();
            ActionInterval* reversed = ease->reverse();
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(reversed, nullptr);
            EXPECT_EQ(typeid(*copy), typeid(*ease));
            EXPECT_EQ(typeid(*reversed), *c.reverseType);

            runInQuarters(ease);
            runInQuarters(copy);
            runInQuarters(reversed);
            // Three runs of five values share the record: the original at 0 to 4, the clone at 5
            // to 9 and the reverse at 10 to 14. The loop below depends on the order of the runs
            // above.
            ASSERT_EQ(record->values.size(), 15u);
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(record->values[i], c.curve(kQuarters[i], period)) << kQuarters[i];
                EXPECT_EQ(record->values[5 + i], c.curve(kQuarters[i], period)) << kQuarters[i];
                EXPECT_EQ(record->values[10 + i], c.reverseCurve(kQuarters[i], period)) << kQuarters[i];
            }
        }
    }
}

TEST_F(EaseActionsTest, ElasticInOutRunsAZeroPeriodAsPointFourFive) {
    auto record = std::make_shared<Record>();
    EaseElasticInOut* ease = EaseElasticInOut::create(RecordingAction::create(1.0f, record), 0.0f);
    ASSERT_NE(ease, nullptr);
    runInQuarters(ease);
    runInQuarters(ease->reverse());
    ASSERT_EQ(record->values.size(), 10u);
    for (size_t i = 0; i < 5; ++i) {
        // The expected values come from calling the curve with 0.45 directly, so the test holds
        // only if the ease replaces the zero.
        EXPECT_EQ(record->values[i], elasticEaseInOut(kQuarters[i], 0.45f));
        // The reversed ease must run with 0.45 too and not fall back to a bare zero.
        EXPECT_EQ(record->values[5 + i], elasticEaseInOut(kQuarters[i], 0.45f));
    }
}

TEST_F(EaseActionsTest, BezierEaseFollowsItsControlValues) {
    auto record = std::make_shared<Record>();
    EaseBezierAction* ease = EaseBezierAction::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    // Set before cloning and reversing, because both results are expected to carry these values.
    // The third one lies above 1, so the curve is not held to the unit range.
    ease->setBezierParameters(0.0f, 0.5f, 1.2f, 1.0f);
    EaseBezierAction* copy = ease->clone();
    EaseBezierAction* reversed = ease->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(reversed, nullptr);

    runInQuarters(ease);
    runInQuarters(copy);
    runInQuarters(reversed);
    ASSERT_EQ(record->values.size(), 15u);
    for (size_t i = 0; i < 5; ++i) {
        const float t = kQuarters[i];
        EXPECT_EQ(record->values[i], bezierAt(0.0f, 0.5f, 1.2f, 1.0f, t)) << t;
        EXPECT_EQ(record->values[5 + i], bezierAt(0.0f, 0.5f, 1.2f, 1.0f, t)) << t;
        // Reversing lists the four control values backwards, so the reversed ease gives at t what
        // the original gives at 1 - t. Its values run from 1 down to 0.
        EXPECT_EQ(record->values[10 + i], bezierAt(1.0f, 1.2f, 0.5f, 0.0f, t)) << t;
    }
    // Spot values worked out by hand.
    EXPECT_NEAR(record->values[2], 0.7625f, 1e-6f);
    // Index 12 is the reversed run at half time, where both directions meet: 0.375 * 0.5 + 0.375 *
    // 1.2 + 0.125 = 0.7625.
    EXPECT_NEAR(record->values[12], 0.7625f, 1e-6f);
    // Index 11 is the reversed run at 0.25 and index 3 the forward run at 0.75, so they must
    // agree: 0.140625 * 0.5 + 0.421875 * 1.2 + 0.421875 = 0.9984375.
    EXPECT_NEAR(record->values[11], 0.9984375f, 1e-6f);
    EXPECT_NEAR(record->values[3], 0.9984375f, 1e-6f);
}

TEST_F(EaseActionsTest, BezierEaseBeforeItsParametersAreSetIsAStraightLine) {
    auto record = std::make_shared<Record>();
    EaseBezierAction* ease = EaseBezierAction::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    runInQuarters(ease);
    ASSERT_EQ(record->values.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Compared with a tolerance, which leaves room for rounding in the curve.
        EXPECT_NEAR(record->values[i], kQuarters[i], 1e-6f);
    }
}

TEST_F(EaseActionsTest, BaseEasePassesTheFractionOnAndHasNoCopyOrReverse) {
    auto record = std::make_shared<Record>();
    PlainEase* ease = PlainEase::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    // The base class returns null for both, so a new ease class has to override clone and reverse
    // before it can be copied or reversed.
    EXPECT_EQ(ease->clone(), nullptr);
    EXPECT_EQ(ease->reverse(), nullptr);
    runInQuarters(ease);
    ASSERT_EQ(record->values.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(record->values[i], kQuarters[i]);
    }
}

TEST_F(EaseActionsTest, StartStartsTheInnerActionOnTheSameNode) {
    auto record = std::make_shared<Record>();
    EaseSineOut* ease = EaseSineOut::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    EXPECT_EQ(ease->getTarget(), node);
    EXPECT_EQ(ease->getInnerAction()->getTarget(), node);
    // Exactly one start: the ease passes the call on once and does not start the inner action
    // again.
    EXPECT_EQ(record->starts, 1);
    EXPECT_EQ(record->startedOn, node);
}

TEST_F(EaseActionsTest, StartWithoutNodeLogsAndStartsNothing) {
    auto record = std::make_shared<Record>();
    EaseSineOut* ease = EaseSineOut::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    ::testing::internal::CaptureStdout();
    ease->startWithTarget(nullptr);
    // Ends the capture before the checks run, so their own failure messages still reach the
    // console.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("ActionEase::startWithTarget error: target or _inner is nullptr!"),
              std::string::npos);
    EXPECT_EQ(record->starts, 0);
    EXPECT_EQ(ease->getTarget(), nullptr);
    // The original target stays null as well, which shows that the ease gives up before it takes
    // on any part of the start.
    EXPECT_EQ(ease->getOriginalTarget(), nullptr);
}

TEST_F(EaseActionsTest, StopStopsTheInnerActionToo) {
    auto record = std::make_shared<Record>();
    EaseCubicActionIn* ease = EaseCubicActionIn::create(RecordingAction::create(1.0f, record));
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    ease->step(0.0f);
    ease->stop();
    EXPECT_EQ(record->stops, 1);
    EXPECT_EQ(ease->getTarget(), nullptr);
    EXPECT_EQ(ease->getInnerAction()->getTarget(), nullptr);
    // Stopping clears the current target but keeps the original one, so code can still ask which
    // node the action was started on.
    EXPECT_EQ(ease->getOriginalTarget(), node);
}

TEST_F(EaseActionsTest, EaseFinishesOnItsOwnClock) {
    // The inner action is driven through update only, so its own clock stays put.
    MoveBy* move = MoveBy::create(1.0f, Vec3(10.0f, 0.0f, 0.0f));
    EaseQuadraticActionOut* ease = EaseQuadraticActionOut::create(move);
    ASSERT_NE(ease, nullptr);
    ease->startWithTarget(node);
    ease->step(0.0f);
    ease->step(0.6f);
    EXPECT_FALSE(ease->isDone());
    // The total of 1.2 seconds runs past the duration, yet the move below ends at exactly 10 and
    // not 12, so the fraction is held at 1.
    ease->step(0.6f);
    EXPECT_TRUE(ease->isDone());
    EXPECT_EQ(move->getElapsed(), 0.0f);
    EXPECT_EQ(node->getPositionX(), 10.0f);
}

TEST_F(EaseActionsTest, EaseReshapesAWholeSequence) {
    int calls = 0;
    // The null pointer ends the variable argument list and must stay last. The call takes no time,
    // so the sequence lasts 0.5 + 0.5 = 1 second.
    Sequence* path = Sequence::create(MoveBy::create(0.5f, Vec3(100.0f, 0.0f, 0.0f)),
                                      MoveBy::create(0.5f, Vec3(0.0f, 100.0f, 0.0f)),
                                      CallFunc::create([&calls] { ++calls; }), nullptr);
    ASSERT_NE(path, nullptr);
    EaseSineIn* ease = EaseSineIn::create(path);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getDuration(), 1.0f);
    ease->startWithTarget(node);
    ease->step(0.0f);
    ease->step(0.5f);
    // Half the time gives 1 - cos(pi/4) of the way: still on the first leg.
    EXPECT_NEAR(node->getPositionX(), 100.0f * sineEaseIn(0.5f) / 0.5f, 1e-3f);
    EXPECT_EQ(node->getPositionY(), 0.0f);
    EXPECT_EQ(calls, 0);
    // This one step goes from the middle of the first leg to the end, so the sequence has to
    // finish that leg, run the second and make the call once.
    ease->step(0.5f);
    EXPECT_EQ(node->getPositionX(), 100.0f);
    EXPECT_EQ(node->getPositionY(), 100.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ease->isDone());
}

TEST_F(EaseActionsTest, ActionManagerStepsAnEaseToTheEndAndDropsIt) {
    // A separate manager that only this test updates; it is created with new, so the test owns the
    // reference and releases it at the end.
    auto* manager = new ActionManager();
    EaseSineInOut* ease = EaseSineInOut::create(MoveBy::create(1.0f, Vec3(0.0f, 80.0f, 0.0f)));
    ASSERT_NE(ease, nullptr);
    // The last argument adds the action unpaused; otherwise the updates below would not move the
    // node.
    manager->addAction(ease, node, false);
    manager->update(0.0f);
    EXPECT_EQ(node->getPositionY(), 0.0f);
    manager->update(0.5f);
    EXPECT_NEAR(node->getPositionY(), 40.0f, 1e-4f);
    manager->update(0.5f);
    EXPECT_EQ(node->getPositionY(), 80.0f);
    // The action is removed within the same update that finishes it, with no further update
    // needed.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    manager->release();
}

} // namespace
} // namespace engine
