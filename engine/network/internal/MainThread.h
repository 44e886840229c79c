#pragma once

#include <cstddef>
#include <functional>

namespace engine {
namespace network {
namespace internal {

// Engine thread only: makes the director's scheduler the way functions reach
// the engine thread, or takes the new one after the director was reset;
// nothing while there is no director (this never creates one). The
// scheduler is retained until another one replaces it. Functions posted while
// no scheduler was attached move over to it now.
void attachEngineScheduler();

// Any thread: hands a function to the engine thread, where it runs at the end
// of the next scheduler tick. Before a scheduler is attached the function
// waits in the network code's own queue.
void postToMainThread(std::function<void()> function);

// Engine thread only: runs, in posting order, the functions waiting in the
// network code's own queue (those posted before any scheduler was attached).
// Returns how many ran.
size_t drainMainThreadQueue();

} // namespace internal
} // namespace network
} // namespace engine
