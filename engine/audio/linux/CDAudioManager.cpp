/*
 * Plays long music files on two channels and ties them, together with the sound-effect engine, to
 * the audio session of the process. One shared manager is made under a lock, either on the calling
 * thread or on a worker that hands observer registration back to the engine thread. Its mode
 * decides the session category and whether background music may start; requests then go to a
 * channel, which drives its own streaming player. Notices of application activity and of session
 * interruptions come back to the manager, which pauses or stops the channels, or detaches the
 * OpenAL context, and later undoes this. The paused, stopped and system-paused flags of a channel
 * decide what may continue.
 */
#include "engine/audio/linux/CDAudioManager.h"

#include "engine/audio/linux/AudioSession.h"
#include "engine/audio/linux/AudioStreamPlayer.h"
#include "engine/audio/linux/CDBufferManager.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/audio/linux/CDWorkerThreads.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>

namespace engine {

// ---------------------------------------------------------------------------
// CDLongAudioSource

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() {
    if (_audioSourcePlayer) {
        // The callback holds a bare pointer to this source, so it is removed before the player is
        // let go; a player kept alive elsewhere must not call into a destroyed source.
        _audioSourcePlayer->setFinishCallback(nullptr);
        _audioSourcePlayer->release();
    }
}

void CDLongAudioSource::load(const std::string& filePath) {
    if (_state == 1 && filePath == _audioSourceFilePath) {
        // The same file starts again from its beginning at once.
        pause();
        rewind();
    } else {
        // Another file needs a new player. The old one loses its callback first, as in the
        // destructor, so that it can't report an end on behalf of the new file.
        if (_state == 1 && _audioSourcePlayer) {
            _audioSourcePlayer->setFinishCallback(nullptr);
            _audioSourcePlayer->release();
            _audioSourcePlayer = nullptr;
        }
        _audioSourceFilePath = filePath;
        std::string error;
        _audioSourcePlayer =
            AudioStreamPlayer::createWithContentsOfFile(CDUtilities::fullPathFromRelativePath(filePath), &error);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setFinishCallback(
                [this](AudioStreamPlayer* player, bool successfully) { audioPlayerDidFinishPlaying(player, successfully); });
            if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        } else {
            engine::log("Audio: the music file %s cannot be played (%s)", filePath.c_str(), error.c_str());
        }
    }
    if (_audioSourcePlayer) {
        // A muted channel stays silent with its new file.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        // Volume and loop count live in this object, not just in the player, so values set before
        // a load, or for an earlier file, carry over to the new player.
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

// Clearing the system pause as well means that a channel started by hand is no longer one that
// applicationDidBecomeActive has to resume. A disabled channel returns before its flags change.
void CDLongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

// The stopped flag makes resume do nothing until play or rewind clears it. Clearing the paused
// flag also keeps resumeBackgroundMusic from trying.
void CDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) _audioSourcePlayer->stop();
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) _audioSourcePlayer->pause();
}

// Both flags end up cleared, so rewinding a stopped channel starts it again from 0.0 if it is
// enabled.
void CDLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        // A disabled channel goes back to the start in silence, as play
        // does nothing for it.
        if (_enabled) _audioSourcePlayer->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

bool CDLongAudioSource::isPlaying() const {
    if (_state == 0 || !_audioSourcePlayer) return false;
    return _audioSourcePlayer->isPlaying();
}

// While muted, the new value is only stored. For example, with volume 0.5 and mute on,
// setVolume(0.8) leaves the player at 0.0, and setMute(false) then gives it 0.8.
void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _audioSourcePlayer) _audioSourcePlayer->setVolume(volume);
}

