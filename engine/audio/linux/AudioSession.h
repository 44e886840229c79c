#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace engine {

// The desktop's stand-in for a phone's audio session and application state.
// The category is stored and activation succeeds; no other audio is ever
// playing, the output route is never empty and the application is active.
// Tests replace any of these answers through the hooks, and post the
// interruption and application notices themselves (nothing else does).
class AudioSession {
public:
    // Session categories.
    static constexpr const char* CategoryAmbient = "Ambient";
    static constexpr const char* CategorySoloAmbient = "SoloAmbient";
    static constexpr const char* CategoryPlayback = "Playback";
    static constexpr const char* CategoryPlayAndRecord = "PlayAndRecord";

    // Posted with a __Dictionary whose InterruptionTypeKey holds an
    // __Integer: 1 when an interruption begins, 0 when it ends.
    static constexpr const char* InterruptionNotification = "AudioSessionInterruptionNotification";
    static constexpr const char* InterruptionTypeKey = "AudioSessionInterruptionTypeKey";
    static constexpr int InterruptionTypeEnded = 0;
    static constexpr int InterruptionTypeBegan = 1;

    // Application activity, posted without an object.
    static constexpr const char* ApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
    static constexpr const char* ApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
    static constexpr const char* ApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";

    struct Hooks {
        // Whether setting this category succeeds (it is stored only then).
        std::function<bool(const std::string& category)> setCategory;
        // Whether (de)activation succeeds.
        std::function<bool(bool active)> setActive;
        std::function<bool()> otherAudioPlaying;
        // The output route's name; empty means the device is muted.
        std::function<std::string()> audioRoute;
        std::function<bool()> applicationActive;
        // Blocks the calling thread (the reactivation retry waits with it).
        std::function<void(double seconds)> sleep;
    };

    static AudioSession* getInstance();

    // Replaces the hooks that are set in `hooks`; resetHooks goes back to
    // the desktop's answers.
    void setHooks(const Hooks& hooks);
    void resetHooks();

    bool setCategory(const std::string& category);
    std::string category() const;
    bool setActive(bool active);
    bool isActive() const;
    bool isOtherAudioPlaying() const;
    std::string audioRoute() const;
    bool isApplicationActive() const;
    void sleep(double seconds) const;

    // Posts InterruptionNotification with the given type.
    static void postInterruption(int type);

private:
    AudioSession() = default;
    Hooks hooks() const;

    mutable std::mutex _mutex;
    Hooks _hooks;
    std::string _category;
    bool _active = false;
};

} // namespace engine
