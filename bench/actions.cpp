#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/CountingAllocator.h"

using namespace engine;

namespace {

constexpr int kNodes = 10000;
constexpr float kFrame = 1.0f / 60.0f;

} // namespace

// One frame of the action manager with 10,000 nodes, each running a sequence
// of a 1-second move, a 1-second scale eased in and out, and a call. The
// sequence sits in a repeat-forever so the load stays the same however many
// frames are timed: every node moves or scales each frame, and every node's
// call fires once per 2-second cycle (the nodes are spread over the cycle).
static void BM_ActionManagerUpdate(benchmark::State& state) {
    Director* director = Director::getInstance();
    ActionManager* manager = director->getActionManager();
    unsigned long long calls = 0;

    const unsigned long long setupStart = gNewCalls.load(std::memory_order_relaxed);
    std::vector<Node*> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        Node* node = Node::create();
        node->retain();
        nodes.push_back(node);
        auto* sequence = Sequence::create(MoveBy::create(1.0f, Vec3(100.0f, 50.0f, 0.0f)),
                                          EaseSineInOut::create(ScaleTo::create(1.0f, 2.0f)),
                                          CallFunc::create([&calls] { ++calls; }), nullptr);
        RepeatForever* forever = RepeatForever::create(sequence);
        manager->addAction(forever, node, false);
        // Spread the nodes over the cycle, so calls and restarts come every frame.
        forever->step(0.0f);
        forever->step(static_cast<float>(i % 120) * kFrame);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Warm-up: more than a whole cycle, so every path has run at least once.
    for (int i = 0; i < 150; ++i) {
        manager->update(kFrame);
    }

    const unsigned long long callsBefore = calls;
    const unsigned long long before = gNewCalls.load(std::memory_order_relaxed);
    for (auto _ : state) {
        manager->update(kFrame);
    }
    const unsigned long long news = gNewCalls.load(std::memory_order_relaxed) - before;

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(news) / static_cast<double>(state.iterations()));
    state.counters["new_calls_total"] = benchmark::Counter(static_cast<double>(news));
    // Shows the counter at work: building the actions allocates plenty.
    state.counters["setup_new_calls"] = benchmark::Counter(static_cast<double>(before - setupStart));
    state.counters["calls_per_frame"] = benchmark::Counter(static_cast<double>(calls - callsBefore) /
                                                           static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kNodes);

    for (Node* node : nodes) {
        manager->removeAllActionsFromTarget(node);
        node->release();
    }
    Director::getInstance()->purgeDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ActionManagerUpdate)->Unit(benchmark::kMicrosecond);
