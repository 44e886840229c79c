#pragma once

#include "engine/audio/AudioEngine.h"
#include "engine/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class Director;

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

// The OpenAL context (an ALCcontext*) of the id-based engine, which
// AudioEngineSessionHandler makes current again after interruptions. Set by
// the engine that owns it; null until then.
extern void* s_ALContext;

// Keeps s_ALContext usable across interruptions of the audio session and
// changes of the application's activity, pausing the director while the
// session stays interrupted. Messages go to standard output.
class AudioEngineSessionHandler : public Ref {
public:
    // Observes the session's interruption notice and the application's
    // resign and become-active notices, and sets the session category to
    // ambient. The director is not retained.
    explicit AudioEngineSessionHandler(Director* director);
    ~AudioEngineSessionHandler() override;

    // One of the three notices, by name.
    void handleInterruption(const std::string& name, Ref* userInfo);

    // The older session's callback: state 0 ends an interruption, 1 begins one.
    static void interruptionListener(void* handler, int interruptionState);

    // Process-wide, false at start: an interruption began and has not ended;
    // one ended while the application was not active; one began while it was.
    static bool s_sessionInterrupted;
    static bool s_resumeOnBecomingActive;
    static bool s_pauseOnResignActive;

private:
    void interruptionNotice(Ref* userInfo);
    void resignActiveNotice(Ref* object);
    void becomeActiveNotice(Ref* object);

    Director* _director;
};

} // namespace experimental
} // namespace engine
