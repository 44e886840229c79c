/*
 * Times posting through __NotificationCenter, first with every registered observer matching the
 * name, then with one in ten matching. Both benchmarks register their observers and clear the
 * current autorelease pool before the loop, so that objects left there by the set-up are not
 * released during the timing. The observers belong to the returned vector, which has to outlive
 * their registrations.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

class Observer : public Ref {
public:
    void onNote(Ref*) { ++calls; }
    int calls = 0;
};

// Registers count observers: observer i listens to names[i % names.size()].
std::vector<std::unique_ptr<Observer>> registerObservers(int count, const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<Observer>> observers;
    __NotificationCenter* center = __NotificationCenter::getInstance();
    for (int i = 0; i < count; ++i) {
        observers.push_back(std::make_unique<Observer>());
        // The centre gets a raw pointer while the vector keeps ownership. The modulo needs at
        // least one name; with 10 names, observers 7, 17 and so on up to 97 share names[7].
        center->addObserver(observers.back().get(), ENG_CALLFUNCO_SELECTOR(Observer::onNote),
                            names[static_cast<size_t>(i) % names.size()], nullptr);
    }
    return observers;
}

// Call this before the vector is destroyed, because removal goes through each observer's address.
void unregister(std::vector<std::unique_ptr<Observer>>& observers) {
    for (auto& observer : observers) {
        __NotificationCenter::getInstance()->removeAllObservers(observer.get());
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

// One post reaching 100 observers of the same name. The per-frame pool clear
// that gives back the post's snapshot is part of the cost.
static void BM_PostTo100Observers(benchmark::State& state) {
    const std::string name = "player_reached_exit";
    auto observers = registerObservers(100, {name});
    __NotificationCenter* center = __NotificationCenter::getInstance();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    for (auto _ : state) {
        center->postNotification(name);
        pool->clear();
    }
    // An item is one delivery, so the reported rate counts observer calls, 100 for each post.
    state.SetItemsProcessed(state.iterations() * 100);
    benchmark::DoNotOptimize(observers.front()->calls);
    unregister(observers);
}
BENCHMARK(BM_PostTo100Observers);

// 100 registrations spread over 10 names: a post reaches 10 of them but still
// copies and compares all 100.
static void BM_PostAmong100Registrations(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("notification_" + std::to_string(i));
    }
    auto observers = registerObservers(100, names);
    __NotificationCenter* center = __NotificationCenter::getInstance();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    for (auto _ : state) {
        center->postNotification(names[7]);
        pool->clear();
    }
    // 100 observers over 10 names leave 10 deliveries per post.
    state.SetItemsProcessed(state.iterations() * 10);
    benchmark::DoNotOptimize(observers.front()->calls);
    unregister(observers);
}
BENCHMARK(BM_PostAmong100Registrations);
