#pragma once

#include <functional>

namespace sound {

// The audio interface the rest of the system calls: background music and
// sound effects by file name. Names resolve through the file utilities and
// go to the platform audio engine, which is created by the first call that
// plays or loads a file; until then every other call does nothing and the
// getters answer false or 0. Main thread only.
class SimpleAudioEngine {
public:
    // Sound ids that are not sources.
    static constexpr unsigned int kSoundIdMuted = 0x0FEEDBAB;
    static constexpr unsigned int kSoundIdNoSource = 0x0FEEDFAC;

    // The one instance, made on first use (null when that fails).
    static SimpleAudioEngine* getInstance();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag changes nothing.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to [0, 1].
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // Clamped to [0, 1].
    virtual void setEffectsVolume(float volume);
    // The id to stop, pause or resume the effect with: the playing source,
    // or kSoundIdMuted (file not loadable, effects off) or kSoundIdNoSource.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

    // Told the file name of every effect asked for, as given, before it goes
    // to the platform engine; an empty function stops the telling. Lets the
    // game's tests see which effects a moment played on machines without
    // sound hardware.
    using EffectObserver = std::function<void(const char* filePath)>;
    static void setEffectObserver(EffectObserver observer);

protected:
    SimpleAudioEngine() = default;
};

} // namespace sound
