#pragma once

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace engine {

class AudioStreamPlayer;
class CDLongAudioSource;
class CDSoundEngine;

// Told by a long-audio source when its file plays to its end and when it
// loads another file. Both do nothing unless overridden.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) { (void)audioSource; }
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) { (void)audioSource; }
};

// One long-audio channel: a music file played by its own streaming player.
// A file that cannot be opened leaves the channel without a player, and
// play, pause, stop and volume changes then reach nothing until a good file
// is loaded.
class CDLongAudioSource : public Ref, public CDAudioInterruptProtocol {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;

    // Loads the file; the file already loaded restarts from its beginning.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    // Back to the beginning, playing (unless disabled).
    void rewind();
    // Continues after a pause; nothing after a stop.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t numberOfLoops);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses the music and takes it back to its beginning.
    void setEnabled(bool enabled) override;

    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }
    // 0 until a file was loaded, then 1.
    int state() const { return _state; }
    AudioStreamPlayer* audioSourcePlayer() const { return _audioSourcePlayer; }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }

    // From the player.
    void audioPlayerDidFinishPlaying(AudioStreamPlayer* player, bool successfully);
    void audioPlayerBeginInterruption(AudioStreamPlayer* player);
    void audioPlayerEndInterruption(AudioStreamPlayer* player);

private:
    AudioStreamPlayer* _audioSourcePlayer = nullptr;
    std::string _audioSourceFilePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

// A member function of a Ref subclass without arguments.
using SEL_CDCompletion = void (Ref::*)();

// The process-wide owner of the audio session and of background music: it
// picks the session category for its mode, creates the sound-effect engine,
// plays music on long-audio channels (channel 0 is the background music) and
// survives interruptions of the session.
class CDAudioManager : public Ref, public CDLongAudioSourceDelegate, public CDAudioInterruptProtocol {
public:
    enum Mode {
        CDAudioModeEffectsOnly = 0,
        CDAudioModeEffectsAndMusic = 1,
        CDAudioModeMusicIfNoOtherAudio = 2,
        CDAudioModeMediaPlayback = 3,
        CDAudioModePlayAndRecord = 4,
    };
    enum ResignBehavior { CDResignBehaviourNone = 0, CDResignBehaviourPause = 1, CDResignBehaviourStop = 2 };
    enum ManagerState { CDManagerStateUninitialised = 0, CDManagerStateInitialising = 1, CDManagerStateInitialised = 2 };
    static constexpr int kChannelBackgroundMusic = 0;

    // The shared manager, created on the first call with the configured mode
    // (2 when none was configured); "kCDN_AudioManagerInitialised" follows.
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    // The mode the shared manager will be created with.
    static void configure(int mode);
    // Creates the shared manager on a worker thread; its notice arrives on
    // the engine thread. Nothing unless the state is uninitialised.
    static void initAsynchronously(int mode);
    // Lets go of the shared manager; the next sharedManager makes a new one.
    static void end();

    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool audioSessionActive() const { return _audioSessionActive; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called (listener->*selector)() when non-looping background music ends.
    void setBackgroundMusicCompletionListener(Ref* listener, SEL_CDCompletion selector);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // With autoHandle true (the first time), follows the application's
    // activity notices; always stores the behaviour.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // Interruptions of the session.
    void audioSessionInterrupted();
    void audioSessionResumed();
    bool interrupted() const { return _interrupted; }

private:
    friend class CDAsynchInitialiser;
    explicit CDAudioManager(int mode);
    static CDAudioManager* createShared(bool onWorker);
    void observeNotifications();

    // Notification observers.
    void handleInterruption(Ref* userInfo);
    void badAlContextHandler(Ref* object);
    void applicationWillResignActiveNotice(Ref* object);
    void applicationDidBecomeActiveNotice(Ref* object);
    void applicationWillTerminateNotice(Ref* object);

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _audioSourceChannels[2] = {nullptr, nullptr};
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::string _audioSessionCategory;
    int _mode = CDAudioModeMusicIfNoOtherAudio;
    Ref* _backgroundMusicCompletionListener = nullptr;
    SEL_CDCompletion _backgroundMusicCompletionSelector = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = CDResignBehaviourNone;
};

// The worker's job for CDAudioManager::initAsynchronously.
class CDAsynchInitialiser : public Ref {
public:
    void main();
};

} // namespace engine
