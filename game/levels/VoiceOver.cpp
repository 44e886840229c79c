/*
 * Builds voice-overs from clip keys and tallies requests for warning lines. createVoiceOver fills
 * a new voice-over and makes it current; playing it is left to the caller, and play logs the keys
 * and marks it played even when it has none.
 */
#include "game/levels/VoiceOver.h"

#include "game/app/base/FrameInstance.h"
#include "game/app/base/GameLog.h"

VoiceOver* VoiceOver::create() { return createAutoreleased<VoiceOver>(); }

void VoiceOver::play() {
    _played = true;
    for (const std::string& key : _keys) gameLog("Playing Sound: %s", key.c_str());
}

VoiceOverFactory* VoiceOverFactory::getInstance() {
    static VoiceOverFactory* factory = new VoiceOverFactory();
    return factory;
}

VoiceOver* VoiceOverFactory::createVoiceOver(const std::vector<std::string>& keys) {
    VoiceOver* voiceOver = VoiceOver::create();
    if (!voiceOver) return nullptr;
    for (const std::string& key : keys) voiceOver->addKey(key);
    setCurrentVoiceOver(voiceOver);
    return voiceOver;
}

void VoiceOverFactory::setCurrentVoiceOver(VoiceOver* voiceOver) {
    if (voiceOver == _current) return;
    // The factory holds one reference to the current voice-over, so it outlives the autorelease
    // pool. The new one is retained before the old is released; null just clears the slot.
    if (voiceOver) voiceOver->retain();
    if (_current) _current->release();
    _current = voiceOver;
}

VoiceCounter* VoiceCounter::create() { return createAutoreleased<VoiceCounter>(); }

void VoiceCounter::playFrozenObjectCannotBeMoved(engine::Ref*) {
    ++_frozenRequests;
    gameLog("Voice line asked for: a frozen object cannot be moved");
}

void VoiceCounter::playNoGlueLeft() {
    ++_noGlueRequests;
    gameLog("Voice line asked for: no glue left");
}

void VoiceCounter::playOutOfScissors() {
    ++_outOfScissorsRequests;
    gameLog("Voice line asked for: out of scissors");
}
