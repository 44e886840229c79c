/*
 * Passes a finish callback on to the platform implementation, but only when the id is in the table
 * and an implementation has been set; otherwise the call has no effect.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/linux/AudioEngineImpl.h"

namespace engine {
namespace experimental {

std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioInfoById;
AudioEngineImpl* AudioEngine::_platformImpl = nullptr;

void AudioEngine::setFinishCallback(int audioID, const FinishCallback& callback) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || !_platformImpl) return;
    _platformImpl->setFinishCallback(audioID, callback);
}

} // namespace experimental
} // namespace engine
