/*
 * Forwards a small playback interface to three objects held in file-level pointers: the audio
 * manager for music, the sound engine for effects, and the buffer manager that turns a file path
 * into a sound id. Creating the shared engine fills the pointers, and end() and the destructor
 * clear them. Nearly every call checks its pointer first, so without a back end it does nothing or
 * returns a neutral value such as false, 0, null or CDSoundIdMuted.
 */
#include "engine/audio/linux/SimpleAudioEngineLinux.h"

#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDBufferManager.h"
#include "engine/audio/linux/CDSoundEngine.h"

#include <mutex>

namespace engine {

namespace {

std::mutex& classLock() {
    // Allocated once and never deleted, so the mutex can still be locked while static objects are
    // being destroyed at exit.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

SimpleAudioEngine* s_sharedEngine = nullptr;
// Set by the shared engine's creation, cleared by its destruction.
CDAudioManager* s_audioManager = nullptr;
CDSoundEngine* s_soundEngine = nullptr;
CDBufferManager* s_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(classLock());
    // The constructor runs with the class lock held, so nothing it calls may come back to
    // sharedEngine() or end() on this thread: std::mutex is not recursive.
    if (!s_sharedEngine) s_sharedEngine = new SimpleAudioEngine;
    return s_sharedEngine;
}

// Detaches the shared pointers under the lock and releases the objects after it is dropped, so no
// destructor started here runs while it is held. A second call finds the engine and buffer manager
// null and skips their release. A later sharedEngine() builds a new engine.
void SimpleAudioEngine::end() {
    SimpleAudioEngine* engine = nullptr;
    CDBufferManager* bufferManager = nullptr;
    {
        std::lock_guard<std::mutex> lock(classLock());
        engine = s_sharedEngine;
        s_sharedEngine = nullptr;
        s_audioManager = nullptr;
        bufferManager = s_bufferManager;
        s_bufferManager = nullptr;
    }
    CDAudioManager::end();
    if (bufferManager) bufferManager->release();
    if (engine) engine->release();
}

SimpleAudioEngine::SimpleAudioEngine() {
    s_audioManager = CDAudioManager::sharedManager();
    // Borrowed from the manager: no reference is taken here, and the destructor only clears the
    // pointer.
    s_soundEngine = s_audioManager->soundEngine();
    s_bufferManager = new CDBufferManager(s_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() {
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    // Already null when end() started the destruction, because it took the buffer manager over;
    // this keeps it from being released twice.
    if (s_bufferManager) {
        s_bufferManager->release();
        s_bufferManager = nullptr;
    }
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (s_audioManager) s_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (s_audioManager) s_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (s_audioManager) s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (s_audioManager) s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (s_audioManager) s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (s_audioManager) s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return s_audioManager && s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return s_audioManager && s_audioManager->willPlayBackgroundMusic();
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

// Resolves the path to a sound id, then plays it in source group 0. The result is the OpenAL
// source name from playSound, not the sound id. A file that gives no buffer (-1) yields
// CDSoundIdMuted, the same value as a missing engine, so callers can't tell the two apart.
unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                           float gain) {
    if (!s_bufferManager || !s_soundEngine) return CDSoundIdMuted;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return CDSoundIdMuted;
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// Despite its name, soundId here is the source name that playEffect returned, as it is for
// pauseEffect and resumeEffect.
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (s_soundEngine) s_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (s_soundEngine) s_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (s_soundEngine) s_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    if (s_soundEngine) s_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::pauseAllEffects() {
    if (s_soundEngine) s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    if (s_soundEngine) s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (s_bufferManager) s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (s_bufferManager) s_bufferManager->releaseBufferForFile(filePath);
}

// The handle comes from group 0, the group playEffect uses, and keeps one of its sources for as
// long as it lives. It is autoreleased, so a caller that wants to keep it must retain it.
CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    if (!s_bufferManager || !s_soundEngine) return nullptr;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return s_audioManager ? s_audioManager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (s_audioManager) s_audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const {
    return s_soundEngine ? s_soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (s_soundEngine) s_soundEngine->setMasterGain(volume);
}

void SimpleAudioEngine::setMute(bool mute) {
    // A repeated value stops here and never reaches the manager, so a mute changed directly on the
    // manager is not reapplied by passing the same value again. setEnabled works the same way.
    if (mute == _mute) return;
    _mute = mute;
    if (s_audioManager) s_audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (s_audioManager) s_audioManager->setEnabled(enabled);
}

} // namespace engine
