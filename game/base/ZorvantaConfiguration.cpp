/*
 * Reads and writes game settings straight through UserDefault, so a stored change is seen by the
 * next getter call, whichever instance makes it. The integer getters share getIntegerForKey and
 * supply their own defaults, while the audio switches are static and need no instance. Both
 * setters flush after storing.
 */
#include "game/base/ZorvantaConfiguration.h"

#include "engine/platform/UserDefault.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameSettingsKeys.h"
#include "game/base/ServerSettings.h"

#include <string>

namespace {

// The kind "music" gives "audio_music_status"; a null kind counts as empty text and gives
// "audio__status". Reader and writer both build the key here, so they cannot drift apart.
std::string audioKey(engine::__String* kind) {
    return "audio_" + std::string(kind ? kind->getCString() : "") + "_status";
}

} // namespace

ZorvantaConfiguration* ZorvantaConfiguration::create() { return createAutoreleased<ZorvantaConfiguration>(); }

ZorvantaConfiguration* ZorvantaConfiguration::getInstance() { return FrameInstance<ZorvantaConfiguration>::get(); }

// Tells FrameInstance that this object is going, as getInstance takes its pointer from there.
ZorvantaConfiguration::~ZorvantaConfiguration() { FrameInstance<ZorvantaConfiguration>::forget(this); }

int ZorvantaConfiguration::getScoreMultiplier() { return getIntegerForKey(kSettingScoreMultiplier, 25); }

int ZorvantaConfiguration::getTroggleMoveEvery() { return getIntegerForKey(kSettingTroggleMoveEvery, 5); }

int ZorvantaConfiguration::getLastFewSeconds() { return getIntegerForKey(kSettingLastFewSeconds, 3); }

int ZorvantaConfiguration::getGridSize() { return ServerSettings::getInstance()->isTablet() ? 6 : 4; }

bool ZorvantaConfiguration::init() { return true; }

int ZorvantaConfiguration::getIntegerForKey(engine::__String* key, int defaultValue) {
    if (!key) return defaultValue;
    return engine::UserDefault::getInstance()->getIntegerForKey(key->getCString(), defaultValue);
}

void ZorvantaConfiguration::setIntegerForKey(engine::__Integer* value, engine::__String* key) {
    if (!value || !key) return;
    engine::UserDefault::getInstance()->setIntegerForKey(key->getCString(), value->getValue());
    engine::UserDefault::getInstance()->flush();
}

bool ZorvantaConfiguration::isAudioOn(engine::__String* kind) {
    // The temporary key string lives until the call returns, so its c_str pointer stays valid
    // throughout.
    return engine::UserDefault::getInstance()->getBoolForKey(audioKey(kind).c_str(), true);
}

void ZorvantaConfiguration::setAudioOn(engine::__String* kind, bool on) {
    engine::UserDefault::getInstance()->setBoolForKey(audioKey(kind).c_str(), on);
    engine::UserDefault::getInstance()->flush();
}
