/*
 * Runs director frames one at a time by calling mainLoop with hand-picked delta times, then checks
 * what each frame did. Event listeners, scenes, the test view and a tracked object append names to
 * one shared log, so the order of its entries shows the order of work inside a frame. Several
 * tests clear the log after their set-up so that only the frames under test are compared. Tests
 * that end or purge the director must fetch a new instance before they use the fixture's pointer
 * again.
 */
#include "DirectorTestSupport.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace engine {
namespace testing_director {
namespace {

using FrameTest = DirectorFixture;

// A Ref that writes its destruction into a log.
class Tracked : public Ref {
public:
    explicit Tracked(CallLog* log) : _log(log) {}
    ~Tracked() override { _log->push_back("tracked.destroyed"); }

private:
    // Not owned. The log has to outlive the object, because the destructor still writes to it.
    CallLog* _log;
};

TEST_F(FrameTest, InitialStateFollowsTheConfigurationDefaults) {
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), static_cast<float>(1.0 / 60));
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 1.0f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 0.0f);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director->getWinSize(), Size::ZERO);
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getRenderer(), nullptr);
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(director->getConsole(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(FrameTest, EngineEventsAndViewCallsComeInFrameOrder) {
    TestGLView* view = TestGLView::create(1024, 768, &log);
    director->setOpenGLView(view);
    recordEngineEvents();
    director->getScheduler()->schedulePerFrame([this](float) { log.push_back("update"); }, this, 0, false);
    director->runWithScene(RecordingScene::create("A", &log));
    // The scene is only queued at this point, so emptying the log loses none of its enter calls;
    // they arrive in the frame below.
    log.clear();

    director->mainLoop(1.0f / 60);

    // The whole list is compared, so an extra, missing or misplaced entry fails. The scene change
    // lies between the update and the rendering, which means the scheduled callback runs before A
    // has been entered.
    const CallLog expected = {
        "view.poll",
        Director::EVENT_BEFORE_UPDATE,
        "update",
        Director::EVENT_AFTER_UPDATE,
        Director::EVENT_BEFORE_DRAW,
        Director::EVENT_BEFORE_SET_NEXT_SCENE,
        "A.enter",
        "A.enterDone",
        Director::EVENT_AFTER_SET_NEXT_SCENE,
        "A.render",
        Director::EVENT_AFTER_VISIT,
        Director::EVENT_AFTER_DRAW,
        "view.swap",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(FrameTest, AHiddenRunningSceneIsUpdatedButNeitherDrawnNorPresented) {
    TestGLView* view = TestGLView::create(1024, 768, &log);
    director->setOpenGLView(view);
    recordEngineEvents();
    director->getScheduler()->schedulePerFrame([this](float) { log.push_back("update"); }, this, 0, false);
    Scene* first = RecordingScene::create("A", &log);
    director->runWithScene(first);
    director->mainLoop(1.0f / 60);
    // The frame above has already made A the running scene, so this hides a scene in place and not
    // one still waiting to take over.
    first->setVisible(false);
    log.clear();

    director->mainLoop(1.0f / 60);
    const CallLog hidden = {
        "view.poll",
        Director::EVENT_BEFORE_UPDATE,
        "update",
        Director::EVENT_AFTER_UPDATE,
        Director::EVENT_BEFORE_DRAW,
        Director::EVENT_AFTER_DRAW,
    };
    EXPECT_EQ(log, hidden) << "nothing is visited, so nothing is drawn after the visit";
    // A hidden frame still counts: one visible frame plus one hidden frame gives 2.
    EXPECT_EQ(director->getTotalFrames(), 2u);

    // A scene taking over in a hidden frame is drawn and shown at once.
    director->replaceScene(RecordingScene::create("B", &log));
    log.clear();
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(countOf("B.render"), 1u);
    EXPECT_EQ(countOf("view.swap"), 1u);
}

// With neither a view nor a scene, the poll, swap, scene-change and after-visit entries all drop
// out, and the four events around update and draw remain.
TEST_F(FrameTest, FrameWithoutSceneHasNoAfterVisit) {
    recordEngineEvents();
    director->mainLoop(0.02f);
    const CallLog expected = {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE,
                              Director::EVENT_BEFORE_DRAW, Director::EVENT_AFTER_DRAW};
    EXPECT_EQ(log, expected);
}

TEST_F(FrameTest, PausedFramesDrawButDoNotUpdate) {
    recordEngineEvents();
    float timerSeconds = 0.0f;
    director->getScheduler()->schedule([&timerSeconds](float dt) { timerSeconds += dt; }, this, 0.0f, false,
                                       "t");
    director->runWithScene(RecordingScene::create("A", &log));
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    // Two frames of 0.1 leave only 0.1 in the timer, because the first one contributes no time.
    // The later sums build on this figure, so the test stops here if it is off.
    ASSERT_FLOAT_EQ(timerSeconds, 0.1f);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Pausing swaps the interval for a slow one of a quarter second, which is four frames per
    // second.
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    log.clear();
    for (int i = 0; i < 4; ++i) {
        director->mainLoop(0.25f);
    }
    EXPECT_FLOAT_EQ(timerSeconds, 0.1f);
    EXPECT_EQ(countOf(Director::EVENT_BEFORE_UPDATE), 0u);
    EXPECT_EQ(countOf(Director::EVENT_AFTER_UPDATE), 0u);
    EXPECT_EQ(countOf(Director::EVENT_BEFORE_DRAW), 4u);
    EXPECT_EQ(countOf(Director::EVENT_AFTER_VISIT), 4u);
    EXPECT_EQ(countOf(Director::EVENT_AFTER_DRAW), 4u);

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), static_cast<float>(1.0 / 60));
    // The first frame after a resume gets a delta of zero, so the 0.3 given here does not reach
    // the timer. The total becomes 0.1 + 0 + 0.05 = 0.15.
    director->mainLoop(0.3f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(0.05f);
    EXPECT_FLOAT_EQ(timerSeconds, 0.15f);
}

TEST_F(FrameTest, SecondPauseKeepsTheFirstSavedInterval) {
    director->setAnimationInterval(1.0f / 30);
    director->pause();
    // If this call saved the current interval again, it would store 0.25 over 1/30, and resume
    // would then leave the director at the slow rate.
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    // Resuming a director that is not paused must leave the interval alone.
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
}

TEST_F(FrameTest, DeltaTimeFollowsTheCallerAndIsZeroAfterStart) {
    director->mainLoop(1.0f / 60);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 1.0f / 60);

    director->startAnimation();
    // A start zeroes the delta of just one frame, whatever the caller passes; the next frame uses
    // the caller's value again.
    director->mainLoop(1.0f / 60);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(1.0f / 60);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 1.0f / 60);

    // Changing the interval of a running director restarts the animation.
    director->setAnimationInterval(1.0f / 30);
    director->mainLoop(1.0f / 30);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
}

TEST_F(FrameTest, UnusableCallerDeltaTimesBecomeZero) {
    const struct {
        float given;
        float expected;
    } cases[] = {
        {-0.5f, 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {0.75f, 0.75f},
    };
    for (const auto& c : cases) {
        director->mainLoop(c.given);
        EXPECT_FLOAT_EQ(director->getDeltaTime(), c.expected) << "given " << c.given;
    }
}

TEST_F(FrameTest, FrameRateIsNeverInfinite) {
    // The first frame after a start takes no time: no rate yet.
    director->startAnimation();
    director->mainLoop(0.02f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 0.0f);

    director->mainLoop(0.02f);
    // The rate is the inverse of the delta: 1 / 0.02 = 50.
    EXPECT_FLOAT_EQ(director->getFrameRate(), 50.0f);

    // After a resume the zero-time frame keeps the last rate.
    director->pause();
    director->resume();
    // Had the 0.25 been used, the rate would drop to 4. The delta is zero instead, and dividing by
    // it would give infinity, so the old rate has to stand.
    director->mainLoop(0.25f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 50.0f);
    EXPECT_TRUE(std::isfinite(director->getFrameRate()));

    // A zero that comes from the caller is treated like the zero after a start.
    director->mainLoop(0.0f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 50.0f);
}

TEST_F(FrameTest, SteadyClockDeltaTimeWithoutCaller) {
    // drawScene takes no delta, so the director measures the time between the two calls itself.
    director->drawScene();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    director->drawScene();
    const float dt = director->getDeltaTime();
    // Only a lower bound is checked: the sleep lasts at least 5 ms but may last much longer on a
    // busy machine.
    EXPECT_GE(dt, 0.005f);
    // Whole microseconds only.
    const float micros = dt * 1000000.0f;
    // Float rounding error grows with the value, so the tolerance does too. Up to 10000
    // microseconds it is 0.01; at 20000 it is 0.02.
    EXPECT_NEAR(micros, std::round(micros), std::max(0.01f, micros * 1e-6f));
}

TEST_F(FrameTest, StoppedAnimationDrawsNothingAndKeepsThePool) {
    recordEngineEvents();
    auto* tracked = new Tracked(&log);
    // Hands the only reference to the pool, so the object lives exactly until the pool is next
    // cleared.
    tracked->autorelease();
    director->stopAnimation();
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    // An empty log proves two things: no engine event was sent, and the pool was not cleared,
    // since that would have logged the destruction.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getTotalFrames(), 0u);

    director->startAnimation();
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getTotalFrames(), 1u);
    // The frame ends by clearing the pool.
    EXPECT_EQ(countOf("tracked.destroyed"), 1u);
}

TEST_F(FrameTest, EndPurgesOnTheNextFrame) {
    TestGLView* view = TestGLView::create(800, 600, &log);
    director->setOpenGLView(view);
    recordEngineEvents();
    int timerCalls = 0;
    director->getScheduler()->schedulePerFrame([&timerCalls](float) { ++timerCalls; }, this, 0, false);
    director->runWithScene(RecordingScene::create("A", &log));
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    ASSERT_EQ(timerCalls, 2);
    log.clear();

    director->end();
    // end only leaves a request for the next frame, so a second call before that frame must not
    // cause a second purge.
    director->end();
    EXPECT_EQ(Director::getInstanceIfExists(), director);
    director->mainLoop(0.1f);

    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    // The stack held the last reference to the scene.
    const CallLog expected = {"A.exit", "A.cleanup", Director::EVENT_RESET, "A.destroyed", "view.end"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(timerCalls, 2);

    // The old pointer is dead after the purge. This call creates a new director, which starts from
    // zero and knows nothing of the old timer.
    director = Director::getInstance();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    director->mainLoop(0.1f);
    EXPECT_EQ(timerCalls, 2);
}

TEST_F(FrameTest, ResetDispatchesResetAndDropsCallbacks) {
    int resets = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_RESET,
                                                           [&resets](EventCustom* event) {
                                                               ++resets;
                                                               EXPECT_EQ(event->getUserData(), nullptr);
                                                           });
    void* beforeDrawData = nullptr;
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_BEFORE_DRAW,
        [&beforeDrawData](EventCustom* event) { beforeDrawData = event->getUserData(); });
    director->mainLoop(0.1f);
    EXPECT_EQ(beforeDrawData, director);

    // The event has to go out before the listeners are removed, or this first reset would not be
    // counted either.
    director->reset();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(director->getTextureCache(), nullptr);
    // Listeners are gone too: a later reset is not heard.
    director->reset();
    EXPECT_EQ(resets, 1);
}

