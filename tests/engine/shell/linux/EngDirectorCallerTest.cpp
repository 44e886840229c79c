#include "ShellTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <string>

#include <signal.h>

namespace engine {
namespace testing_shell {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(FrameIntervalTest, SecondsAreRoundedToWholeRefreshesWithAMinimumOfOne) {
    struct Case {
        double seconds;
        int refreshes;
    };
    const Case cases[] = {
        {static_cast<float>(1.0 / 60), 1}, // as the director stores it: slightly above 1/60
        {1.0 / 60, 1},
        {0.0166, 1}, // just under 1/60 s: still one refresh, never 0
        {0.016, 1},
        {0.001, 1},
        {0.0, 1},
        {-0.5, 1},
        {0.02, 1},  // 1.2 refreshes
        {0.025, 2}, // 1.5 refreshes: half rounds up
        {static_cast<float>(1.0 / 30), 2},
        {0.05, 3},
        {0.25, 15}, // the director's paused interval
        {1.0, 60},
        {60.0, EngDirectorCaller::kMaxInterval},
        {1e12, EngDirectorCaller::kMaxInterval},
        {std::numeric_limits<double>::infinity(), EngDirectorCaller::kMaxInterval},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EngDirectorCaller::frameIntervalForSeconds(c.seconds), c.refreshes)
            << "seconds " << c.seconds;
    }
}

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>(100.0);
        caller = EngDirectorCaller::sharedDirectorCaller();
        ASSERT_NE(caller, nullptr);
        caller->setClock(clock);
        caller->setFrameHandler([this](float dt) {
            deltas.push_back(dt);
            firedAt.push_back(clock->time);
            clock->time += workSeconds; // the frame's own drawing time
        });
    }

    void TearDown() override { cleanUpShell(); }

    std::shared_ptr<FakeClock> clock;
    EngDirectorCaller* caller = nullptr;
    std::vector<float> deltas;
    std::vector<double> firedAt;
    double workSeconds = 0.0;
};

TEST_F(FrameDriverTest, NothingFiresBeforeTheLoopStarts) {
    EXPECT_FALSE(caller->isMainLoopRunning());
    EXPECT_FALSE(caller->waitAndFire());
    EXPECT_TRUE(deltas.empty());
    EXPECT_TRUE(clock->sleeps.empty());
}

TEST_F(FrameDriverTest, FiresOnceARefreshAndSleepsUntilEachDeadline) {
    caller->setAnimationInterval(static_cast<float>(1.0 / 60));
    ASSERT_EQ(caller->interval(), 1);
    ASSERT_TRUE(caller->isMainLoopRunning());

    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(caller->waitAndFire());
    }

    ASSERT_EQ(clock->sleeps.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(clock->sleeps[i], 100.0 + (i + 1) * kFrame) << i;
        EXPECT_DOUBLE_EQ(firedAt[i], clock->sleeps[i]) << i;
    }
    // The first firing after the start counts from one frame before the
    // driver was made, as on becoming active: two frames.
    ASSERT_EQ(deltas.size(), 4u);
    EXPECT_NEAR(deltas[0], 2 * kFrame, 1e-6);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(deltas[i], kFrame, 1e-6) << i;
    }
}

TEST_F(FrameDriverTest, ALateFrameSkipsTheRefreshesItMissedAndReportsThem) {
    caller->setAnimationInterval(1.0 / 60);
    ASSERT_TRUE(caller->waitAndFire()); // at 100 + 1/60
    workSeconds = 2.5 * kFrame;         // this frame overruns two and a half refreshes
    ASSERT_TRUE(caller->waitAndFire()); // at 100 + 2/60, ends at 100 + 4.5/60
    workSeconds = 0.0;
    ASSERT_TRUE(caller->waitAndFire()); // due at 100 + 3/60: late, fires on the grid at 100 + 4/60
    ASSERT_TRUE(caller->waitAndFire()); // back on time at 100 + 5/60

    ASSERT_EQ(deltas.size(), 4u);
    EXPECT_NEAR(deltas[1], kFrame, 1e-6);
    EXPECT_NEAR(deltas[2], 2 * kFrame, 1e-6);
    EXPECT_NEAR(deltas[3], kFrame, 1e-6);
    // No sleep before the late firing; the next deadline stays on the grid.
    ASSERT_EQ(clock->sleeps.size(), 3u);
    EXPECT_DOUBLE_EQ(clock->sleeps[0], 100.0 + kFrame);
    EXPECT_DOUBLE_EQ(clock->sleeps[1], 100.0 + 2 * kFrame);
    EXPECT_NEAR(clock->sleeps[2], 100.0 + 5 * kFrame, 1e-9);
}

