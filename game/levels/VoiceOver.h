#pragma once

// Depends on: the scene graph (a voice-over is a node of the running scene).
//
// The least form of the level's voice lines: a voice-over keeps the clip
// keys it was made of and whether it was started; the clips themselves, their
// durations and the music fading come with the voice-over proper.

#include "engine/foundation/Ref.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

class VoiceOver : public engine::Node {
public:
    static VoiceOver* create();

    void addKey(const std::string& key) { _keys.push_back(key); }
    const std::vector<std::string>& getKeys() const { return _keys; }
    // Starts the sequence: here it only logs each clip key in order.
    void play();
    bool wasPlayed() const { return _played; }

protected:
    VoiceOver() = default;
    template <class T> friend T* createAutoreleased();

private:
    std::vector<std::string> _keys;
    bool _played = false;
};

// The process-wide entry to voice-overs: keeps the current one.
class VoiceOverFactory : public engine::Ref {
public:
    static VoiceOverFactory* getInstance();

    // A new voice-over of the keys, in order, made current; not started.
    VoiceOver* createVoiceOver(const std::vector<std::string>& keys);
    VoiceOver* getCurrentVoiceOver() const { return _current; }
    // Whether a voice-over is being heard: clips are not timed yet, so none.
    bool isPlaying() const { return false; }
    void setCurrentVoiceOver(VoiceOver* voiceOver);

private:
    VoiceOverFactory() = default;
    VoiceOver* _current = nullptr;
};

// Rations the warning lines of a level; one per board.
class VoiceCounter : public engine::Ref {
public:
    static VoiceCounter* create();
    virtual bool init() { return true; }

    // The warning lines the level's objects ask for; here each request is
    // logged and counted, the rationing comes with the voice-over proper.
    virtual void playFrozenObjectCannotBeMoved(engine::Ref* object);
    virtual void playNoGlueLeft();
    virtual void playOutOfScissors();
    int getFrozenRequests() const { return _frozenRequests; }
    int getNoGlueRequests() const { return _noGlueRequests; }
    int getOutOfScissorsRequests() const { return _outOfScissorsRequests; }

protected:
    VoiceCounter() = default;
    template <class T> friend T* createAutoreleased();

private:
    int _frozenRequests = 0;
    int _noGlueRequests = 0;
    int _outOfScissorsRequests = 0;
};
