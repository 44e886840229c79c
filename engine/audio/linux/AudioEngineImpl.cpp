#include "engine/audio/linux/AudioEngineImpl.h"

namespace engine {
namespace experimental {

void AudioEngineImpl::setFinishCallback(int audioID, const FinishCallback& callback) {
    auto player = _audioPlayers.find(audioID);
    if (player == _audioPlayers.end()) return;
    player->second._finishCallback = callback;
}

} // namespace experimental
} // namespace engine
