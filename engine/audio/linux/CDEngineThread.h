#pragma once

#include <functional>

namespace engine {

class Scheduler;

// How the audio back end reaches the engine thread from its worker threads,
// and the workers themselves.

// Any thread: queues function to run on the engine thread at the end of the
// director's next scheduler tick. False, and the function is dropped with a
// log line, when there is no director.
bool cdPerformInEngineThread(std::function<void()> function);

// Engine thread: the director's scheduler, retained for the caller (who
// releases it), or null when there is no director. Never creates one.
Scheduler* cdRetainEngineScheduler();

// Starts work on a new thread. Threads that have finished are joined the next
// time one starts; the rest are joined when the process exits.
void cdStartWorker(std::function<void()> work);

} // namespace engine