void CDLongAudioSource::setNumberOfLoops(int64_t numberOfLoops) {
    if (_audioSourcePlayer) _audioSourcePlayer->setNumberOfLoops(numberOfLoops);
    _numberOfLoops = numberOfLoops;
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_audioSourcePlayer) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    // The flag must change before rewind runs, because rewind plays when the channel is enabled;
    // with the old value, disabling would restart the music. Enabling again starts nothing by
    // itself.
    _enabled = enabled;
    if (!enabled) {
        pause();
        rewind();
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(AudioStreamPlayer* player, bool successfully) {
    (void)player;
    (void)successfully;
    // The end is passed on whether or not the player reports success.
    if (_delegate) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(AudioStreamPlayer* player) {
    (void)player;
}

void CDLongAudioSource::audioPlayerEndInterruption(AudioStreamPlayer* player) {
    // Background music continues only if the manager's mode still allows it. The state is asked
    // first because sharedManager would otherwise create a manager just to answer this question.
    // With no initialised manager the player simply continues.
    if (_backgroundMusic) {
        CDAudioManager* manager =
            CDAudioManager::sharedManagerState() == CDAudioManager::CDManagerStateInitialised
                ? CDAudioManager::sharedManager()
                : nullptr;
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    if (player) player->play();
}

// ---------------------------------------------------------------------------
// The shared manager

namespace {

// The mutex is never deleted, so it can still be locked while static objects are being destroyed
// at exit. It is recursive because initAsynchronously calls configure with the lock held, and
// because createShared posts its notice under the lock, where an observer may call sharedManager
// on the same thread.
std::recursive_mutex& classLock() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

// Owns the reference that comes from new; end gives it up.
CDAudioManager* s_sharedManager = nullptr;
int s_configuredMode = CDAudioManager::CDAudioModeMusicIfNoOtherAudio;
bool s_configured = false;
int s_managerState = CDAudioManager::CDManagerStateUninitialised;

void postManagerInitialised() {
    __NotificationCenter::getInstance()->postNotification(kCDN_AudioManagerInitialised, nullptr);
}

} // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    return createShared(false);
}

CDAudioManager* CDAudioManager::createShared(bool onWorker) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (s_sharedManager) return s_sharedManager;
    // The flag is never reset, so a mode once configured also applies to managers made after end.
    if (!s_configured) s_configuredMode = CDAudioModeMusicIfNoOtherAudio;
    auto* manager = new CDAudioManager(s_configuredMode);
    // Pointer and state are set before the notice goes out, so an observer that calls
    // sharedManager gets this manager and doesn't start a second creation.
    s_sharedManager = manager;
    s_managerState = CDManagerStateInitialised;
    if (!onWorker) {
        manager->observeNotifications();
        postManagerInitialised();
        return manager;
    }
    // Registrations and notices belong to the engine thread. The manager is
    // only ours until the lock opens, so it is held for the trip here.
    manager->retain();
    if (!performInEngineThread([manager]() {
            manager->observeNotifications();
            postManagerInitialised();
            manager->release();
        }))
        engine::log("Audio: the manager made off the engine thread will not hear interruptions");
    return manager;
}

int CDAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return s_managerState;
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    s_configuredMode = mode;
    s_configured = true;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Moving to the initialising state under the lock turns a repeated call into a no-op. A
    // sharedManager call in the meantime doesn't wait for the worker: it looks only at the pointer
    // and creates the manager itself, and the worker then finds it and returns without a second
    // notice.
    if (s_managerState != CDManagerStateUninitialised) return;
    s_managerState = CDManagerStateInitialising;
    configure(mode);
    auto* initialiser = new CDAsynchInitialiser;
    cdStartWorker([initialiser]() {
        initialiser->main();
        delete initialiser;
    });
}

// The pointer is taken under the lock but released outside it, so other threads don't wait while
// the destructor tears down the audio. Anyone who retained the manager keeps it alive past this
// call.
void CDAudioManager::end() {
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        manager = s_sharedManager;
        s_sharedManager = nullptr;
        s_managerState = CDManagerStateUninitialised;
    }
    if (manager) manager->release();
}

void CDAsynchInitialiser::main() {
    CDAudioManager::createShared(true);
}

// ---------------------------------------------------------------------------
// Life

