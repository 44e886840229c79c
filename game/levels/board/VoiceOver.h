#pragma once

// Depends on: the scene graph and actions (a voice-over is a node of the
// running scene that times its clips with actions), the game's sound
// utilities and its JSON reader (the duration table).

#include "engine/foundation/Ref.h"
#include "engine/scene/Node.h"
#include "game/base/Json.h"

#include <string>
#include <vector>

namespace engine {
class __Array;
}

// One clip of a voice-over: its sound file and its recorded length.
class VoiceOverDetail : public engine::Ref {
public:
    static VoiceOverDetail* create();
    virtual bool init() { return true; }
    virtual const std::string& getPath() const { return _path; }
    virtual void setPath(const std::string& path) { _path = path; }
    virtual float getDuration() const { return _duration; }
    virtual void setDuration(float duration) { _duration = duration; }

protected:
    VoiceOverDetail() = default;
    template <class T> friend T* createAutoreleased();

private:
    std::string _path;
    float _duration = 0.0f;
};

// A spoken sequence: its clips play one after another, each for its recorded
// length, with the background music faded down meanwhile.
//   idle    - queue present, not in a scene
//   playing - in the running scene, a delay-then-next sequence running
//   stopped - queue gone, removed from its parent (for good)
class VoiceOver : public engine::Node {
public:
    static VoiceOver* create();
    ~VoiceOver() override;

    bool init() override;
    void onExit() override;

    void addVoiceOverDetail(VoiceOverDetail* detail);
    // Starts after the 0.15 s lead-in.
    void play();
    void playSound(float delay);
    void playNext();
    void playNextSound(VoiceOverDetail* detail);
    // Nothing once stopped. Unless keepMusicDown, the music comes back up.
    void stop(bool keepMusicDown);
    // Idle or playing: not stopped yet.
    bool isPlaying() const { return _queue != nullptr; }
    // The clips still queued, in seconds.
    float getTotalDuration() const;

    // The clip keys it was made of, in order, and whether it was started.
    const std::vector<std::string>& getKeys() const { return _keys; }
    void addKey(const std::string& key) { _keys.push_back(key); }
    bool wasPlayed() const { return _played; }
    unsigned int getEffectId() const { return _effectId; }

    static constexpr float kLeadIn = 0.15f;
    static constexpr int kNextClipActionTag = 9396;

protected:
    VoiceOver() = default;
    template <class T> friend T* createAutoreleased();

private:
    void dropQueue();

    unsigned int _effectId = 0;
    engine::__Array* _queue = nullptr;
    std::vector<std::string> _keys;
    bool _played = false;
};

// The process-wide entry to voice-overs: turns clip keys into clips with
// their lengths and keeps the one current voice-over, so that two never talk
// over each other.
class VoiceOverFactory : public engine::Ref {
public:
    static VoiceOverFactory* getInstance();

    virtual VoiceOver* getCurrentVoiceOver() const { return _current; }
    virtual void setCurrentVoiceOver(VoiceOver* voiceOver);
    // Reads the duration table "Assets/audio/sounds/duration.json"; a table
    // that cannot be read or parsed leaves every duration 0 (and says so).
    virtual bool init();

    VoiceOverDetail* createVoiceOverDetail(const std::string& key);
    // The new current voice-over, not started; the one before it is stopped
    // with the music kept down. Empty keys are left out (one log line each).
    VoiceOver* createVoiceOver(const std::vector<std::string>& keys);
    // As createVoiceOver and started, unless the current one has not stopped:
    // then null and nothing changes.
    VoiceOver* playVoiceOver(const std::vector<std::string>& keys);
    void stopCurrentVoiceOver(bool keepMusicDown);
    bool isPlaying() const;

    // Reads the table again (tests write their own).
    void reloadDurations();

    static constexpr const char* kDurationTable = "Assets/audio/sounds/duration";

private:
    VoiceOverFactory() = default;
    VoiceOver* _current = nullptr;
    json::value _durations;
};

// An object that can be frozen in place names the clip that says it cannot
// be moved (the movable objects, a row above, answer by their kind); null
// for none. The voice counter asks it without naming the kinds.
class FrozenObjectVoice {
public:
    virtual const char* getFrozenVoiceLine() const { return nullptr; }

protected:
    ~FrozenObjectVoice() = default;
};

// Rations the warning lines of a level, one counter per kind: a line plays on
// the 1st, 4th, 7th and 10th call and never after, until the power-up counts
// change ("power_up_count_updated" resets scissors and glue, not frozen).
class VoiceCounter : public engine::Ref {
public:
    static VoiceCounter* create();
    ~VoiceCounter() override;
    virtual bool init();

    virtual void playFrozenObjectCannotBeMoved(engine::Ref* object);
    virtual void playNoGlueLeft();
    virtual void playOutOfScissors();
    int getFrozenRequests() const { return _frozenObjectCount; }
    int getNoGlueRequests() const { return _noGlueCount; }
    int getOutOfScissorsRequests() const { return _outOfScissorsCount; }

    void onPowerUpCountUpdated(engine::Ref* sender);

protected:
    VoiceCounter() = default;
    template <class T> friend T* createAutoreleased();

private:
    int _outOfScissorsCount = 0;
    int _noGlueCount = 0;
    int _frozenObjectCount = 0;
};