TEST_F(FrameDriverTest, AnIntervalOfSeveralRefreshesPacesAtThatMany) {
    caller->setAnimationInterval(0.25);
    ASSERT_EQ(caller->interval(), 15);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(caller->waitAndFire());
    }
    ASSERT_EQ(clock->sleeps.size(), 3u);
    EXPECT_NEAR(clock->sleeps[1] - clock->sleeps[0], 0.25, 1e-9);
    EXPECT_NEAR(clock->sleeps[2] - clock->sleeps[1], 0.25, 1e-9);
    EXPECT_NEAR(deltas[1], 0.25f, 1e-6);
    EXPECT_NEAR(deltas[2], 0.25f, 1e-6);
}

TEST_F(FrameDriverTest, AnIntervalJustUnderOneRefreshStillWaitsOneRefresh) {
    caller->setAnimationInterval(0.0166);
    ASSERT_EQ(caller->interval(), 1);
    ASSERT_TRUE(caller->waitAndFire());
    ASSERT_TRUE(caller->waitAndFire());
    ASSERT_EQ(clock->sleeps.size(), 2u);
    EXPECT_NEAR(clock->sleeps[1] - clock->sleeps[0], kFrame, 1e-9);
    EXPECT_NEAR(deltas[1], kFrame, 1e-6);
}

TEST_F(FrameDriverTest, WhileInactiveFiringsNeitherCallNorMoveTheLastTime) {
    caller->setAnimationInterval(1.0 / 60);
    ASSERT_TRUE(caller->waitAndFire());
    const double last = caller->lastDisplayTime();

    caller->appDidBecomeInactive();
    ASSERT_TRUE(caller->waitAndFire());
    ASSERT_TRUE(caller->waitAndFire());
    EXPECT_EQ(deltas.size(), 1u);
    EXPECT_DOUBLE_EQ(caller->lastDisplayTime(), last);

    // Ten seconds away, then back: the next firing reports about one frame
    // plus the wait for it, not the time away.
    clock->time += 10.0;
    caller->appDidBecomeActive();
    ASSERT_TRUE(caller->waitAndFire());
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_GE(deltas[1], kFrame - 1e-6);
    EXPECT_LE(deltas[1], 2 * kFrame + 1e-6);
}

TEST_F(FrameDriverTest, StoppingEndsTheFiringsAndStartingResumesThem) {
    caller->setAnimationInterval(1.0 / 60);
    caller->stopMainLoop();
    EXPECT_FALSE(caller->waitAndFire());
    caller->startMainLoop();
    EXPECT_TRUE(caller->waitAndFire());
    EXPECT_EQ(deltas.size(), 1u);
}

TEST_F(FrameDriverTest, DestroyingDuringAFiringWaitsForTheFiringToReturn) {
    caller->setAnimationInterval(1.0 / 60);
    bool sawDestroyed = false;
    caller->setFrameHandler([&](float) {
        EngDirectorCaller::destroy();
        sawDestroyed = EngDirectorCaller::getInstanceIfExists() == nullptr;
    });
    EXPECT_TRUE(caller->waitAndFire());
    EXPECT_TRUE(sawDestroyed);
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
}

// The director and the application object together: the director's
// interval changes reach the driver through the application.
class DriverWithDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>(50.0);
        EngDirectorCaller::sharedDirectorCaller()->setClock(clock);
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->setOpenGLView(PlainView::create(480, 320));
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this](EventCustom*) { deltas.push_back(director->getDeltaTime()); });
    }

    void TearDown() override { cleanUpShell(); }

    EngDirectorCaller* caller() { return EngDirectorCaller::getInstanceIfExists(); }

    TestApplication app;
    std::shared_ptr<FakeClock> clock;
    Director* director = nullptr;
    std::vector<float> deltas;
};

