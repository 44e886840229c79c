/*
 * Measures the CPU time and the operator new calls of Director::mainLoop, first with an empty
 * scene and then with many scheduled updates. Each benchmark gets a warmed-up director from
 * makeDirector, times it in runFrames, then purges it and clears the autorelease pool. Both share
 * the director singleton, so that teardown has to come last in each run, outside the timed loop.
 */
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "tests/support/TestGLView.h"

using namespace engine;

namespace {

class Ticker : public Ref {
public:
    void update(float dt) { total += dt; }
    float total = 0;
};

constexpr int kWarmUpFrames = 10;

// A director with a view and an empty running scene, after a few frames.
Director* makeDirector() {
    Director* director = Director::getInstance();
    director->setOpenGLView(testsupport::TestGLView::create(1024, 768));
    director->runWithScene(Scene::create());
    for (int i = 0; i < kWarmUpFrames; ++i) {
        director->mainLoop(1.0f / 60);
    }
    return director;
}

void runFrames(benchmark::State& state, Director* director) {
    // The counter is read outside the timed loop, so the result is an average: 5 allocations over
    // 1,000 iterations give 0.005. Relaxed order is enough because only the count itself is used.
    const unsigned long long before = gNewCalls.load(std::memory_order_relaxed);
    for (auto _ : state) {
        director->mainLoop(1.0f / 60);
    }
    const unsigned long long allocations = gNewCalls.load(std::memory_order_relaxed) - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

} // namespace

// One frame of an empty scene: events, the scheduler's tick of the action
// manager, the scene's camera pass, pool clear.
static void BM_DirectorEmptyFrame(benchmark::State& state) {
    Director* director = makeDirector();
    runFrames(state, director);
    director->purgeDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_DirectorEmptyFrame);

// The same with 1,000 per-frame updates on their own targets.
static void BM_DirectorFrameWithUpdates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Director* director = makeDirector();
    // The vector owns the tickers, so they outlive purgeDirector below and are deleted when the
    // function returns.
    std::vector<std::unique_ptr<Ticker>> tickers;
    for (int i = 0; i < count; ++i) {
        tickers.push_back(std::make_unique<Ticker>());
        director->getScheduler()->scheduleUpdate(tickers.back().get(), 0, false);
    }
    // makeDirector's warm-up ran before these updates were scheduled, so a second one keeps their
    // first-run allocations out of the count.
    for (int i = 0; i < kWarmUpFrames; ++i) {
        director->mainLoop(1.0f / 60);
    }
    runFrames(state, director);
    director->purgeDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Uses a total so that the updates count as observable work; front() needs the benchmark's
    // argument to be at least 1.
    benchmark::DoNotOptimize(tickers.front()->total);
}
BENCHMARK(BM_DirectorFrameWithUpdates)->Arg(1000);