CDAudioManager::CDAudioManager(int mode) {
    _mode = mode;
    setMode(mode);
    _soundEngine = new CDSoundEngine;
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        _audioSourceChannels[channel] = new CDLongAudioSource;
        _audioSourceChannels[channel]->setBackgroundMusic(channel == kChannelBackgroundMusic);
    }
    _backgroundMusic = _audioSourceChannels[kChannelBackgroundMusic];
    // Only the background channel gets the manager as delegate, which is why
    // cdAudioSourceDidFinishPlaying needs no check of its argument.
    _backgroundMusic->setDelegate(this);
}

// Kept out of the constructor because the manager may be built on a worker, while registration has
// to happen on the engine thread.
void CDAudioManager::observeNotifications() {
    __NotificationCenter* center = __NotificationCenter::getInstance();
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(CDAudioManager::handleInterruption),
                        AudioSession::InterruptionNotification, nullptr);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(CDAudioManager::badAlContextHandler), kCDN_BadAlContext,
                        nullptr);
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    // The channels' sources live in the engine's context: they go first.
    for (CDLongAudioSource*& channel : _audioSourceChannels) {
        // A source retained by someone else can outlive the manager, so its pointer back is
        // cleared before the release.
        channel->setDelegate(nullptr);
        channel->release();
        channel = nullptr;
    }
    // This was a second pointer to channel 0 without a reference of its own, so it is cleared and
    // not released.
    _backgroundMusic = nullptr;
    _soundEngine->release();
    __NotificationCenter::getInstance()->removeAllObservers(this);
    audioSessionSetActive(false);
}

// ---------------------------------------------------------------------------
// Session

void CDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
    case CDAudioModeEffectsOnly:
        _audioSessionCategory = AudioSession::CategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case CDAudioModeEffectsAndMusic:
        _audioSessionCategory = AudioSession::CategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case CDAudioModeMediaPlayback:
        _audioSessionCategory = AudioSession::CategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case CDAudioModePlayAndRecord:
        _audioSessionCategory = AudioSession::CategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    // Covers CDAudioModeMusicIfNoOtherAudio and unknown values. The answer depends on the moment
    // of the call: if other audio plays now, music is refused and the category is ambient; the
    // same mode set again in silence allows music.
    default:
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = AudioSession::CategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = AudioSession::CategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

