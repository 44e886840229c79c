#pragma once

#include <cstddef>
#include <functional>

namespace engine {
namespace network {
namespace internal {

// Hands a function to the engine (main) thread, where it runs during the next
// tick. Safe to call from any thread.
void postToMainThread(std::function<void()> function);

// Runs, on the calling (main) thread, every function handed over so far that
// is still waiting in the network code's own queue, in the order they were
// posted. Returns how many ran. Functions posted while it runs wait for the
// next call.
size_t drainMainThreadQueue();

} // namespace internal
} // namespace network
} // namespace engine
