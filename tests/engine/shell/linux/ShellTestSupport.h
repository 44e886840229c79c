#pragma once

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/MonotonicClock.h"
#include "engine/shell/Application.h"
#include "engine/shell/GLView.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace testing_shell {

// A view without a surface: the base class's frame, design resolution and
// touch table, and a count of swaps.
using PlainView = testsupport::TestGLView;

// An application object whose handlers do what the test says.
class TestApplication : public Application {
public:
    std::function<bool()> onLaunch = [] { return true; };
    int backgroundCalls = 0;
    int foregroundCalls = 0;
    // Calls of applicationWillTerminate, and whether the director was gone by then.
    int terminateCalls = 0;
    bool directorGoneAtTerminate = false;

    bool applicationDidFinishLaunching() override { return onLaunch(); }
    void applicationDidEnterBackground() override { ++backgroundCalls; }
    void applicationWillEnterForeground() override { ++foregroundCalls; }
    void applicationWillTerminate() override {
        ++terminateCalls;
        directorGoneAtTerminate = Director::getInstanceIfExists() == nullptr;
    }
};

// A monotonic clock that moves only when told to, or when slept on; it
// records every deadline slept until.
class FakeClock : public MonotonicClock {
public:
    explicit FakeClock(double start = 100.0) : time(start) {}

    double now() override { return time; }
    void sleepUntil(double deadline) override {
        sleeps.push_back(deadline);
        if (deadline > time) {
            time = deadline;
        }
        if (onSleep) {
            onSleep();
        }
    }

    double time;
    std::vector<double> sleeps;
    // Runs after each sleep.
    std::function<void()> onSleep;
};

// Leaves no director, frame driver or pooled object behind, and puts the
// default device profile back.
inline void cleanUpShell() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (Director* director = Director::getInstanceIfExists()) {
        director->purgeDirector();
    }
    EngDirectorCaller::destroy();
    PoolManager::getInstance()->getCurrentPool()->clear();
    DeviceProfile::setCurrent(DeviceProfile::DEFAULT_NAME);
}

using testsupport::ScopedEnv;

} // namespace testing_shell
} // namespace engine
