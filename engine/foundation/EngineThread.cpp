#include "engine/foundation/EngineThread.h"

#include "engine/foundation/Scheduler.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// Never destroyed: worker threads may still post while the process exits.
std::mutex& publishedMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Written under the mutex; read without it only to answer hasEngineScheduler.
std::atomic<Scheduler*> s_published{nullptr};

} // namespace

void publishEngineScheduler(Scheduler* scheduler) {
    // Once this returns no thread is inside the withdrawn scheduler's queue.
    std::lock_guard<std::mutex> lock(publishedMutex());
    s_published.store(scheduler, std::memory_order_release);
}

bool hasEngineScheduler() {
    return s_published.load(std::memory_order_acquire) != nullptr;
}

bool performInEngineThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(publishedMutex());
    Scheduler* scheduler = s_published.load(std::memory_order_relaxed);
    if (!scheduler) return false;
    scheduler->performFunctionInEngineThread(std::move(function));
    return true;
}

Scheduler* retainEngineScheduler() {
    std::lock_guard<std::mutex> lock(publishedMutex());
    Scheduler* scheduler = s_published.load(std::memory_order_relaxed);
    if (scheduler) scheduler->retain();
    return scheduler;
}

} // namespace engine
