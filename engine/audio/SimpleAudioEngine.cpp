/*
 * Resolves file names, clamps volumes and hands the rest to the platform engine unchanged. One
 * flag shared by the methods decides whether the platform engine is touched: calls that play or
 * preload set it before asking for the platform object, and the remaining playback, volume and
 * unload calls return early while it is false. A stop or volume change at start-up therefore does
 * not bring the platform engine into being. The effect observer stands apart from the flag and
 * hears about an effect before its path is resolved.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace sound {

// playEffect returns the platform's id unconverted, while callers compare it with this class's
// constants. The build stops here if the two sets drift apart.
static_assert(SimpleAudioEngine::kSoundIdMuted == engine::CDSoundIdMuted, "one muted id");
static_assert(SimpleAudioEngine::kSoundIdNoSource == engine::CDSoundIdNoSource, "one no-source id");

namespace {

SimpleAudioEngine* s_instance = nullptr;
// Set by the first call that plays or loads a file; never cleared.
bool s_engineUsed = false;
// A local static is built on first use, so an observer can be set even during the static
// initialization of another source file.
SimpleAudioEngine::EffectObserver& effectObserver() {
    static SimpleAudioEngine::EffectObserver observer;
    return observer;
}

// A null name or missing file utilities gives an empty string, so the platform engine is handed a
// string in every case. Callers do not test for empty; they pass it on.
std::string fullPath(const char* filePath) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files || !filePath) return std::string();
    return files->fullPathForFilename(filePath);
}

engine::SimpleAudioEngine* platform() {
    return engine::SimpleAudioEngine::sharedEngine();
}

// The inner max lifts negative values to 0 and the outer min caps the result at 1: -0.5 becomes 0,
// 1.7 becomes 1 and 0.4 stays as it is.
float clampVolume(float volume) {
    return std::min(1.0f, std::max(0.0f, volume));
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // After a failed allocation the pointer stays null, so the next call tries again.
    if (!s_instance) s_instance = new (std::nothrow) SimpleAudioEngine();
    return s_instance;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    const std::string path = fullPath(filePath);
    // Set whatever the path turned out to be: even a name that does not resolve opens the way for
    // the other calls.
    s_engineUsed = true;
    platform()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    const std::string path = fullPath(filePath);
    s_engineUsed = true;
    platform()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    (void)releaseData;
    if (!s_engineUsed) return;
    platform()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (!s_engineUsed) return;
    platform()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (!s_engineUsed) return;
    platform()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (!s_engineUsed) return;
    platform()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    if (!s_engineUsed) return false;
    return platform()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    if (!s_engineUsed) return false;
    return platform()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    // This 0 means that the engine is not in use yet, not that someone turned the volume down.
    if (!s_engineUsed) return 0.0f;
    return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // A volume given before the first play or preload is not remembered; it has to be set again
    // afterwards to take effect.
    if (!s_engineUsed) return;
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    if (!s_engineUsed) return 0.0f;
    return platform()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (!s_engineUsed) return;
    platform()->setEffectsVolume(clampVolume(volume));
}

void SimpleAudioEngine::setEffectObserver(EffectObserver observer) { effectObserver() = std::move(observer); }

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    // The observer also hears of effects that later turn out to be missing or muted. A null name
    // is not reported, though it still goes on to the platform engine as an empty path.
    if (filePath && effectObserver()) effectObserver()(filePath);
    const std::string path = fullPath(filePath);
    s_engineUsed = true;
    return platform()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (!s_engineUsed) return;
    platform()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    if (!s_engineUsed) return;
    platform()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (!s_engineUsed) return;
    platform()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    if (!s_engineUsed) return;
    platform()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (!s_engineUsed) return;
    platform()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    if (!s_engineUsed) return;
    platform()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    const std::string path = fullPath(filePath);
    s_engineUsed = true;
    platform()->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    const std::string path = fullPath(filePath);
    // Unloading does not set the flag, since nothing can have been loaded through this class
    // before the first play or preload.
    if (!s_engineUsed) return;
    platform()->unloadEffect(path);
}

} // namespace sound
