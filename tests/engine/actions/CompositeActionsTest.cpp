/*
 * Tests for the actions that contain other actions: Sequence, Spawn, Repeat, RepeatForever and
 * TargetedAction. The inner actions are mostly recorders that write their starts, updates and
 * stops into one log, so a test can check the order of calls across several actions. The
 * containers are driven in three ways: by fractions through drive, by frame times through
 * stepThrough, or by the action manager, which also removes finished actions. Each group also
 * covers null arguments, reversing and cloning.
 */
#include "CoreActionTestSupport.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"

#include <cmath>

namespace engine {
namespace {

using core_actions_test::DirectorFixture;
using core_actions_test::EventLog;
using core_actions_test::RecordingInterval;

// The fixture owns the log that the recorders and callbacks of a test share. A test that looks at
// a second action on its own clears the log first.
class CompositeActionsTest : public DirectorFixture {
protected:
    // A recorder writes lines such as a start, a update 0.5 and a stop. Its reverse writes under
    // the name with an apostrophe added, as in a' start.
    RecordingInterval* rec(float duration, const std::string& name) {
        return RecordingInterval::create(duration, name, &log);
    }
    // The callback captures the fixture to reach the log, and it runs when the action does, not
    // when it is created.
    CallFunc* call(const std::string& name) {
        return CallFunc::create([this, name] { log.push_back(name + " called"); });
    }
    // Starts the action on a fresh node and hands it the fractions one by one.
    void drive(ActionInterval* action, const std::vector<float>& fractions) {
        // Calling update directly leaves out elapsed time and isDone, so a test can jump to a
        // fraction or go backwards. An empty list only starts the action. Nothing is stopped here,
        // so a stop in the log comes from the container itself.
        Node* node = Node::create();
        action->startWithTarget(node);
        for (float t : fractions) {
            action->update(t);
        }
    }
    // Steps the action on a fresh node with the given frame times; returns
    // whether it was done after each step.
    std::vector<bool> stepThrough(Action* action, const std::vector<float>& dts) {
        // An interval's first step counts as time 0 whatever its frame time is, so the lists need
        // one step more than the duration suggests.
        Node* node = Node::create();
        action->startWithTarget(node);
        std::vector<bool> done;
        for (float dt : dts) {
            action->step(dt);
            done.push_back(action->isDone());
        }
        return done;
    }

