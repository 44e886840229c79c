#pragma once

#include <functional>

namespace engine {

// Starts work on a new thread of the audio back end (the asynchronous
// manager creation and effect loads). Threads that have finished are joined
// the next time one starts; the rest are joined when the process exits.
// What a worker has to tell goes to the engine thread through
// performInEngineThread (engine/foundation/EngineThread.h).
void cdStartWorker(std::function<void()> work);

} // namespace engine
