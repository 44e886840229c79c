#pragma once

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

// The platform audio engine behind sound::SimpleAudioEngine: background
// music through the shared CDAudioManager, effects through its sound engine
// on source group 0, effect files mapped to buffers by a CDBufferManager.
class SimpleAudioEngine : public Ref, public CDAudioInterruptProtocol {
public:
    // The shared engine, created on the first call (under a class lock).
    static SimpleAudioEngine* sharedEngine();
    // Lets go of the shared engine and the shared manager.
    static void end();

    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    // Loops.
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    // Pitch 1, pan 0, gain 1.
    unsigned int playEffect(const std::string& filePath, bool loop);
    // The source name playing it, or CDSoundIdMuted when the file cannot be
    // loaded (or CDSoundIdMuted / CDSoundIdNoSource from the sound engine).
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A handle for driving one source directly, autoreleased; null when the
    // file cannot be loaded or no source is free.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    SimpleAudioEngine();

    bool _mute = false;
    bool _enabled = true;
};

} // namespace engine