    EventLog log;
};

// ---- Sequence ----

TEST_F(CompositeActionsTest, SequenceOfDelayThenCallCallsWhenTheFractionReaches1) {
    Sequence* seq = Sequence::create(DelayTime::create(1.0f), call("cb"), nullptr);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getDuration(), 1.0f);
    Node* node = Node::create();
    seq->startWithTarget(node);
    std::vector<size_t> callsAfterStep;
    for (int i = 0; i < 5; ++i) {
        // The fractions are 0, 0.25, 0.5, 0.75 and 1, as the first step takes no time. The call
        // has no duration, so its part begins at fraction 1 and it runs on the fifth step.
        seq->step(0.25f);
        callsAfterStep.push_back(log.size());
        if (seq->isDone()) {
            break;
        }
    }
    EXPECT_EQ(callsAfterStep, (std::vector<size_t>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(seq->isDone());
}

TEST_F(CompositeActionsTest, SequenceOfCallThenDelayCallsOnTheFirstStep) {
    // With a first action of no duration the split lies at fraction 0, so the very first update is
    // already past it and runs the call.
    Sequence* seq = Sequence::create(call("cb"), DelayTime::create(1.0f), nullptr);
    Node* node = Node::create();
    seq->startWithTarget(node);
    seq->step(0.016f);
    EXPECT_EQ(log, (EventLog{"cb called"}));
    EXPECT_FALSE(seq->isDone());
}

TEST_F(CompositeActionsTest, SequenceJumpingOverItsFirstActionRunsItWhole) {
    Sequence* seq = Sequence::createWithTwoActions(rec(1.0f, "a"), rec(1.0f, "b"));
    // The only update lands in b's part. The sequence must still start a, bring it to 1 and stop
    // it before b starts, or a's final effect would be lost.
    drive(seq, {1.0f});
    EXPECT_EQ(log, (EventLog{"a start", "a update 1", "a stop", "b start", "b update 1"}));
}

TEST_F(CompositeActionsTest, SequenceBoundaries) {
    // The first action takes a quarter of the sequence.
    Sequence* seq = Sequence::createWithTwoActions(rec(1.0f, "a"), rec(3.0f, "b"));
    // The split is at 1 / (1 + 3) = 0.25. In a's part 0.125 becomes 0.125 / 0.25 = 0.5, and in b's
    // part 0.5 becomes (0.5 - 0.25) / 0.75 = 0.333333.
    drive(seq, {0.0f, 0.125f, 0.25f, 0.5f, 1.0f, 0.125f});
    EXPECT_EQ(log,
              (EventLog{"a start", "a update 0", "a update 0.5",
                        // exactly at the split: a ends with 1, b starts at 0
                        "a update 1", "a stop", "b start", "b update 0", "b update 0.333333", "b update 1",
                        // time goes back into the first part
                        "b update 0", "b stop", "a start", "a update 0.5"}));
}

TEST_F(CompositeActionsTest, SequenceStopsTheActionItIsRunning) {
    Sequence* first = Sequence::createWithTwoActions(rec(1.0f, "a"), rec(1.0f, "b"));
    // With equal durations the split is at 0.5, so 0.25 leaves the first action running and 0.75
    // below leaves the second one running. Stop must reach the one in progress.
    drive(first, {0.25f});
    first->stop();
    EXPECT_EQ(log.back(), "a stop");
    EXPECT_EQ(first->getTarget(), nullptr);

    log.clear();
    Sequence* second = Sequence::createWithTwoActions(rec(1.0f, "c"), rec(1.0f, "d"));
    drive(second, {0.75f});
    second->stop();
    EXPECT_EQ(log.back(), "d stop");

    log.clear();
    Sequence* unstarted = Sequence::createWithTwoActions(rec(1.0f, "e"), rec(1.0f, "f"));
    // Starting a sequence doesn't start its parts, which wait for the first update. A stop before
    // that has nothing to pass on, and the log stays empty.
    unstarted->startWithTarget(Node::create());
    unstarted->stop();
    EXPECT_EQ(log, (EventLog{}));
}

// An instant action that needs two updates before it reports done.
class TwoShot : public ActionInstant {
public:
    static TwoShot* create() {
        auto* action = new (std::nothrow) TwoShot();
        action->autorelease();
        return action;
    }
    TwoShot* clone() const override { return create(); }
    TwoShot* reverse() const override { return create(); }
    // The count is never reset by a start, so an instance reports done from its second update on,
    // for good.
    void update(float) override { _done = ++updates >= 2; }

    // Public so that the test can check that no update came after the action was done.
    int updates = 0;
};

TEST_F(CompositeActionsTest, SequenceEndingInAnInstantActionWaitsUntilItIsDone) {
    TwoShot* last = TwoShot::create();
    Sequence* seq = Sequence::createWithTwoActions(DelayTime::create(0.5f), last);
    // Time is up at the second step, but the instant action has had one update and isn't done, so
    // neither is the sequence. The third step gives it the second update. The fourth finds it done
    // and must not update it again, hence the count of 2.
    EXPECT_EQ(stepThrough(seq, {0.0f, 0.5f, 0.5f, 0.5f}), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(last->updates, 2);
}

TEST_F(CompositeActionsTest, SequenceOfOneActionPairsItWithAnEmptyOne) {
    Sequence* fromList = Sequence::create(rec(2.0f, "a"), nullptr);
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(fromList->getDuration(), 2.0f);
    Vector<FiniteTimeAction*> one;
    one.pushBack(rec(2.0f, "b"));
    Sequence* fromVector = Sequence::create(one);
    ASSERT_NE(fromVector, nullptr);
    EXPECT_EQ(fromVector->getDuration(), 2.0f);
    drive(fromVector, {0.5f, 1.0f});
    // The empty action has no duration and so begins at fraction 1. Crossing over to it makes the
    // sequence stop b, which is why a stop is logged although the test never calls stop.
    EXPECT_EQ(log, (EventLog{"b start", "b update 0.5", "b update 1", "b stop"}));
}

TEST_F(CompositeActionsTest, LongerSequencesRunInOrder) {
    Vector<FiniteTimeAction*> actions;
    for (const char* name : {"a", "b", "c", "d"}) {
        actions.pushBack(rec(1.0f, name));
    }
    // Built from a vector or from an argument list, the sequence must behave the same, so both go
    // through the same checks.
    Sequence* fromVector = Sequence::create(actions);
    Sequence* fromList =
        Sequence::create(rec(1.0f, "a"), rec(1.0f, "b"), rec(1.0f, "c"), rec(1.0f, "d"), nullptr);
    for (Sequence* seq : {fromVector, fromList}) {
        log.clear();
        ASSERT_NE(seq, nullptr);
        EXPECT_EQ(seq->getDuration(), 4.0f);
        // The first step takes no time and the four that follow take 1 s each, which adds up to
        // the 4 s duration only at the last one.
        EXPECT_EQ(stepThrough(seq, {0.0f, 1.0f, 1.0f, 1.0f, 1.0f}),
                  (std::vector<bool>{false, false, false, false, true}));
        EventLog starts;
        for (const std::string& line : log) {
            if (line.find("start") != std::string::npos) {
                starts.push_back(line);
            }
        }
        EXPECT_EQ(starts, (EventLog{"a start", "b start", "c start", "d start"}));
        // The last action gets its final update but no stop, as stopping a finished sequence is
        // left to whoever runs it.
        EXPECT_EQ(log.back(), "d update 1");
    }
}

TEST_F(CompositeActionsTest, SequenceCreationFailures) {
    // The first null ends the argument list, so this is an empty list, and like the empty vector
    // it gives null instead of a sequence.
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);

    ::testing::internal::CaptureStdout();
    Sequence* seq = Sequence::createWithTwoActions(rec(1.0f, "a"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
    EXPECT_EQ(seq, nullptr);
}

TEST_F(CompositeActionsTest, SequenceStartWithoutTargetIsRefused) {
    Sequence* seq = Sequence::createWithTwoActions(rec(1.0f, "a"), rec(1.0f, "b"));
    ::testing::internal::CaptureStdout();
    seq->startWithTarget(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Sequence::startWithTarget error: target is nullptr!\n");
    // A refused start must leave nothing behind: no target is recorded and neither part is
    // started.
    EXPECT_EQ(seq->getOriginalTarget(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(CompositeActionsTest, SequenceReverseAndClone) {
    Sequence* seq = Sequence::createWithTwoActions(rec(1.0f, "a"), rec(3.0f, "b"));
    Sequence* back = seq->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getDuration(), 4.0f);
    // The reverse runs b' for 3 s and then a' for 1 s, so its split is at 0.75. Fraction 0.5 is
    // still in b', and 1 finishes b' and runs a' whole.
    drive(back, {0.5f, 1.0f});
    EXPECT_EQ(log.front(), "b' start");
    EXPECT_EQ(log.back(), "a' update 1");

    log.clear();
    Sequence* copy = seq->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, seq);
    drive(copy, {1.0f});
    EXPECT_EQ(log.front(), "a start");

    // A move-to has no reverse, so neither has a sequence holding one.
    Sequence* withMoveTo =
        Sequence::createWithTwoActions(MoveTo::create(1, Vec2(1, 1)), DelayTime::create(1));
    ::testing::internal::CaptureStdout();
    // The null reverse of the move-to is handed on to the creation of the new sequence, which is
    // where the message comes from.
    EXPECT_EQ(withMoveTo->reverse(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
}

TEST_F(CompositeActionsTest, SequenceRunTwiceRestartsItsBookkeeping) {
    int calls = 0;
    Node* node = Node::create();
    Sequence* seq = Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), nullptr);
    // The manager lets go of an action when it finishes. This reference keeps the sequence alive
    // for the second run and is given back at the end.
    seq->retain();
    for (int run = 0; run < 2; ++run) {
        manager->addAction(seq, node, false);
        for (int i = 0; i < 3; ++i) {
            // The fractions are 0, 0.5 and 1, so the call is due on the third update of each run.
            // If the sequence still believed from run 1 that its last part was in progress, the
            // second run could miss the call.
            manager->update(0.25f);
        }
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    }
    EXPECT_EQ(calls, 2);
    seq->release();
}

// ---- Spawn ----

TEST_F(CompositeActionsTest, SpawnPadsTheShorterAction) {
    Node* node = Node::create();
    node->setOpacity(255);
    // A null ends the list. The durations are 1 s and 4 s, and the longer one sets the length of
    // the spawn.
    Spawn* spawn = Spawn::create(MoveBy::create(1.0f, Vec3(90, 0, 0)), FadeTo::create(4.0f, 0), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getDuration(), 4.0f);
    spawn->startWithTarget(node);

    struct Row {
        float t;
        float x;
        int opacity;
    };
    // The move ends at a quarter and then waits for the fade.
    const std::vector<Row> rows = {
        {0.0f, 0, 255}, {0.125f, 45, 223}, {0.25f, 90, 191}, {0.5f, 90, 127}, {1.0f, 90, 0}};
    for (const Row& row : rows) {
        // At 0.125 the move is at 0.125 / 0.25 = 0.5 of its way, so x is 45, while the fade is at
        // 255 * 0.875 = 223.1, cut to 223. From 0.25 on the move has to hold x at 90.
        spawn->update(row.t);
        EXPECT_NEAR(node->getPosition().x, row.x, 1e-3f) << row.t;
        EXPECT_EQ(node->getOpacity(), row.opacity) << row.t;
    }
}

TEST_F(CompositeActionsTest, SpawnDrivesBothWithTheSameFraction) {
    Spawn* spawn = Spawn::createWithTwoActions(rec(2.0f, "a"), rec(2.0f, "b"));
    EXPECT_EQ(spawn->getDuration(), 2.0f);
    drive(spawn, {0.5f});
    spawn->stop();
    // Equal durations need no padding, so both are started by the spawn's own start and both get
    // its fraction unchanged.
    EXPECT_EQ(log, (EventLog{"a start", "b start", "a update 0.5", "b update 0.5", "a stop", "b stop"}));
}

TEST_F(CompositeActionsTest, SpawnWithAShorterFirstAction) {
    Spawn* spawn = Spawn::createWithTwoActions(rec(1.0f, "a"), rec(4.0f, "b"));
    EXPECT_EQ(spawn->getDuration(), 4.0f);
    drive(spawn, {0.5f});
    // The shorter a is padded to 4 s by a sequence, which starts its parts on the first update, so
    // b starts before a. At 0.5 a's quarter is over, so it runs whole and is stopped before b gets
    // its update.
    EXPECT_EQ(log, (EventLog{"b start", "a start", "a update 1", "a stop", "b update 0.5"}));
}

TEST_F(CompositeActionsTest, SpawnReverseCloneAndFailures) {
    Spawn* spawn = Spawn::create(rec(1.0f, "a"), rec(2.0f, "b"), rec(3.0f, "c"), nullptr);
    ASSERT_NE(spawn, nullptr);
    // Spawned actions run side by side, so the length is the longest of 1, 2 and 3 s, not their
    // sum. The reverse and the clone have to keep it.
    EXPECT_EQ(spawn->getDuration(), 3.0f);
    Spawn* back = spawn->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getDuration(), 3.0f);
    Spawn* copy = spawn->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 3.0f);

    Vector<FiniteTimeAction*> one;
    one.pushBack(rec(2.0f, "solo"));
    Spawn* single = Spawn::create(one);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getDuration(), 2.0f);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Spawn::create(nullptr, nullptr), nullptr);

    ::testing::internal::CaptureStdout();
    // One capture covers both failures, so the expected text also fixes their order: first the
    // refused creation, then the refused start.
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, rec(1.0f, "x")), nullptr);
    Spawn* ok = Spawn::createWithTwoActions(rec(1.0f, "y"), rec(1.0f, "z"));
    ok->startWithTarget(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Spawn::initWithTwoActions error: action is nullptr!\n"
              "Spawn::startWithTarget error: target is nullptr!\n");
}

// ---- Repeat ----

TEST_F(CompositeActionsTest, RepeatOfDelayAndCallAtFractions) {
    Repeat* repeat = Repeat::create(Sequence::create(DelayTime::create(0.1f), call("cb"), nullptr), 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_NEAR(repeat->getDuration(), 0.3f, 1e-6f);
    Node* node = Node::create();
    repeat->startWithTarget(node);

    std::vector<size_t> calls;
    std::vector<bool> done;
    for (float t : {0.0f, 0.5f, 1.0f}) {
        // Fraction 0.5 is 1.5 repetitions, so one call has been made. Fraction 1 has to catch up
        // on the other two in a single update, giving 3, and only then is the repeat done.
        repeat->update(t);
        calls.push_back(log.size());
        done.push_back(repeat->isDone());
    }
    EXPECT_EQ(calls, (std::vector<size_t>{0, 1, 3}));
    EXPECT_EQ(done, (std::vector<bool>{false, false, true}));
}

TEST_F(CompositeActionsTest, RepeatBoundaries) {
    Repeat* repeat = Repeat::create(rec(1.0f, "a"), 3);
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    // Each repetition takes a third, so 1/6 is halfway through the first and 0.5 is halfway
    // through the second. The inner action is started again after each finished repetition, even
    // the last, so the log ends with a start that is stopped at once.
    drive(repeat, {0.0f, 1.0f / 6, 0.5f, 1.0f});
    EXPECT_EQ(log,
              (EventLog{"a start", "a update 0", "a update 0.5",
                        // the first repetition ends, the second one starts
                        "a update 1", "a stop", "a start", "a update 0.5",
                        // both remaining repetitions end on the last update
                        "a update 1", "a stop", "a start", "a update 1", "a stop", "a start", "a stop"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(CompositeActionsTest, RepeatThroughTheManagerRestartsItsInnerAction) {
    Node* node = Node::create();
    Repeat* repeat = Repeat::create(MoveBy::create(1.0f, Vec3(10, 0, 0)), 2);
    manager->addAction(repeat, node, false);
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        manager->update(0.5f);
        xs.push_back(node->getPosition().x);
    }
    // A move-by works from where the node stands when it starts, so the second repetition goes on
    // from 10 to 20. The action ends on the fifth update, and the sixth finds nothing to move.
    EXPECT_EQ(xs, (std::vector<float>{0, 5, 10, 15, 20, 20}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(CompositeActionsTest, RepeatOfAZeroDurationActionRunsEveryRepetitionAtOnce) {
    Node* node = Node::create();
    Repeat* repeat = Repeat::create(call("cb"), 3);
    EXPECT_EQ(repeat->getDuration(), 0.0f);
    manager->addAction(repeat, node, false);
    // With no duration the first step is already at fraction 1, so all three repetitions are due
    // together. The repeat is then removed, and the next update adds no calls.
    manager->update(0.016f);
    EXPECT_EQ(log, (EventLog{"cb called", "cb called", "cb called"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    manager->update(0.016f);
    EXPECT_EQ(log.size(), 3u);

    log.clear();
    Repeat* ofEmptyInterval = Repeat::create(rec(0.0f, "z"), 2);
    EXPECT_EQ(stepThrough(ofEmptyInterval, {0.016f}), (std::vector<bool>{true}));
    // Two repetitions are two rounds of start, update 1 and stop. The last pair is the restart
    // after the final repetition, stopped again without an update.
    EXPECT_EQ(log, (EventLog{"z start", "z update 1", "z stop", "z start", "z update 1", "z stop", "z start",
                             "z stop"}));
}

TEST_F(CompositeActionsTest, RepeatInsideASequenceWithZeroDuration) {
    Node* node = Node::create();
    Sequence* seq = Sequence::create(Repeat::create(call("cb"), 2), DelayTime::create(1.0f), nullptr);
    manager->addAction(seq, node, false);
    // The repeat takes no time, so the split is at 0 and this update runs it whole, with both
    // calls. Later updates belong to the delay and must not repeat them.
    manager->update(0.016f);
    EXPECT_EQ(log.size(), 2u);
    manager->update(0.5f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(CompositeActionsTest, RepeatZeroTimesIsDoneAfterOneUpdateOf0) {
    Repeat* repeat = Repeat::create(rec(1.0f, "a"), 0);
    EXPECT_EQ(repeat->getDuration(), 0.0f);
    EXPECT_EQ(stepThrough(repeat, {0.016f}), (std::vector<bool>{true}));
    // The inner action gets one update of 0 and never one of 1, so an action repeated zero times
    // isn't brought to its end state.
    EXPECT_EQ(log, (EventLog{"a start", "a update 0"}));
}

TEST_F(CompositeActionsTest, RepeatReverseCloneAndNull) {
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
    Repeat* repeat = Repeat::create(rec(0.5f, "a"), 4);
    Repeat* back = repeat->reverse();
    ASSERT_NE(back, nullptr);
    // The count is carried over to the reverse, giving 0.5 * 4 = 2 s, and the inner action is the
    // one that is reversed.
    EXPECT_EQ(back->getDuration(), 2.0f);
    drive(back, {0.1f});
    EXPECT_EQ(log.front(), "a' start");
    Repeat* copy = repeat->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    // A repeat can't be reversed when its inner action can't, so null is passed up.
    EXPECT_EQ(Repeat::create(MoveTo::create(1, Vec2(1, 1)), 2)->reverse(), nullptr);
}

// ---- RepeatForever ----

TEST_F(CompositeActionsTest, RepeatForeverCarriesAtMostOneCycleOfOvershoot) {
    RecordingInterval* inner = rec(1.0f, "a");
    RepeatForever* forever = RepeatForever::create(inner);
    ASSERT_NE(forever, nullptr);
    // The step of 2.5 s finishes the cycle with 1.5 s left over. A whole cycle is dropped from
    // that, and the action restarts with 0.5 s, so the second cycle isn't played. The update 0
    // after the restart is the first step, which takes no time, so the 0.5 needs a step of its
    // own.
    EXPECT_EQ(stepThrough(forever, {0.0f, 2.5f, 0.25f}), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(log, (EventLog{"a start", "a update 0", "a update 1", "a start", "a update 0", "a update 0.5",
                             "a update 0.75"}));
    // 0.5 s carried over plus the last step of 0.25 s.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.75f);
}

TEST_F(CompositeActionsTest, RepeatForeverThroughTheManagerNeverEnds) {
    Node* node = Node::create();
    manager->addAction(RepeatForever::create(MoveBy::create(1.0f, Vec3(4, 0, 0))), node, false);
    std::vector<float> xs;
    for (int i = 0; i < 7; ++i) {
        manager->update(0.5f);
        xs.push_back(node->getPosition().x);
    }
    // Each cycle is two steps of 0.5 s and moves x by 4. The next cycle begins in the same update
    // that ends the last one, so x grows by 2 every time with no pause at 4 or 8.
    EXPECT_EQ(xs, (std::vector<float>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1);
}

TEST_F(CompositeActionsTest, RepeatForeverOfZeroDurationIsSteppedEveryFrame) {
    RecordingInterval* inner = rec(0.0f, "z");
    RepeatForever* forever = RepeatForever::create(inner);
    stepThrough(forever, {0.1f, 0.1f, 0.1f});
    // A cycle of no length leaves no overshoot to carry over, so the inner action isn't restarted.
    // It is started once and gets update 1 on every step.
    EXPECT_EQ(log, (EventLog{"z start", "z update 1", "z update 1", "z update 1"}));
}

TEST_F(CompositeActionsTest, RepeatForeverDoesNothingInsideASequence) {
    Sequence* seq = Sequence::createWithTwoActions(RepeatForever::create(rec(1.0f, "a")), rec(1.0f, "b"));
    // The endless action counts as 0 s, so the sequence is as long as b, and b runs from fraction
    // 0.
    EXPECT_EQ(seq->getDuration(), 1.0f);
    drive(seq, {0.0f, 0.5f});
    // Only starts reach the inner action; its steps never come.
    EXPECT_EQ(log, (EventLog{"a start", "b start", "b update 0", "b update 0.5"}));
}

TEST_F(CompositeActionsTest, RepeatForeverStopLeavesTheInnerActionAlone) {
    RepeatForever* forever = RepeatForever::create(rec(1.0f, "a"));
    drive(forever, {});
    forever->stop();
    // Only the outer action lets go of its target. The inner one gets no stop, unlike the parts of
    // a sequence or a spawn.
    EXPECT_EQ(log, (EventLog{"a start"}));
    EXPECT_EQ(forever->getTarget(), nullptr);
}

TEST_F(CompositeActionsTest, RepeatForeverCreationAndCopies) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "RepeatForever::initWithAction error:action is nullptr!\n");

    RepeatForever* forever = RepeatForever::create(rec(1.0f, "a"));
    RepeatForever* back = forever->reverse();
    ASSERT_NE(back, nullptr);
    // An empty list only starts the action, which is enough to show by name that the inner action
    // was reversed.
    drive(back, {});
    EXPECT_EQ(log, (EventLog{"a' start"}));
    EXPECT_NE(forever->clone(), nullptr);
}

// ---- TargetedAction ----

TEST_F(CompositeActionsTest, TargetedActionMovesItsForcedTargetAndIsFiledUnderItsOwn) {
    Node* a = Node::create();
    Node* b = Node::create();
    manager->addAction(TargetedAction::create(b, MoveBy::create(1.0f, Vec3(10, 20, 0))), a, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(a), 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(b), 0);
    // The first step takes no time, so this call uses it up and the one after it covers the full
    // second.
    manager->update(0.0f);
    manager->update(1.0f);
    EXPECT_EQ(b->getPosition(), Vec2(10, 20));
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(CompositeActionsTest, TargetedActionStopsOnlyItsInnerAction) {
    Node* a = Node::create();
    Node* b = Node::create();
    TargetedAction* targeted = TargetedAction::create(b, rec(1.0f, "inner"));
    targeted->startWithTarget(a);
    targeted->update(0.5f);
    targeted->stop();
    EXPECT_EQ(log, (EventLog{"inner start", "inner update 0.5", "inner stop"}));
    // The target is still a after the stop, whereas a stopped Sequence or RepeatForever has none.
    EXPECT_EQ(targeted->getTarget(), a);
}

TEST_F(CompositeActionsTest, TargetedActionWithoutAnActionIsRefused) {
    Node* b = Node::create();
    const unsigned before = b->getReferenceCount();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(TargetedAction::create(b, nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "TargetedAction::initWithTarget error: action is nullptr!\n");
    // A failed creation must not keep a reference to b, or the node would never be freed.
    EXPECT_EQ(b->getReferenceCount(), before);
}

TEST_F(CompositeActionsTest, TargetedActionHoldsItsTargetAndCopies) {
    Node* b = Node::create();
    const unsigned before = b->getReferenceCount();
    TargetedAction* targeted = TargetedAction::create(b, rec(2.0f, "inner"));
    EXPECT_EQ(targeted->getDuration(), 2.0f);
    // The count is taken before the clone and the reverse are made, since these may hold b as
    // well.
    EXPECT_EQ(b->getReferenceCount(), before + 1);

    TargetedAction* copy = targeted->clone();
    ASSERT_NE(copy, nullptr);
    drive(copy, {1.0f});
    EXPECT_EQ(log, (EventLog{"inner start", "inner update 1"}));

    TargetedAction* back = targeted->reverse();
    ASSERT_NE(back, nullptr);
    log.clear();
    drive(back, {});
    EXPECT_EQ(log, (EventLog{"inner' start"}));

    ::testing::internal::CaptureStdout();
    // The null reverse of the move-to makes the creation fail and log, and the output is captured
    // just to keep it out of the test run.
    EXPECT_EQ(TargetedAction::create(b, MoveTo::create(1, Vec2(1, 1)))->reverse(), nullptr);
    ::testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace engine
