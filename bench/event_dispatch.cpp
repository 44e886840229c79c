// Touch delivery through the event dispatcher on a large scene graph.

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace engine;

// Every allocation through operator new is counted, so that the benchmarks can
// report how many a delivery makes.
namespace {
std::atomic<long long> g_allocations{0};

void* countedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

// Kept out of line: once inlined into a sized delete the compiler pairs the
// free with the matching new and warns about a mismatch that is not there.
[[gnu::noinline]] void countedFree(void* p) noexcept {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAlloc(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}

namespace {

constexpr int kBranches = 100;       // children of the scene
constexpr int kLeavesPerBranch = 99; // 100 + 100 x 99 = 10,000 nodes
constexpr int kListenerEvery = 10;   // 1,000 listeners

// A running scene of 10,000 nodes, every tenth with a one-by-one touch
// listener that looks at the touch and lets it pass.
struct TouchScene {
    TouchScene() {
        Director* director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();

        int index = 0;
        auto addListener = [&](Node* node) {
            if (index++ % kListenerEvery != 0) {
                return;
            }
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [this](Touch*, Event*) {
                ++calls;
                return false;
            };
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
            ++listeners;
        };
        for (int b = 0; b < kBranches; ++b) {
            Node* branch = Node::create();
            scene->addChild(branch, b % 3);
            addListener(branch);
            ++nodes;
            for (int l = 0; l < kLeavesPerBranch; ++l) {
                Node* leaf = Node::create();
                branch->addChild(leaf, (l % 5) - 2);
                addListener(leaf);
                ++nodes;
            }
            if (b == kBranches / 2) {
                middle = branch;
            }
        }
        PoolManager::getInstance()->getCurrentPool()->clear();

        touch.setTouchInfo(0, 100.0f, 100.0f);
        event._eventCode = EventTouch::EventCode::BEGAN;
        event._touches.push_back(&touch);
    }

    ~TouchScene() {
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void deliver() { dispatcher->dispatchEvent(&event); }

    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Node* middle = nullptr;
    Touch touch;
    EventTouch event;
    long long calls = 0;
    int listeners = 0;
    int nodes = 0;
};

void report(benchmark::State& state, const TouchScene& world, long long allocations) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["nodes"] = world.nodes;
    state.counters["listeners"] = world.listeners;
    state.counters["calls_per_touch"] = static_cast<double>(world.calls) / iterations;
    state.counters["allocs_per_touch"] = static_cast<double>(allocations) / iterations;
    state.SetItemsProcessed(state.iterations() * world.listeners);
}

} // namespace

// The listener order is already known: the delivery walks the 1,000 listeners.
static void BM_TouchToSceneGraphListeners(benchmark::State& state) {
    TouchScene world;
    for (int i = 0; i < 3; ++i) {
        world.deliver(); // the first delivery sorts; later ones warm the scratch buffers
    }
    world.calls = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        world.deliver();
    }
    const long long allocations = g_allocations.load() - before;
    report(state, world, allocations);
}
BENCHMARK(BM_TouchToSceneGraphListeners);

// A branch changes its z-order before every touch, so each delivery first
// re-sorts the listeners by walking the whole scene.
static void BM_TouchAfterZOrderChange(benchmark::State& state) {
    TouchScene world;
    world.deliver();
    world.calls = 0;
    int z = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        z = 1 - z;
        world.middle->setLocalZOrder(z);
        world.deliver();
    }
    const long long allocations = g_allocations.load() - before;
    report(state, world, allocations);
}
BENCHMARK(BM_TouchAfterZOrderChange);
