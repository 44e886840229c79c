/*
 * Checks the scheduler's tick: per-frame updates run first by priority, then timers by target,
 * then queued functions. Timers are driven with hand-picked time steps, and callbacks record the
 * tick and the time they were given. A timer's first tick only arms it, so many expected logs
 * start one tick later than the scheduling suggests. Many tests change the schedule from inside a
 * callback, to pin down what the running pass still does. The last test feeds the queue from
 * several threads while the main thread ticks.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A small target that records what the scheduler hands it.
class SchedulerProbe : public Ref {
public:
    explicit SchedulerProbe(std::vector<std::string>* log = nullptr, std::string name = "")
        : _log(log), _name(std::move(name)) {}

    // The time step and name are recorded before the hook runs, so a hook that unschedules or
    // moves this probe cannot lose the record of the current call.
    void update(float dt) {
        updates.push_back(dt);
        if (_log) {
            _log->push_back(_name);
        }
        if (onUpdate) {
            onUpdate(dt);
        }
    }
    void tick(float dt) {
        ticks.push_back(dt);
        if (onTick) {
            onTick(dt);
        }
    }
    void tock(float dt) { tocks.push_back(dt); }

    std::vector<float> updates;
    std::vector<float> ticks;
    std::vector<float> tocks;
    std::function<void(float)> onUpdate;
    std::function<void(float)> onTick;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

// A firing: the tick it happened in (1-based) and the time it reported.
using Firing = std::pair<int, float>;

class SchedulerTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Runs the given ticks, keeping *currentTick at the 1-based number of the
    // tick being run so that callbacks can record when they fired.
    static void runTicks(Scheduler& s, const std::vector<float>& ticks, int* currentTick) {
        // The number is set before the step, so a callback that fires inside update sees the tick
        // it belongs to.
        for (size_t i = 0; i < ticks.size(); ++i) {
            *currentTick = static_cast<int>(i) + 1;
            s.update(ticks[i]);
        }
    }

    Scheduler scheduler;
    SchedulerProbe target;
};

// A size mismatch ends this helper, not the calling test, and keeps the loop within both lists.
// Times are compared with a tolerance because they come from float sums.
void expectFirings(const std::vector<Firing>& actual, const std::vector<Firing>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << "firing " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-5f) << "firing " << i;
    }
}

// One row of the timer table: how a timer is scheduled, the steps fed to it, and the firings that
// must result. A repeat of n means n + 1 firings, the delay firing included.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> ticks;
    std::vector<Firing> expected;
};

std::vector<float> repeatTick(float dt, int count) {
    return std::vector<float>(static_cast<size_t>(count), dt);
}

} // namespace

TEST_F(SchedulerTest, ConstantsHaveTheirValues) {
    // One below the largest 32-bit unsigned value, so adding 1 for the first firing still does not
    // wrap to 0.
    EXPECT_EQ(ENG_REPEAT_FOREVER, 4294967294u);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the lowest
    // value cannot be spelled as a negated literal.
    EXPECT_EQ(PRIORITY_SYSTEM, -2147483647 - 1);
    EXPECT_EQ(Scheduler::PRIORITY_SYSTEM, PRIORITY_SYSTEM);
}

TEST_F(SchedulerTest, TimerTable) {
    // In the remainder row, tick 1 arms and ticks 2 to 4 add 0.6, which fires the 0.5 delay and
    // keeps 0.1. Five more steps of 0.2 bring that to 1.1, so the interval of 1.0 fires at tick 9.
    // In the exhaustion row, a step of 0.55 would hold five intervals of 0.1, but a repeat of 1
    // allows two firings and the rest of the time is dropped.
    const std::vector<TimerCase> cases = {
        // The first tick only arms; then every fourth tick of 0.25 s.
        {"forever, first tick arms",
         1.0f,
         ENG_REPEAT_FOREVER,
         0.0f,
         repeatTick(0.25f, 13),
         {{5, 1.0f}, {9, 1.0f}, {13, 1.0f}}},
        {"repeat 0 fires once", 0.5f, 0, 0.0f, repeatTick(0.5f, 8), {{2, 0.5f}}},
        {"repeat 2 fires three times",
         0.5f,
         2,
         0.0f,
         repeatTick(0.5f, 10),
         {{2, 0.5f}, {3, 0.5f}, {4, 0.5f}}},
        // The delay firing counts as the first of repeat + 1.
        {"delay counts as first firing", 1.0f, 1, 0.5f, repeatTick(0.25f, 12), {{3, 0.5f}, {7, 1.0f}}},
        // 0.6 s after arming: fires the delay, carries 0.1 into the interval.
        {"delay carries remainder",
         1.0f,
         ENG_REPEAT_FOREVER,
         0.5f,
         repeatTick(0.2f, 9),
         {{4, 0.5f}, {9, 1.0f}}},
        // One long tick fires three times with the interval; 0.05 carried makes
        // the 0.06 tick fire too.
        {"catch-up",
         0.1f,
         ENG_REPEAT_FOREVER,
         0.0f,
         {0.0f, 0.35f, 0.06f},
         {{2, 0.1f}, {2, 0.1f}, {2, 0.1f}, {3, 0.1f}}},
        {"catch-up stops at exhaustion", 0.1f, 1, 0.0f, {0.0f, 0.55f, 0.2f}, {{2, 0.1f}, {2, 0.1f}}},
        {"interval 0 fires each tick with its dt",
         0.0f,
         ENG_REPEAT_FOREVER,
         0.0f,
         {0.016f, 0.016f, 0.0f, 0.5f},
         {{2, 0.016f}, {3, 0.0f}, {4, 0.5f}}},
        // After the delay firing nothing is left of the tick, so the zero step
        // fires once more with 0 in the same tick.
        {"interval 0 after a delay",
         0.0f,
         ENG_REPEAT_FOREVER,
         0.5f,
         {0.0f, 0.25f, 0.25f, 0.1f},
         {{3, 0.5f}, {3, 0.0f}, {4, 0.1f}}},
    };

    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scheduler for each row, so that no timer state under the shared target and key
        // carries over.
        Scheduler s;
        int tick = 0;
        std::vector<Firing> firings;
        // The callback captures the tick counter by reference and so reads its value at the moment
        // of firing.
        s.schedule([&](float dt) { firings.emplace_back(tick, dt); }, &target, c.interval, c.repeat, c.delay,
                   false, "t");
        runTicks(s, c.ticks, &tick);
        expectFirings(firings, c.expected);
    }
}

TEST_F(SchedulerTest, SelectorTimerFiresAndIsMatchedBySelector) {
    // Repeat 2 gives three firings. Of the six ticks below the first arms, so this timer fires on
    // ticks 2 to 4, while the endless one beside it fires on all five that remain.
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), &target, 0.5f, 2, 0.0f, false);
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tock), &target, 0.0f, false);
    for (int i = 0; i < 6; ++i) {
        scheduler.update(0.5f);
    }
    EXPECT_EQ(target.ticks, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(target.tocks.size(), 5u);

    // The selector alone identifies the timer here; no key was given when it was scheduled.
    scheduler.unschedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tock), &target);
    scheduler.update(0.5f);
    EXPECT_EQ(target.tocks.size(), 5u);
}

TEST_F(SchedulerTest, SchedulingALiveKeyReArmsAndKeepsTheCallback) {
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("a"); }, &target, 1.0f, false, "k");
    scheduler.update(0.0f);
    // Leaves 0.75 on the clock. Had the re-arm kept that time, or skipped arming, the next step of
    // 0.75 would have passed the new interval of 0.5 and fired.
    scheduler.update(0.75f);
    // Re-armed with a shorter interval: counting starts over, callback a stays.
    scheduler.schedule([&](float) { calls.push_back("b"); }, &target, 0.5f, false, "k");
    scheduler.update(0.75f); // arms
    EXPECT_TRUE(calls.empty());
    scheduler.update(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

// A one-shot already counts as exhausted while its callback runs, so scheduling the same key there
// does not re-arm it. The second callback is kept, unlike with a live key, and it also fires once;
// the remaining ticks add nothing.
TEST_F(SchedulerTest, SchedulingAnExhaustedKeyAddsANewTimer) {
    std::vector<std::string> calls;
    scheduler.schedule(
        [&](float) {
            calls.push_back("once");
            // This timer has fired its one time: the same key makes a new timer.
            scheduler.schedule([&](float) { calls.push_back("again"); }, &target, 0.0f, 0, 0.0f, false, "k");
        },
        &target, 0.0f, 0, 0.0f, false, "k");
    for (int i = 0; i < 5; ++i) {
        scheduler.update(0.1f);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "again"}));
}

TEST_F(SchedulerTest, ReArmingFromItsOwnCallbackStartsAFreshCount) {
    int tick = 0;
    std::vector<Firing> firings;
    bool rearmed = false;
    // Held in a named function object so that the callback can pass itself to schedule again. The
    // flag limits that to the first firing, since re-arming each time would restart the count each
    // time.
    std::function<void(float)> callback = [&](float dt) {
        firings.emplace_back(tick, dt);
        if (!rearmed) {
            rearmed = true;
            scheduler.schedule(callback, &target, 0.5f, false, "k");
        }
    };
    scheduler.schedule(callback, &target, 1.0f, false, "k");
    runTicks(scheduler, repeatTick(0.25f, 12), &tick);
    // Fires at tick 5; the re-arm makes tick 6 arm again, and 0.5 s later is tick 8.
    expectFirings(firings, {{5, 1.0f}, {8, 0.5f}, {10, 0.5f}, {12, 0.5f}});
}

// When the one-shot ends after its callback, the clean-up must not remove the new timer that now
// has the same key. Tick 1 arms, tick 2 fires the first and arms the replacement, and ticks 3 and
// 4 fire the replacement.
TEST_F(SchedulerTest, AOneShotThatReplacesItselfKeepsTheReplacement) {
    std::vector<std::string> calls;
    scheduler.schedule(
        [&](float) {
            calls.push_back("first");
            scheduler.unschedule("k", &target);
            scheduler.schedule([&](float) { calls.push_back("second"); }, &target, 0.0f, false, "k");
        },
        &target, 0.0f, 0, 0.0f, false, "k");
    for (int i = 0; i < 4; ++i) {
        scheduler.update(0.1f);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

// Tick 1 arms both timers. On tick 2 the first removes itself while the target's timers are being
// walked, and the second must still get its turn in that pass. Tick 3 has only the second left.
TEST_F(SchedulerTest, TimerUnschedulingItselfLetsTheNextTimerOfTheTargetRun) {
    std::vector<std::string> calls;
    scheduler.schedule(
        [&](float) {
            calls.push_back("self");
            scheduler.unschedule("self", &target);
        },
        &target, 0.0f, false, "self");
    scheduler.schedule([&](float) { calls.push_back("next"); }, &target, 0.0f, false, "next");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "next", "next"}));
}

// Removing a timer that was already passed shifts the later ones forward, so the walk has to
// adjust its position or "c" would be missed on tick 2. Tick 3 then runs just "b" and "c".
TEST_F(SchedulerTest, TimerUnschedulingEarlierTimerDoesNotSkipTheNext) {
    std::vector<std::string> calls;
    scheduler.schedule([&](float) { calls.push_back("a"); }, &target, 0.0f, false, "a");
    scheduler.schedule(
        [&](float) {
            calls.push_back("b");
            scheduler.unschedule("a", &target);
        },
        &target, 0.0f, false, "b");
    scheduler.schedule([&](float) { calls.push_back("c"); }, &target, 0.0f, false, "c");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "b", "c"}));
}

// The removal happens while the target's own timer is running, so "b" must be dropped from the
// same pass, yet the walk has to go on to the other target.
TEST_F(SchedulerTest, TimerRemovingAllOfItsTargetStopsTheRestAndCanScheduleAgain) {
    std::vector<std::string> calls;
    SchedulerProbe other;
    scheduler.schedule(
        [&](float) {
            calls.push_back("a");
            scheduler.unscheduleAllForTarget(&target);
        },
        &target, 0.0f, false, "a");
    scheduler.schedule([&](float) { calls.push_back("b"); }, &target, 0.0f, false, "b");
    scheduler.schedule([&](float) { calls.push_back("other"); }, &other, 0.0f, false, "o");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "other"}));

    calls.clear();
    // Key "b" was removed above, so this is a new timer with the new callback. The first tick arms
    // it and the second fires it.
    scheduler.schedule([&](float) { calls.push_back("b2"); }, &target, 0.0f, false, "b");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // The emptied record went at the end of its pass; the new one comes after other's.
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "other", "b2"}));
}

// Both timers are armed on tick 1. On tick 2 the first removes the other target's timer before the
// walk reaches it, so that one does not fire at all.
TEST_F(SchedulerTest, TimerRemovingAnotherTargetsTimers) {
    std::vector<std::string> calls;
    SchedulerProbe other;
    scheduler.schedule(
        [&](float) {
            calls.push_back("a");
            scheduler.unscheduleAllForTarget(&other);
        },
        &target, 0.0f, false, "a");
    scheduler.schedule([&](float) { calls.push_back("other"); }, &other, 0.0f, false, "o");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
}

TEST_F(SchedulerTest, TimerRemovingEverythingMidPass) {
    std::vector<std::string> calls;
    SchedulerProbe other;
    // Shows that the removal covers updates as well. This update runs on ticks 1 and 2, since
    // updates come before timers and the removal happens in the timer pass of tick 2. It does not
    // run on tick 3.
    scheduler.scheduleUpdate(&other, 0, false);
    scheduler.schedule(
        [&](float) {
            calls.push_back("a");
            scheduler.unscheduleAll();
        },
        &target, 0.0f, false, "a");
    scheduler.schedule([&](float) { calls.push_back("b"); }, &target, 0.0f, false, "b");
    scheduler.schedule([&](float) { calls.push_back("other"); }, &other, 0.0f, false, "o");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_EQ(other.updates.size(), 2u);
}

TEST_F(SchedulerTest, TimersAddedDuringThePassRunInTheSamePass) {
    std::vector<std::string> calls;
    SchedulerProbe other;
    // Limits the additions to the first firing. Scheduling live keys again on tick 3 would re-arm
    // both timers just before their turn, and they would not fire.
    bool added = false;
    scheduler.schedule(
        [&](float) {
            calls.push_back("a");
            if (!added) {
                added = true;
                scheduler.schedule([&](float) { calls.push_back("a2"); }, &target, 0.0f, false, "a2");
                scheduler.schedule([&](float) { calls.push_back("new"); }, &other, 0.0f, false, "n");
            }
        },
        &target, 0.0f, false, "a");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // Each new timer is stepped in the pass that added it, which only arms it.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "a2", "new"}));
}

// Registration is deliberately out of priority order, so the sorted log can only come from the
// priorities. Entries of equal priority keep the order in which they were registered. The timer is
// missing from the first tick because that tick arms it.
TEST_F(SchedulerTest, UpdatesRunByPriorityBeforeTimers) {
    std::vector<std::string> log;
    SchedulerProbe pos(&log, "3"), zero(&log, "0"), neg(&log, "-5"), sys(&log, "system"), zero2(&log, "0b"),
        pos2(&log, "3b"), neg2(&log, "-7");
    scheduler.scheduleUpdate(&pos, 3, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&neg, -5, false);
    scheduler.scheduleUpdate(&sys, PRIORITY_SYSTEM, false);
    scheduler.scheduleUpdate(&zero2, 0, false);
    scheduler.scheduleUpdate(&pos2, 3, false);
    scheduler.scheduleUpdate(&neg2, -7, false);
    scheduler.schedule([&](float) { log.push_back("timer"); }, &target, 0.0f, false, "t");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"system", "-7", "-5", "0", "0b", "3", "3b", "system", "-7", "-5",
                                             "0", "0b", "3", "3b", "timer"}));
}

// The first entry is registered paused, which makes a silent tick the sign that the repeated
// registration changed nothing.
TEST_F(SchedulerTest, SamePriorityKeepsFirstRegistrationOtherPriorityMovesToEnd) {
    std::vector<std::string> log;
    SchedulerProbe a(&log, "a"), b(&log, "b"), c(&log, "c");
    scheduler.scheduleUpdate(&a, 1, true);
    scheduler.scheduleUpdate(&b, 1, false);
    scheduler.scheduleUpdate(&c, 2, false);
    // Same priority: paused flag and callback stay as first registered.
    scheduler.schedulePerFrame([&](float) { log.push_back("replacement"); }, &a, 1, false);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));

    // Another priority: a new entry, after the existing ones of priority 2.
    log.clear();
    // The changed priority replaces the paused entry, so this time the new callback and the
    // unpaused flag take effect.
    scheduler.schedulePerFrame([&](float) { log.push_back("a-moved"); }, &a, 2, false);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a-moved"}));
}

TEST_F(SchedulerTest, UpdateUnschedulingTheEntryAfterItAndItself) {
    std::vector<std::string> log;
    SchedulerProbe a(&log, "a"), b(&log, "b"), c(&log, "c");
    scheduler.scheduleUpdate(&a, 0, false);
    scheduler.scheduleUpdate(&b, 0, false);
    scheduler.scheduleUpdate(&c, 0, false);
    // The entry after the running one is removed first, then the running one itself. The walk must
    // neither call the removed neighbour nor lose its way to the third entry.
    a.onUpdate = [&](float) {
        scheduler.unscheduleUpdate(&b);
        scheduler.unscheduleUpdate(&a);
    };
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "c"}));
}

TEST_F(SchedulerTest, UpdateReschedulingWithAnotherPriorityDuringTheWalk) {
    std::vector<std::string> log;
    SchedulerProbe a(&log, "a"), b(&log, "b");
    scheduler.scheduleUpdate(&a, -1, false);
    scheduler.scheduleUpdate(&b, 0, false);
    a.onUpdate = [&](float) {
        a.onUpdate = nullptr;
        scheduler.scheduleUpdate(&a, 5, false);
    };
    // This tick walks priority -1, then 0, then reaches the moved entry at 5. The next tick finds
    // it at 5 only, which gives the last two log entries.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // The moved entry lands in a later band of the same walk and runs there too.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b", "a"}));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates) {
    std::vector<std::string> log;
    SchedulerProbe sys(&log, "system"), neg(&log, "-5"), zero(&log, "0"), pos(&log, "3");
    scheduler.scheduleUpdate(&sys, PRIORITY_SYSTEM, false);
    scheduler.scheduleUpdate(&neg, -5, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&pos, 3, false);
    scheduler.schedule([&](float) { log.push_back("timer-neg"); }, &neg, 0.0f, false, "t");
    // Arms the timer, so that it would fire on the next tick if the removal below missed it.
    scheduler.update(0.1f);
    log.clear();

    // Drops the updates of priority -5 and above, the limit itself included. The system update
    // lies below the limit and stays. Timers have no priority and are all removed.
    scheduler.unscheduleAllWithMinPriority(-5);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"system", "system"}));

    log.clear();
    scheduler.scheduleUpdate(&neg, -5, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.schedule([&](float) { log.push_back("timer-neg"); }, &neg, 0.0f, false, "t");
    // Now the limit lies above -5, so that update survives and the one at 0 goes.
    scheduler.unscheduleAllWithMinPriority(0);
    // Two ticks are needed to show that the timer is gone: one left in place would arm on the
    // first and fire on the second.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // Every timer goes; the update of priority -5 stays although its target had a timer.
    EXPECT_EQ(log, (std::vector<std::string>{"system", "-5", "system", "-5"}));

    scheduler.unscheduleAll();
    log.clear();
    scheduler.update(0.1f);
    EXPECT_TRUE(log.empty());
}

// The first tick runs the update and arms the timer. A paused target gets neither call, and the
// timer stays armed, so it fires on the first tick after the resume without arming again.
TEST_F(SchedulerTest, PauseAndResumeTarget) {
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), &target, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.pauseTarget(&target);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(target.updates.size(), 1u);
    EXPECT_TRUE(target.ticks.empty());
    scheduler.resumeTarget(&target);
    scheduler.update(0.1f);
    EXPECT_EQ(target.updates.size(), 2u);
    EXPECT_EQ(target.ticks.size(), 1u);
}

// Tick 1 arms and tick 2 counts 0.5. Ticks 3 to 6 would add 2.0 but the target is paused, so the
// interval of 1.0 is completed by the 0.5 of tick 7.
TEST_F(SchedulerTest, PausedTimeDoesNotCount) {
    int tick = 0;
    std::vector<Firing> firings;
    scheduler.schedule([&](float dt) { firings.emplace_back(tick, dt); }, &target, 1.0f, false, "k");
    tick = 1;
    scheduler.update(0.5f); // arms
    tick = 2;
    scheduler.update(0.5f);
    scheduler.pauseTarget(&target);
    for (tick = 3; tick <= 6; ++tick) {
        scheduler.update(0.5f);
    }
    scheduler.resumeTarget(&target);
    tick = 7;
    scheduler.update(0.5f);
    expectFirings(firings, {{7, 1.0f}});
}

TEST_F(SchedulerTest, TimersRegisteredPausedWaitForResume) {
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), &target, 0.0f, true);
    // The target's record is paused: a later unpaused timer joins it paused.
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tock), &target, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_TRUE(target.ticks.empty());
    EXPECT_TRUE(target.tocks.empty());
    // The paused ticks did not arm the timers either. After the resume the first tick arms both
    // and the second fires them.
    scheduler.resumeTarget(&target);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(target.ticks.size(), 1u);
    EXPECT_EQ(target.tocks.size(), 1u);
}

// Pausing needs an existing registration to act on. Both calls made afterwards start unpaused: the
// timer arms and then fires, and the update runs on both ticks.
TEST_F(SchedulerTest, PausingATargetWithNothingIsNotRemembered) {
    scheduler.pauseTarget(&target);
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), &target, 0.0f, false);
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(target.ticks.size(), 1u);
    EXPECT_EQ(target.updates.size(), 2u);
}

// Updates have no arming tick, so one tick after the resume is enough for a call.
TEST_F(SchedulerTest, UpdateRegisteredPausedWaitsForResume) {
    scheduler.scheduleUpdate(&target, 0, true);
    scheduler.update(0.1f);
    EXPECT_TRUE(target.updates.empty());
    scheduler.resumeTarget(&target);
    scheduler.update(0.1f);
    EXPECT_EQ(target.updates.size(), 1u);
}

// The scale applies to what both updates and timers receive: 0.02 at half speed arrives as 0.01.
// The timer list is one shorter because the first tick arms it. Exact comparison works because
// scaling a float by 0.5 or 1 loses no precision at these sizes.
TEST_F(SchedulerTest, TimeScale) {
    EXPECT_EQ(scheduler.getTimeScale(), 1.0f);
    std::vector<float> timerDts;
    scheduler.scheduleUpdate(&target, 0, false);
    scheduler.schedule([&](float dt) { timerDts.push_back(dt); }, &target, 0.0f, false, "t");
    scheduler.update(0.02f);
    scheduler.setTimeScale(0.5f);
    EXPECT_EQ(scheduler.getTimeScale(), 0.5f);
    scheduler.update(0.02f);
    scheduler.setTimeScale(1.0f);
    scheduler.update(0.0123f);
    EXPECT_EQ(target.updates, (std::vector<float>{0.02f, 0.01f, 0.0123f}));
    EXPECT_EQ(timerDts, (std::vector<float>{0.01f, 0.0123f}));
}

// A registration needs a target, a callback and, in the keyed form, a non-empty key. Without one
// of them the call has no effect.
TEST_F(SchedulerTest, BadArgumentsAreIgnored) {
    bool called = false;
    scheduler.schedule([&](float) { called = true; }, nullptr, 0.0f, false, "k");
    scheduler.schedule([&](float) { called = true; }, &target, 0.0f, false, "");
    scheduler.schedule(nullptr, &target, 0.0f, false);
    scheduler.schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), nullptr, 0.0f, false);
    scheduler.schedulePerFrame([&](float) { called = true; }, nullptr, 0, false);
    scheduler.schedulePerFrame(nullptr, &target, 0, false);
    scheduler.performFunctionInEngineThread(nullptr);
    // Two ticks, because a timer that had been accepted by mistake would arm on the first and show
    // itself on the second.
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_FALSE(called);
    EXPECT_TRUE(target.ticks.empty());

    // Removing what does not exist changes nothing.
    scheduler.unschedule("", &target);
    scheduler.unschedule("missing", &target);
    scheduler.unschedule("k", nullptr);
    scheduler.unschedule(nullptr, &target);
    scheduler.unschedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), nullptr);
    scheduler.unscheduleUpdate(nullptr);
    scheduler.unscheduleUpdate(&target);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.unscheduleAllForTarget(&target);
    scheduler.pauseTarget(nullptr);
    scheduler.resumeTarget(nullptr);
    // The scheduler must still tick normally after all these removals.
    scheduler.update(0.1f);
}

TEST_F(SchedulerTest, DestroyingTheSchedulerFreesEverything) {
    // Made with new so that the test decides when it dies. It is destroyed while holding running
    // and paused updates, a selector timer, and a delayed timer on a paused target.
    auto* s = new Scheduler();
    SchedulerProbe a, b;
    s->scheduleUpdate(&a, -3, false);
    s->scheduleUpdate(&b, 0, true);
    s->schedule(ENG_SCHEDULE_SELECTOR(SchedulerProbe::tick), &a, 0.5f, false);
    s->schedule([](float) {}, &b, 0.0f, 3, 1.0f, false, "k");
    s->performFunctionInEngineThread([] {});
    s->update(0.1f);
    s->release(); // leak checking covers the rest
    SUCCEED();
}

TEST_F(SchedulerTest, QueuedFunctionsRunAfterUpdatesAndTimersInOrder) {
    std::vector<std::string> log;
    SchedulerProbe a(&log, "update");
    scheduler.scheduleUpdate(&a, 0, false);
    scheduler.schedule([&](float) { log.push_back("timer"); }, &target, 0.0f, false, "t");
    scheduler.update(0.1f); // arms the timer
    log.clear();

    // The queue is taken as it stands when its turn comes. Both functions queued before the tick
    // run in it, and the one added from inside the first runs at the end of the next tick.
    scheduler.performFunctionInEngineThread([&] {
        log.push_back("f1");
        // Queued while the queue runs: waits for the next tick.
        scheduler.performFunctionInEngineThread([&] { log.push_back("f3"); });
    });
    scheduler.performFunctionInEngineThread([&] { log.push_back("f2"); });
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "timer", "f1", "f2"}));
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "timer", "f3"}));
}

TEST_F(SchedulerTest, RemoveAllFunctionsToBePerformedDropsTheQueue) {
    int runs = 0;
    scheduler.performFunctionInEngineThread([&] { ++runs; });
    scheduler.performFunctionInEngineThread([&] { ++runs; });
    // Drops what is waiting but does not close the queue: the function added later still runs.
    scheduler.removeAllFunctionsToBePerformed();
    scheduler.update(0.1f);
    EXPECT_EQ(runs, 0);
    scheduler.performFunctionInEngineThread([&] { ++runs; });
    scheduler.update(0.1f);
    EXPECT_EQ(runs, 1);
}

// Six threads queue 2000 numbered functions each while the main thread keeps ticking. Every
// function must run exactly once, on the main thread, and in the order its own thread queued it.
// The order between threads is left open.
TEST_F(SchedulerTest, FunctionsFromManyThreadsRunOnceInOrderOnTheTickingThread) {
    constexpr int kThreads = 6;
    constexpr int kPerThread = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();

    // Touched only on the ticking thread, by the queued functions.
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    int ran = 0;
    // Atomic because the posting threads write it while the ticking thread reads it. The plain
    // counters beside it need no such protection, since they are changed by queued functions on
    // the ticking thread.
    std::atomic<int> started{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable moves on while the
        // thread runs.
        posters.emplace_back([&, t] {
            started.fetch_add(1);
            for (int i = 0; i < kPerThread; ++i) {
                // Thread and sequence number are copied into the function, which may run long
                // after this loop has advanced.
                scheduler.performFunctionInEngineThread([&, t, i] {
                    seen[t].push_back(i);
                    if (std::this_thread::get_id() != mainThread) {
                        ++offThread;
                    }
                    ++ran;
                });
                // Gives up the time slice now and then, so that the posters and the ticking thread
                // interleave more.
                if (i % 64 == 0) {
                    std::this_thread::yield();
                }
            }
        });
    }

    scheduler.scheduleUpdate(&target, 0, false);
    // Ticks while the posters are still at work, which makes queueing and draining overlap. It
    // ends when all 12000 functions have run.
    while (started.load() < kThreads || ran < kThreads * kPerThread) {
        scheduler.update(0.016f);
    }
    // A thread must be joined before its object is destroyed, or the program terminates.
    for (std::thread& poster : posters) {
        poster.join();
    }
    // One more tick after all posters are done, so that a function left in the queue or kept for a
    // second run would push the count past the expected total.
    scheduler.update(0.016f);

    EXPECT_EQ(ran, kThreads * kPerThread);
    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Checked before indexing below, and stops the test so that a short list is not read past
        // its end.
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(seen[t][static_cast<size_t>(i)], i) << "thread " << t;
        }
    }
}
