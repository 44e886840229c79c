/*
 * Holds the category and active state of one process-wide session, and answers questions through
 * replaceable hooks or built-in defaults. A method that needs a hook copies the whole set under
 * the mutex, releases it, calls the hook, and locks again only to store a result. The mutex is not
 * recursive, so it must not be held during a hook call: a hook that called back into the session
 * would otherwise deadlock.
 */
#include "engine/audio/linux/AudioSession.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"

#include <chrono>
#include <thread>

namespace engine {

AudioSession* AudioSession::getInstance() {
    // Never deleted, so the session can still be used while other static objects are being
    // destroyed at exit.
    static AudioSession* instance = new AudioSession;
    return instance;
}

// Merges field by field: setting only audioRoute and later only sleep leaves both in force. An
// empty function cannot remove a hook; only resetHooks does, and it clears all of them.
void AudioSession::setHooks(const Hooks& hooks) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (hooks.setCategory) _hooks.setCategory = hooks.setCategory;
    if (hooks.setActive) _hooks.setActive = hooks.setActive;
    if (hooks.otherAudioPlaying) _hooks.otherAudioPlaying = hooks.otherAudioPlaying;
    if (hooks.audioRoute) _hooks.audioRoute = hooks.audioRoute;
    if (hooks.applicationActive) _hooks.applicationActive = hooks.applicationActive;
    if (hooks.sleep) _hooks.sleep = hooks.sleep;
}

void AudioSession::resetHooks() {
    std::lock_guard<std::mutex> lock(_mutex);
    _hooks = Hooks();
}

AudioSession::Hooks AudioSession::hooks() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _hooks;
}

bool AudioSession::setCategory(const std::string& category) {
    const Hooks current = hooks();
    if (current.setCategory && !current.setCategory(category)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _category = category;
    return true;
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active) {
    const Hooks current = hooks();
    // A refused change leaves the stored state at its previous value.
    if (current.setActive && !current.setActive(active)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

bool AudioSession::isOtherAudioPlaying() const {
    const Hooks current = hooks();
    return current.otherAudioPlaying ? current.otherAudioPlaying() : false;
}

std::string AudioSession::audioRoute() const {
    const Hooks current = hooks();
    return current.audioRoute ? current.audioRoute() : "Speaker";
}

bool AudioSession::isApplicationActive() const {
    const Hooks current = hooks();
    return current.applicationActive ? current.applicationActive() : true;
}

void AudioSession::sleep(double seconds) const {
    const Hooks current = hooks();
    // The hook takes the place of the real wait, so time passes here only if the hook spends it.
    if (current.sleep) {
        current.sleep(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The layout must match what the handler's interruption branch unpacks: an __Integer stored under
// InterruptionTypeKey in a __Dictionary.
void AudioSession::postInterruption(int type) {
    __Dictionary* userInfo = __Dictionary::create();
    userInfo->setObject(__Integer::create(type), InterruptionTypeKey);
    __NotificationCenter::getInstance()->postNotification(InterruptionNotification, userInfo);
}

} // namespace engine
