#pragma once

#include <functional>

namespace engine {

class Scheduler;

// The scheduler of the engine thread, published by the director while it
// lives, so that code below the director (the task pool, file operations,
// the network, the log) can hand work to the engine thread without reaching
// the director, and never creates one.

// Director only: publishes its scheduler once it is set up; null withdraws it
// before the scheduler goes.
void publishEngineScheduler(Scheduler* scheduler);

// Any thread: whether a director's scheduler is published.
bool hasEngineScheduler();

// Any thread: queues function to run on the engine thread at the end of the
// published scheduler's next tick. False, and the function is dropped, when
// no scheduler is published.
bool performInEngineThread(std::function<void()> function);

// Engine thread only (reference counts belong to it): the published
// scheduler, retained for the caller, who releases it; or null.
Scheduler* retainEngineScheduler();

} // namespace engine
