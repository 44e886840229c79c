#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/CountingAllocator.h"

using namespace engine;

namespace {

class Ticker : public Ref {
public:
    void update(float dt) { total += dt; }
    void tick(float dt) { total += dt; }
    float total = 0;
};

constexpr int kUpdates = 10000;
constexpr int kTimers = 10000;

} // namespace

// One tick with 10,000 per-frame updates (priorities -1, 0 and 1) and 10,000
// timers on their own targets (half keyed callbacks, half selectors). The
// argument is the timers' interval in milliseconds: 0 fires every timer each
// tick, 50 fires them all on about one tick in three.
static void BM_SchedulerTick(benchmark::State& state) {
    const float interval = static_cast<float>(state.range(0)) / 1000.0f;
    const unsigned long long setupStart = gNewCalls.load(std::memory_order_relaxed);
    auto* scheduler = new Scheduler();
    std::vector<std::unique_ptr<Ticker>> updaters;
    std::vector<std::unique_ptr<Ticker>> timed;
    updaters.reserve(kUpdates);
    timed.reserve(kTimers);
    for (int i = 0; i < kUpdates; ++i) {
        updaters.push_back(std::make_unique<Ticker>());
        const int priority = i % 10 == 0 ? (i % 20 == 0 ? -1 : 1) : 0;
        scheduler->scheduleUpdate(updaters.back().get(), priority, false);
    }
    for (int i = 0; i < kTimers; ++i) {
        timed.push_back(std::make_unique<Ticker>());
        Ticker* t = timed.back().get();
        if (i % 2 == 0) {
            scheduler->schedule([t](float dt) { t->tick(dt); }, t, interval, false, "tick");
        } else {
            scheduler->schedule(ENG_SCHEDULE_SELECTOR(Ticker::tick), t, interval, false);
        }
    }
    // Warm-up: arms every timer and settles any lazily grown storage.
    for (int i = 0; i < 3; ++i) {
        scheduler->update(1.0f / 60.0f);
    }

    const unsigned long long before = gNewCalls.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scheduler->update(1.0f / 60.0f);
    }
    const unsigned long long news = gNewCalls.load(std::memory_order_relaxed) - before;

    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(news) / static_cast<double>(state.iterations()));
    state.counters["new_calls_total"] = benchmark::Counter(static_cast<double>(news));
    // Shows the counter at work: building the schedule allocates plenty.
    state.counters["setup_new_calls"] = benchmark::Counter(static_cast<double>(before - setupStart));
    state.SetItemsProcessed(state.iterations() * (kUpdates + kTimers));

    scheduler->release();
    benchmark::DoNotOptimize(updaters.front()->total);
}
BENCHMARK(BM_SchedulerTick)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

// The end of a tick with nothing scheduled and nothing queued: the cost every
// frame pays for the cross-thread queue when it is empty.
static void BM_SchedulerEmptyTick(benchmark::State& state) {
    auto* scheduler = new Scheduler();
    scheduler->update(0.0f);
    const unsigned long long before = gNewCalls.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scheduler->update(1.0f / 60.0f);
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(gNewCalls.load(std::memory_order_relaxed) - before) /
                           static_cast<double>(state.iterations()));
    scheduler->release();
}
BENCHMARK(BM_SchedulerEmptyTick);