// Leaves _audioSessionCategory alone, so a temporary change, as in applicationWillResignActive,
// doesn't alter the category recorded for the mode.
bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AudioSession::getInstance()->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    // The recorded state changes only when the session accepts the request, so a refusal leaves
    // the last known value.
    if (!AudioSession::getInstance()->setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return AudioSession::getInstance()->isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const {
    return AudioSession::getInstance()->audioRoute().empty();
}

// ---------------------------------------------------------------------------
// Music

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    // Valid channels are 0 and 1; others give null, which audioSourceLoad passes on to its caller.
    if (channel < 0 || channel >= 2) return nullptr;
    return _audioSourceChannels[channel];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic() {
    _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    _backgroundMusic->pause();
}

void CDAudioManager::rewindBackgroundMusic() {
    _backgroundMusic->rewind();
}

void CDAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute) return;
    // Two flags matter here: music paused after a stop counts as paused, yet the source's own
    // resume still refuses it because it is stopped.
    if (_backgroundMusic->paused()) _backgroundMusic->resume();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(Ref* listener, SEL_CDCompletion selector) {
    // The listener is not retained, so it must be unregistered, by passing null, before it is
    // destroyed.
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {
    (void)audioSource;
    if (_backgroundMusicCompletionSelector && _backgroundMusicCompletionListener)
        (_backgroundMusicCompletionListener->*_backgroundMusicCompletionSelector)();
}

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    // Music is muted through its volume alone, so a playing file keeps advancing in silence.
    for (CDLongAudioSource* channel : _audioSourceChannels) channel->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* channel : _audioSourceChannels) channel->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Application activity

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    // Observers are added at most once. A later call with autoHandle false changes the behaviour
    // but doesn't unregister them; the destructor does that.
    if (!_isObservingAppEvents && autoHandle) {
        __NotificationCenter* center = __NotificationCenter::getInstance();
        center->addObserver(this, ENG_CALLFUNCO_SELECTOR(CDAudioManager::applicationWillResignActiveNotice),
                            AudioSession::ApplicationWillResignActiveNotification, nullptr);
        center->addObserver(this, ENG_CALLFUNCO_SELECTOR(CDAudioManager::applicationDidBecomeActiveNotice),
                            AudioSession::ApplicationDidBecomeActiveNotification, nullptr);
        center->addObserver(this, ENG_CALLFUNCO_SELECTOR(CDAudioManager::applicationWillTerminateNotice),
                            AudioSession::ApplicationWillTerminateNotification, nullptr);
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActiveNotice(Ref*) { applicationWillResignActive(); }
void CDAudioManager::applicationDidBecomeActiveNotice(Ref*) { applicationDidBecomeActive(); }
void CDAudioManager::applicationWillTerminateNotice(Ref*) { applicationWillTerminate(); }

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(AudioSession::CategoryAmbient);
    if (_resignBehavior == CDResignBehaviourStop) {
        for (CDLongAudioSource* channel : _audioSourceChannels) channel->stop();
    } else if (_resignBehavior == CDResignBehaviourPause) {
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            // A second resign notice would find this channel silent and stop it, and the resume on
            // return would then do nothing.
            if (channel->systemPaused()) continue;
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                channel->pause();
            } else {
                channel->setSystemPaused(false);
                // A channel that wasn't playing is stopped, so the return to activity doesn't
                // start it.
                channel->stop();
            }
        }
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // Has to come before the test below, since it recomputes whether music may play. In mode 2, if
    // other audio began in the meantime, the music stays paused and keeps its system-paused mark.
    setMode(_mode);
    if (_resignBehavior == CDResignBehaviourPause && _willPlayBackgroundMusic) {
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            if (!channel->systemPaused()) continue;
            channel->resume();
            channel->setSystemPaused(false);
        }
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

// ---------------------------------------------------------------------------
// Interruptions

void CDAudioManager::handleInterruption(Ref* userInfo) {
    // A null object or one of another type fails the cast and is ignored.
    auto* info = dynamic_cast<__Dictionary*>(userInfo);
    if (!info) return;
    auto* type = dynamic_cast<__Integer*>(info->objectForKey(AudioSession::InterruptionTypeKey));
    const int interruptionType = type ? type->getValue() : -1;
    switch (interruptionType) {
    case AudioSession::InterruptionTypeEnded: audioSessionResumed(); break;
    case AudioSession::InterruptionTypeBegan: audioSessionInterrupted(); break;
    default: engine::log("Audio Session Interruption Notification case default."); break;
    }
}

// Repeated begin notices stop at the flag. The OpenAL context is only detached, not destroyed; the
// sound engine still has it for audioSessionResumed to make current again.
void CDAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    // Cleared before the retries, so that a bad-context notice arriving meanwhile doesn't start a
    // second resume through badAlContextHandler.
    _interrupted = false;
    constexpr int kRetries = 10;
    constexpr double kRetryPause = 0.5;
    bool active = audioSessionSetActive(true);
    // One attempt is made at once and up to 10 more follow, each after a 0.5 second pause, so
    // about 5 seconds of pauses at most. The context is restored afterwards even if the session
    // stays inactive.
    for (int retry = 0; !active && retry < kRetries; ++retry) {
        AudioSession::getInstance()->sleep(kRetryPause);
        active = audioSessionSetActive(true);
    }
    if (!active) engine::log("Audio: the audio session could not be reactivated");
    if (!alcGetCurrentContext()) {
        alcMakeContextCurrent(static_cast<ALCcontext*>(_soundEngine->openALContext()));
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler(Ref*) {
    // A bad context during an interruption is taken as a sign to recover without waiting for the
    // end notice. Outside an interruption, or with a context still current, nothing is done.
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

} // namespace engine
