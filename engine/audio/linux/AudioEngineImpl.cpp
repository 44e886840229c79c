/*
 * Stores finish callbacks in the players, and decides which OpenAL context is current as the audio
 * session is interrupted and the application gains or loses activity. The session handler
 * subscribes to three notices, and each one ends up in handleInterruption, where the decisions are
 * made. Interruptions and activity changes can come in different orders, so static flags carry
 * what one notice found over to a later one. The older listener callback skips the flags and
 * switches the context directly.
 */
#include "engine/audio/linux/AudioEngineImpl.h"

#include "engine/audio/linux/AudioSession.h"
#include "engine/director/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"

#include <AL/alc.h>

namespace engine {
namespace experimental {

void AudioEngineImpl::setFinishCallback(int audioID, const FinishCallback& callback) {
    // Unlike operator[], find does not add an empty player for an id that has none.
    auto player = _audioPlayers.find(audioID);
    if (player == _audioPlayers.end()) return;
    player->second._finishCallback = callback;
}

// ---------------------------------------------------------------------------

void* s_ALContext = nullptr;
// The flags are static, so they are shared by every handler in the process and outlive each of
// them.
bool AudioEngineSessionHandler::s_sessionInterrupted = false;
bool AudioEngineSessionHandler::s_resumeOnBecomingActive = false;
bool AudioEngineSessionHandler::s_pauseOnResignActive = false;

namespace {

// Passing null leaves no context current, which is how audio is let go during an interruption.
// While s_ALContext is still null, restoring it amounts to the same thing.
void makeCurrent(void* context) {
    alcMakeContextCurrent(static_cast<ALCcontext*>(context));
}

} // namespace

// Each observer added here has its counterpart in the destructor, and the two lists must be kept
// in step. A category that cannot be set is only logged, and the handler goes on observing.
AudioEngineSessionHandler::AudioEngineSessionHandler(Director* director) : _director(director) {
    __NotificationCenter* center = __NotificationCenter::getInstance();
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(AudioEngineSessionHandler::interruptionNotice),
                        AudioSession::InterruptionNotification, nullptr);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(AudioEngineSessionHandler::becomeActiveNotice),
                        AudioSession::ApplicationDidBecomeActiveNotification, nullptr);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(AudioEngineSessionHandler::resignActiveNotice),
                        AudioSession::ApplicationWillResignActiveNotification, nullptr);
    if (!AudioSession::getInstance()->setCategory(AudioSession::CategoryAmbient))
        engine::log("E/AudioEngine-inl (122): Fail to set audio session.");
}

AudioEngineSessionHandler::~AudioEngineSessionHandler() {
    __NotificationCenter* center = __NotificationCenter::getInstance();
    center->removeObserver(this, AudioSession::InterruptionNotification);
    center->removeObserver(this, AudioSession::ApplicationDidBecomeActiveNotification);
    center->removeObserver(this, AudioSession::ApplicationWillResignActiveNotification);
}

void AudioEngineSessionHandler::interruptionNotice(Ref* userInfo) {
    handleInterruption(AudioSession::InterruptionNotification, userInfo);
}

void AudioEngineSessionHandler::resignActiveNotice(Ref* object) {
    handleInterruption(AudioSession::ApplicationWillResignActiveNotification, object);
}

void AudioEngineSessionHandler::becomeActiveNotice(Ref* object) {
    handleInterruption(AudioSession::ApplicationDidBecomeActiveNotification, object);
}

// The context follows the state directly, without a look at the application's activity. A failed
// activation is logged and the context is made current all the same; states other than 0 and 1
// change nothing.
void AudioEngineSessionHandler::interruptionListener(void* handler, int interruptionState) {
    (void)handler;
    if (interruptionState == 0) {
        if (!AudioSession::getInstance()->setActive(true)) engine::log("Error setting audio session active! %d", -1);
        makeCurrent(s_ALContext);
    } else if (interruptionState == 1) {
        makeCurrent(nullptr);
    }
}