TEST_F(DriverWithDirectorTest, RunningAScenePacesTheDirectorAtOneRefresh) {
    director->runWithScene(Scene::create());
    ASSERT_NE(caller(), nullptr);
    EXPECT_TRUE(caller()->isMainLoopRunning());
    EXPECT_EQ(caller()->interval(), 1);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(caller()->waitAndFire());
    }
    ASSERT_EQ(deltas.size(), 3u);
    // The director itself makes the first frame after a start a frame of no time.
    EXPECT_FLOAT_EQ(deltas[0], 0.0f);
    EXPECT_NEAR(deltas[1], kFrame, 1e-6);
    EXPECT_NEAR(deltas[2], kFrame, 1e-6);
    EXPECT_EQ(director->getTotalFrames(), 3u);
}

TEST_F(DriverWithDirectorTest, PausingSlowsTheDriverToAQuarterSecondAndResumingRestoresIt) {
    director->runWithScene(Scene::create());
    ASSERT_TRUE(caller()->waitAndFire());

    director->pause();
    EXPECT_EQ(caller()->interval(), 15);
    const size_t before = clock->sleeps.size();
    ASSERT_TRUE(caller()->waitAndFire());
    ASSERT_TRUE(caller()->waitAndFire());
    ASSERT_EQ(clock->sleeps.size(), before + 2);
    EXPECT_NEAR(clock->sleeps[before + 1] - clock->sleeps[before], 0.25, 1e-9);
    // The second paused frame carries a quarter second.
    EXPECT_NEAR(deltas.back(), 0.25f, 1e-6);

    director->resume();
    EXPECT_EQ(caller()->interval(), 1);
    ASSERT_TRUE(caller()->waitAndFire());
    ASSERT_TRUE(caller()->waitAndFire());
    EXPECT_NEAR(deltas.back(), kFrame, 1e-6);
}

TEST_F(DriverWithDirectorTest, RunReturnsZeroWithoutStartingWhenTheLaunchFails) {
    EngDirectorCaller::destroy();
    app.onLaunch = [] { return false; };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(app.terminateCalls, 0) << "no frames ran: nothing ends";
}

TEST_F(DriverWithDirectorTest, RunDrivesFramesUntilTheDirectorIsPurged) {
    app.onLaunch = [this] {
        director->runWithScene(Scene::create());
        return true;
    };
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) {
        // The recorder before this listener has written the frame down.
        if (deltas.size() == 5) {
            director->end();
        }
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_EQ(deltas.size(), 5u);
    // Five frames, one refresh apart on the fake clock, and no more.
    EXPECT_GE(clock->sleeps.size(), 5u);
    EXPECT_EQ(app.terminateCalls, 1);
    EXPECT_TRUE(app.directorGoneAtTerminate);
}

// A quit request (what a closed window does, and what a termination signal
// asks for once the program has chosen so) ends the frames through the same
// end: the director purged, then the application told it terminates, once.
// A second signal of the kind would kill: the handler is gone after the first.
TEST_F(DriverWithDirectorTest, AQuitRequestOrATerminationSignalEndsTheFramesThroughTheApplicationsEnd) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before[3];
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &before[i]);
    // 0: the quit asked for in the program's own code.
    for (int asked : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(asked);
        EngDirectorCaller::quitOnTerminationSignals();
        cleanUpShell();
        EngDirectorCaller::sharedDirectorCaller()->setClock(clock);
        director = Director::getInstance();
        director->setOpenGLView(PlainView::create(480, 320));
        app.terminateCalls = 0;
        int frames = 0;
        app.onLaunch = [this] {
            director->runWithScene(Scene::create());
            return true;
        };
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
            ++frames;
            if (frames == 3) {
                if (asked == 0) {
                    EngDirectorCaller::requestQuit();
                } else {
                    std::raise(asked);
                }
            }
            // Without the request taken the test ends all the same.
            if (frames == 20) director->end();
        });
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
        EXPECT_EQ(app.terminateCalls, 1);
        EXPECT_TRUE(app.directorGoneAtTerminate);
        for (int signal : signals) {
            struct sigaction now;
            sigaction(signal, nullptr, &now);
            EXPECT_EQ(now.sa_handler == SIG_DFL, signal == asked) << "signal " << signal;
        }
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &before[i], nullptr);
}

TEST_F(DriverWithDirectorTest, TheApplicationIsTheOneSingleton) {
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(Application::sharedApplication(), &app);
}

TEST(ApplicationSingletonTest, DestroyingTheApplicationClearsTheSingleton) {
    {
        TestApplication app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

} // namespace
} // namespace testing_shell
} // namespace engine
