#include "engine/network/internal/MainThread.h"

#include <deque>
#include <mutex>
#include <utility>

namespace engine {
namespace network {
namespace internal {

namespace {

struct FunctionQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> functions;
};

FunctionQueue& queue() {
    // Never destroyed: worker threads may still post while the process exits.
    static FunctionQueue* instance = new FunctionQueue;
    return *instance;
}

} // namespace

void postToMainThread(std::function<void()> function) {
    if (!function) return;
    FunctionQueue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.functions.push_back(std::move(function));
}

size_t drainMainThreadQueue() {
    FunctionQueue& q = queue();
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        ready.swap(q.functions);
    }
    for (auto& function : ready)
        function();
    return ready.size();
}

} // namespace internal
} // namespace network
} // namespace engine
