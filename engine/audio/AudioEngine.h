#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine {
namespace experimental {

// Called when a sound finishes: its audio id and its file path.
using FinishCallback = std::function<void(int, const std::string&)>;

// The platform audio implementation (audio/linux/).
class AudioEngineImpl;

// The id-based audio front end. Sounds are played through the effect-and-music
// engine; this front end only forwards finish callbacks for the ids it knows.
class AudioEngine {
public:
    // What the front end knows about an audio id.
    struct AudioInfo {
        std::string filePath;
    };

    // Attaches a callback to run when the audio with this id finishes. An id
    // the front end does not know is ignored: nothing is stored or called.
    static void setFinishCallback(int audioID, const FinishCallback& callback);

private:
    AudioEngine() = delete;

    static std::unordered_map<int, AudioInfo> _audioInfoById;
    static AudioEngineImpl* _platformImpl;
};

} // namespace experimental
} // namespace engine
