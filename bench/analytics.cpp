// The analytics on the game's paths, with the program's own clients (their
// in-memory recorders; the file where said) in a scratch home.
//
// BM_TrackEvent: one trackEventWithStrings through the edition's and the
// suite's web-analytics trackers and the remote settings' hook (goal: under
// 10 us). BM_RaiseEvent/F: one "RaiseEvent" with three properties through
// the listener, the logger and both event clients; F 0 without the file
// (goal: under 20 us), F 1 with every call appended to the analytics file
// (goal: under 50 us). BM_AnalyticsStartUp: the analytics start of the
// launch (trackers, pipeline with "App Launched", remote settings, the
// rating run count) over fresh clients (goal: under 5 ms). Times are
// wall-clock times.

#include "app/AnalyticsBridge.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "game/analytics/AnalyticsPipeline.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/LegacyAnalytics.h"
#include "game/analytics/Listener.h"
#include "game/base/GameLog.h"
#include "bench/support/ScratchHome.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using benchsupport::ScratchHome;

// The program's clients installed and started, the game's log quiet.
class Run {
public:
    explicit Run(bool file) {
        engine::UserDefault::destroyInstance();
        setGameLogSink([](const std::string&) {});
        engine::UserDefault::getInstance()->setBoolForKey("analyticsLogToFile", file);
        analytics = std::make_unique<AppAnalytics>(home.root() + "/");
        analytics->install();
        EventTracker::getInstance()->initialize(nullptr, engine::__Dictionary::create());
    }
    ~Run() {
        zorvanta::analytics::Analytics::destroyInstance();
        LegacyAnalytics::destroyInstance();
        EventTracker::getInstance()->release();
        analytics.reset();
        engine::UserDefault::destroyInstance();
        setGameLogSink(nullptr);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The recorders keep every call: emptied now and then so that memory stays flat.
    void trim(int64_t iteration) {
        if (iteration % 4096 != 0) return;
        analytics->web.hits.clear();
        analytics->engagement.calls.clear();
        analytics->product.calls.clear();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ScratchHome home;
    std::unique_ptr<AppAnalytics> analytics;
};

void BM_TrackEvent(benchmark::State& state) {
    Run run(false);
    EventTracker* tracker = EventTracker::getInstance();
    int64_t i = 0;
    for (auto _ : state) {
        tracker->trackEventWithStrings("Game", "LevelSelected", "bridge-3");
        if (++i % 4096 == 0) tracker->clearRecords();
        run.trim(i);
    }
}
BENCHMARK(BM_TrackEvent);

void BM_RaiseEvent(benchmark::State& state) {
    Run run(state.range(0) == 1);
    engine::__NotificationCenter* center = engine::__NotificationCenter::getInstance();
    zorvanta::analytics::Listener* listener = zorvanta::analytics::Listener::getInstance();
    int64_t i = 0;
    for (auto _ : state) {
        engine::__Dictionary* event = listener->createEvent("Level Played");
        event->setObject(engine::__String::create("bridge-3"), "Name");
        event->setObject(engine::__String::create("42"), "Duration");
        event->setObject(engine::__String::create("Win"), "End Reason");
        center->postNotification("RaiseEvent", event);
        run.trim(++i);
    }
}
BENCHMARK(BM_RaiseEvent)->Arg(0)->Arg(1);

void BM_AnalyticsStartUp(benchmark::State& state) {
    ScratchHome home;
    setGameLogSink([](const std::string&) {});
    for (auto _ : state) {
        state.PauseTiming();
        engine::UserDefault::destroyInstance();
        auto analytics = std::make_unique<AppAnalytics>(home.root() + "/");
        analytics->install();
        state.ResumeTiming();
        EventTracker::getInstance()->initialize(nullptr, engine::__Dictionary::create());
        state.PauseTiming();
        zorvanta::analytics::Analytics::destroyInstance();
        LegacyAnalytics::destroyInstance();
        EventTracker::getInstance()->release();
        analytics.reset();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    engine::UserDefault::destroyInstance();
    setGameLogSink(nullptr);
}
BENCHMARK(BM_AnalyticsStartUp)->Unit(benchmark::kMicrosecond);

} // namespace
