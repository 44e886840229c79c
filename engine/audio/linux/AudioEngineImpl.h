#pragma once

#include "engine/audio/AudioEngine.h"

#include <string>
#include <unordered_map>

namespace engine {
namespace experimental {

// One playing sound of the platform implementation.
struct AudioPlayer {
    FinishCallback _finishCallback;
};

// The platform audio implementation behind the id-based audio front end.
class AudioEngineImpl {
public:
    // Gives the player of this id a copy of the callback, replacing any
    // earlier one. An id without a player is ignored.
    void setFinishCallback(int audioID, const FinishCallback& callback);

private:
    std::unordered_map<int, AudioPlayer> _audioPlayers;
};

} // namespace experimental
} // namespace engine