// A full round for an application that is active at first: the began notice sets
// s_sessionInterrupted and s_pauseOnResignActive; the resign notice clears the latter and drops
// the context; the ended notice, now finding the application inactive, clears s_sessionInterrupted
// and sets s_resumeOnBecomingActive; the become-active notice clears that flag, then restores the
// category, the session and the context.
void AudioEngineSessionHandler::handleInterruption(const std::string& name, Ref* userInfo) {
    AudioSession* session = AudioSession::getInstance();
    const bool active = session->isApplicationActive();

    if (name == AudioSession::InterruptionNotification) {
        // dynamic_cast gives null for a null or differently typed object, so a notice without a
        // readable type is dropped before any flag changes.
        auto* info = dynamic_cast<__Dictionary*>(userInfo);
        auto* type = info ? dynamic_cast<__Integer*>(info->objectForKey(AudioSession::InterruptionTypeKey)) : nullptr;
        if (!type) return;
        if (type->getValue() == AudioSession::InterruptionTypeBegan) {
            s_sessionInterrupted = true;
            // While the application is active the context stays current, and letting go of it is
            // left to the resign notice.
            if (active) {
                engine::log("D/AudioEngine-inl (147): AVAudioSessionInterruptionTypeBegan, application == "
                            "UIApplicationStateActive, pauseOnResignActive = true");
                s_pauseOnResignActive = true;
                return;
            }
            engine::log("D/AudioEngine-inl (142): AVAudioSessionInterruptionTypeBegan, application != "
                        "UIApplicationStateActive, alcMakeContextCurrent(nullptr)");
            makeCurrent(nullptr);
        } else if (type->getValue() == AudioSession::InterruptionTypeEnded) {
            s_sessionInterrupted = false;
            if (active) {
                engine::log("D/AudioEngine-inl (158): AVAudioSessionInterruptionTypeEnded, application == "
                            "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)");
                session->setActive(true);
                makeCurrent(s_ALContext);
                // The become-active branch pauses the director when the application returns during
                // an interruption; this is where that pause ends.
                if (_director && _director->isPaused()) {
                    engine::log("D/AudioEngine-inl (164): AVAudioSessionInterruptionTypeEnded, director was "
                                "paused, try to resume it.");
                    _director->resume();
                }
                return;
            }
            engine::log("D/AudioEngine-inl (170): AVAudioSessionInterruptionTypeEnded, application != "
                        "UIApplicationStateActive, resumeOnBecomingActive = true");
            // The context is not restored for an inactive application; the flag leaves that to the
            // next become-active notice.
            s_resumeOnBecomingActive = true;
        }
        return;
    }

    if (name == AudioSession::ApplicationWillResignActiveNotification) {
        engine::log("D/AudioEngine-inl (177): UIApplicationWillResignActiveNotification");
        // Without an interruption that began while the application was active, resigning leaves
        // the context alone.
        if (s_pauseOnResignActive) {
            s_pauseOnResignActive = false;
            engine::log("D/AudioEngine-inl (181): UIApplicationWillResignActiveNotification, "
                        "alcMakeContextCurrent(nullptr)");
            makeCurrent(nullptr);
        }
        return;
    }

    if (name == AudioSession::ApplicationDidBecomeActiveNotification) {
        engine::log("D/AudioEngine-inl (187): UIApplicationDidBecomeActiveNotification");
        if (s_resumeOnBecomingActive) {
            s_resumeOnBecomingActive = false;
            engine::log("D/AudioEngine-inl (191): UIApplicationDidBecomeActiveNotification, "
                        "alcMakeContextCurrent(s_ALContext)");
            // The category is set again before the session is activated. If that is refused,
            // neither the session nor the context is brought back here.
            if (!session->setCategory(AudioSession::CategoryAmbient)) {
                engine::log("E/AudioEngine-inl (195): Fail to set audio session.");
                return;
            }
            session->setActive(true);
            makeCurrent(s_ALContext);
        } else if (s_sessionInterrupted) {
            engine::log("D/AudioEngine-inl (203): Audio session is still interrupted, pause director!");
            if (_director) _director->pause();
        }
    }
}

} // namespace experimental
} // namespace engine
