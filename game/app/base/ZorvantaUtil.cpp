/*
 * Forwards the tablet question to ServerSettings and the pausing of effects to the audio engine.
 * When the audio engine gives no instance, pausing and resuming do nothing. The object itself
 * holds no state.
 */
#include "game/app/base/ZorvantaUtil.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "game/app/base/ServerSettings.h"

ZorvantaUtil* ZorvantaUtil::getInstance() { return ProcessInstance<ZorvantaUtil>::get(); }

ZorvantaUtil::~ZorvantaUtil() { ProcessInstance<ZorvantaUtil>::forget(this); }

bool ZorvantaUtil::isTablet() { return ServerSettings::getInstance()->isTablet(); }

bool ZorvantaUtil::init() { return true; }

void ZorvantaUtil::pauseAllEffects() {
    if (sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance()) audio->pauseAllEffects();
}

void ZorvantaUtil::resumeAllEffects() {
    if (sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance()) audio->resumeAllEffects();
}
