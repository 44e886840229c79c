#include "engine/network/internal/MainThread.h"

#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Scheduler.h"

#include <deque>
#include <mutex>
#include <utility>

namespace engine {
namespace network {
namespace internal {

namespace {

struct Route {
    std::mutex mutex;
    // Retained while attached, so a worker never posts into a freed scheduler.
    Scheduler* scheduler = nullptr;
    std::deque<std::function<void()>> waiting;
};

Route& route() {
    // Never destroyed: worker threads may still post while the process exits.
    static Route* instance = new Route;
    return *instance;
}

} // namespace

void attachEngineScheduler() {
    // The director's scheduler, when there is a director (none is created here).
    Scheduler* current = retainEngineScheduler();
    if (!current) return;
    Route& r = route();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.scheduler == current) {
        current->release();
        return;
    }
    // Released under the lock: no worker is inside the old scheduler's queue.
    if (r.scheduler) r.scheduler->release();
    r.scheduler = current;
    for (auto& function : r.waiting)
        current->performFunctionInEngineThread(std::move(function));
    r.waiting.clear();
}

void postToMainThread(std::function<void()> function) {
    if (!function) return;
    Route& r = route();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.scheduler) {
        r.scheduler->performFunctionInEngineThread(std::move(function));
    } else {
        r.waiting.push_back(std::move(function));
    }
}

size_t drainMainThreadQueue() {
    Route& r = route();
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ready.swap(r.waiting);
    }
    for (auto& function : ready)
        function();
    return ready.size();
}

} // namespace internal
} // namespace network
} // namespace engine