TEST_F(FrameTest, NonCreatingAccessorNeverMakesADirector) {
    EXPECT_EQ(Director::getInstanceIfExists(), director);
    director->purgeDirector();
    director = nullptr;
    // No frame runs here to clear the pool, so it is emptied by hand before the accessor is
    // checked.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(Director::getInstanceIfExists(), nullptr);

    // A non-null marker that is only compared, not dereferenced. Finding nullptr afterwards proves
    // that the worker really wrote the accessor's result.
    Director* seen = reinterpret_cast<Director*>(1);
    std::thread worker([&seen] {
        // Logging from a worker must not bring a director into being as a side effect.
        engine::log("worker line %d", 1);
        seen = Director::getInstanceIfExists();
    });
    // The join also orders the worker's write to seen before the read below, so the plain pointer
    // needs no lock.
    worker.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);

    director = Director::getInstance();
    std::thread reader([&seen] { seen = Director::getInstanceIfExists(); });
    reader.join();
    EXPECT_EQ(seen, director);
}

// The check is mainly that the test finishes: the worker can be logging while frames run and while
// the director is purged and created anew.
TEST_F(FrameTest, WorkerLogsWhileTheMainThreadRunsFrames) {
    std::atomic<bool> stop{false};
    std::thread worker([&stop] {
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            engine::log("tick %d from a worker", i);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < 50; ++i) {
        director->mainLoop(0.01f);
    }
    director->purgeDirector();
    director = Director::getInstance();
    director->mainLoop(0.01f);
    stop = true;
    // The worker holds a reference to stop, and destroying a thread that was not joined ends the
    // program, so the join must come before the scope closes.
    worker.join();
    EXPECT_NE(Director::getInstanceIfExists(), nullptr);
}

TEST_F(FrameTest, StatisticsSmoothSecondsPerFrame) {
    TestGLView* view = TestGLView::create(1024, 768, nullptr);
    director->setOpenGLView(view);
    director->mainLoop(0.1f);
    // Off: no smoothing.
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), 1.0f);

    director->setDisplayStats(true);
    director->mainLoop(0.1f);
    float previous = director->getSecondsPerFrame();
    for (float dt : {0.05f, 0.2f, 0.016f}) {
        director->mainLoop(dt);
        // Each frame moves the figure a tenth of the way to the new delta. A previous value of 0.1
        // and a frame of 0.2 would give 0.02 + 0.09 = 0.11.
        EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), dt * 0.1f + previous * 0.9f);
        previous = director->getSecondsPerFrame();
    }
    // Frames with statistics on keep drawing normally.
    EXPECT_EQ(director->getTotalFrames(), 5u);
}

} // namespace
} // namespace testing_director
} // namespace engine
