/*
 * Drives the shared audio manager through its own calls and through posted session, context and
 * application notices, then checks the results at the far end: the music player's volume and
 * position, the session's category and the current OpenAL context. The manager is a singleton
 * created by the first fetch, so the mode, and a hook that bears on the choice of category, must
 * be in place before that. Audio state is reset after each test. Tests about position, completion
 * and fading use a second fixture that renders frames and steps the scheduler by hand, so music
 * moves by known amounts.
 */
#include "engine/audio/linux/AudioSession.h"
#include "engine/audio/linux/AudioStreamPlayer.h"
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDPropertyModifier.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Counts the completions of background music.
class CompletionListener : public Ref {
public:
    void done() { ++count; }
    // A count, not a flag, so that a completion sent twice can be told from one sent once.
    int count = 0;
};

// There is no SetUp here: a test starts from the state the previous TearDown left, which is why
// one of them can expect an uninitialised manager before its first call.
class CDAudioManagerTest : public ::testing::Test {
protected:
    void TearDown() override { audiotest::resetAudio(); }

    // The mode is configured before the fetch because the fetch may be what creates the manager. A
    // test that needs several modes has to reset the audio between calls, as the category table
    // does.
    CDAudioManager* manager(int mode = CDAudioManager::CDAudioModeMusicIfNoOtherAudio) {
        CDAudioManager::configure(mode);
        return CDAudioManager::sharedManager();
    }

    // Reads the volume the player really uses, which differs from the source's stored volume while
    // muted. The player is dereferenced unchecked, so call this only once a playable file has been
    // loaded.
    float playerVolume(CDAudioManager* audio) { return audio->backgroundMusic()->audioSourcePlayer()->volume(); }

    // Declared before the clips, which are built from it: members are constructed in declaration
    // order and destroyed in reverse.
    testsupport::ScratchTree tree;
    audiotest::Clips clips{tree};
};

// Music advancing on the loopback device: each frame renders its share of
// samples, then the scheduler ticks (and refills the music's queue).
class CDAudioManagerPlaybackTest : public CDAudioManagerTest {
protected:
    // Device and scheduler advance by the same count / 60 seconds, so frames(18) is 0.3 s of music
    // and frames(60) is one second.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            loopback.render(1.0 / 60.0);
            engineThread.step(1.0f / 60.0f);
        }
    }

    // As members of the derived fixture, these two are still alive when the inherited TearDown
    // resets the audio, and are destroyed before the clips and the tree.
    audiotest::Loopback loopback;
    audiotest::EngineThread engineThread;
};

} // namespace

// Other audio changes the outcome in modes 2 and 7 only. Mode 1 keeps its category and its music
// even with other audio playing, and 7, which has no row of its own kind, behaves just as mode 2
// does.
TEST_F(CDAudioManagerTest, ModeChoosesCategoryAndMusic) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {0, false, AudioSession::CategoryAmbient, false},      {1, false, AudioSession::CategorySoloAmbient, true},
        {2, false, AudioSession::CategorySoloAmbient, true},   {2, true, AudioSession::CategoryAmbient, false},
        {3, false, AudioSession::CategoryPlayback, true},      {4, false, AudioSession::CategoryPlayAndRecord, true},
        {7, false, AudioSession::CategorySoloAmbient, true},   {7, true, AudioSession::CategoryAmbient, false},
        {1, true, AudioSession::CategorySoloAmbient, true},
    };
    for (const Case& c : cases) {
        // Without this the second row would get the manager made for the first, with that row's
        // mode and category.
        audiotest::resetAudio();
        AudioSession::Hooks hooks;
        // Copied into a local so that the hook captures the value itself and does not depend on
        // the table row.
        const bool otherAudio = c.otherAudio;
        hooks.otherAudioPlaying = [otherAudio] { return otherAudio; };
        // Installed before the manager is made, since modes 2 and 7 pick their category from this
        // answer.
        AudioSession::getInstance()->setHooks(hooks);
        CDAudioManager* audio = manager(c.mode);
        EXPECT_EQ(audio->audioSessionCategory(), c.category) << c.mode << " " << c.otherAudio;
        EXPECT_EQ(AudioSession::getInstance()->category(), c.category) << c.mode << " " << c.otherAudio;
        EXPECT_EQ(audio->willPlayBackgroundMusic(), c.music) << c.mode << " " << c.otherAudio;
        EXPECT_EQ(audio->isOtherAudioPlaying(), c.otherAudio);
        EXPECT_FALSE(audio->isDeviceMuted());
    }
}

TEST_F(CDAudioManagerTest, SharedManagerIsMadeOnceAndAnnounced) {
    audiotest::NoticeCounter initialised(kCDN_AudioManagerInitialised);
    // Has to come before the first fetch, which moves the state on.
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::CDManagerStateUninitialised);
    CDAudioManager* audio = CDAudioManager::sharedManager();
    EXPECT_EQ(CDAudioManager::sharedManager(), audio);
    EXPECT_EQ(initialised.count(), 1);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::CDManagerStateInitialised);
    // No mode was configured, so this is the default.
    EXPECT_EQ(audio->mode(), CDAudioManager::CDAudioModeMusicIfNoOtherAudio);
    EXPECT_TRUE(audio->soundEngine()->functioning());
    // Channel 0 is the background music and channel 1 an ordinary source. There are just these
    // two, and an index on either side of the range gives null instead of failing.
    EXPECT_EQ(audio->audioSourceForChannel(0), audio->backgroundMusic());
    EXPECT_TRUE(audio->backgroundMusic()->backgroundMusic());
    ASSERT_NE(audio->audioSourceForChannel(1), nullptr);
    EXPECT_FALSE(audio->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(audio->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(audio->audioSourceForChannel(-1), nullptr);
    // Loading returns the channel's existing source, not a new one, so pointers to a channel stay
    // good across loads.
    EXPECT_EQ(audio->audioSourceLoad(clips.path("stereo.mp3"), 1), audio->audioSourceForChannel(1));
    EXPECT_EQ(audio->audioSourceForChannel(1)->state(), 1);
}

// Made on a worker; the notice, and the manager's own observers, arrive on
// the engine thread.
TEST_F(CDAudioManagerTest, AsynchronousInitialisationAnnouncesOnTheEngineThread) {
    audiotest::EngineThread engineThread;
    audiotest::NoticeCounter initialised(kCDN_AudioManagerInitialised);
    CDAudioManager::initAsynchronously(CDAudioManager::CDAudioModeEffectsAndMusic);
    // The state has already left uninitialised when the call returns, though the worker may or may
    // not have finished; hence the inequality. This is what lets the next request be recognised as
    // a repeat.
    EXPECT_NE(CDAudioManager::sharedManagerState(), CDAudioManager::CDManagerStateUninitialised);
    CDAudioManager::initAsynchronously(CDAudioManager::CDAudioModeEffectsOnly);
    // Even if the worker is done, the notice waits for the engine thread to be stepped, so nothing
    // can have arrived yet.
    EXPECT_EQ(initialised.count(), 0);
    ASSERT_TRUE(engineThread.stepUntil([&] { return initialised.count() == 1; }));
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::CDManagerStateInitialised);
    CDAudioManager* audio = CDAudioManager::sharedManager();
    // The first request wins: the later one for effects only neither changed the mode nor caused a
    // second notice.
    EXPECT_EQ(audio->mode(), CDAudioManager::CDAudioModeEffectsAndMusic);
    EXPECT_EQ(initialised.count(), 1);
    // Posting a real interruption shows that the manager's observers were registered, which the
    // notice alone would not prove.
    AudioSession::postInterruption(AudioSession::InterruptionTypeBegan);
    EXPECT_TRUE(audio->interrupted());
    AudioSession::postInterruption(AudioSession::InterruptionTypeEnded);
    EXPECT_FALSE(audio->interrupted());
}

// With other audio playing in mode 2 the music is loaded but not started,
// and resuming does nothing.
TEST_F(CDAudioManagerTest, OtherAudioKeepsMusicFromStarting) {
    AudioSession::Hooks hooks;
    hooks.otherAudioPlaying = [] { return true; };
    AudioSession::getInstance()->setHooks(hooks);
    CDAudioManager* audio = manager();
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    EXPECT_EQ(audio->backgroundMusic()->state(), 1);
    // A player exists, so the silence checked next comes from the mode and not from a failed load.
    ASSERT_NE(audio->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    // A pause followed by a resume would normally start music again; here the resume must respect
    // the other audio.
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Looping is stored as -1, and it is recorded although nothing was started.
    EXPECT_EQ(audio->backgroundMusic()->numberOfLoops(), -1);
}

// Muting silences the player but keeps the stored volume; a volume set
// while muted is applied on unmuting, and a file loaded while muted stays
// silent.
TEST_F(CDAudioManagerTest, MuteKeepsTheStoredVolume) {
    CDAudioManager* audio = manager();
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    // The values differ at each step so that their source is clear: 0.6 before muting, 0.3 stored
    // while muted, 0 at the player in between.
    audio->backgroundMusic()->setVolume(0.6f);
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.6f);
    audio->setMute(true);
    EXPECT_TRUE(audio->soundEngine()->mute());
    EXPECT_TRUE(audio->audioSourceForChannel(1)->mute());
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.0f);
    audio->backgroundMusic()->setVolume(0.3f);
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.0f);
    EXPECT_FLOAT_EQ(audio->backgroundMusic()->volume(), 0.3f);
    // Loading brings in a different file, which must not start out at the stored 0.3.
    audio->preloadBackgroundMusic(clips.path("stereo.aac"));
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.0f);
    // Muted, the manager starts no music.
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    // Each play in this stretch names a file other than the one loaded. Naming the loaded file
    // would take the restart path, which starts music even where the manager otherwise would not.
    audio->stopBackgroundMusic();
    audio->playBackgroundMusic(clips.path("stereo.aac"), true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->setMute(false);
    // The 0.3 was set before three further loads, so the volume belongs to the source and is
    // handed to whichever player it holds.
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.3f);
    EXPECT_FALSE(audio->soundEngine()->mute());
}

// A music file that cannot be opened leaves the channel without a player:
// play, pause, stop, resume and volume changes reach nothing, until a good
// file is loaded.
TEST_F(CDAudioManagerTest, UnplayableMusicLeavesNothingToDrive) {
    CDAudioManager* audio = manager();
    for (const std::string& path : {clips.path("noise.mp3"), tree.path("missing.mp3"), clips.path("empty.wav")}) {
        // Points into the path held by the loop's list, which lives until the loop ends.
        const char* name = path.c_str();
        audio->playBackgroundMusic(path, false);
        CDLongAudioSource* music = audio->backgroundMusic();
        // State 1 says that a load was tried, not that it worked: a good file gives the same
        // value. Only the null player tells the two apart.
        EXPECT_EQ(music->state(), 1) << name;
        EXPECT_EQ(music->audioSourcePlayer(), nullptr) << name;
        // With no player to receive it the volume is still stored, and the good file loaded after
        // the loop starts at this 0.4.
        music->setVolume(0.4f);
        music->pause();
        music->resume();
        music->rewind();
        music->play();
        music->stop();
        music->setNumberOfLoops(3);
        music->setMute(true);
        // Leaves the source unmuted, otherwise the good file would be loaded silent and the last
        // volume check would see 0.
        music->setMute(false);
        EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << name;
        // The same name again changes nothing either.
        audio->playBackgroundMusic(path, true);
        EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << name;
    }
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.4f);
}

// Disabling pauses the music and takes it back to its start without
// playing; enabled again, it plays.
TEST_F(CDAudioManagerTest, DisablingSilencesMusicAndEffects) {
    CDAudioManager* audio = manager();
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    audio->setEnabled(false);
    EXPECT_FALSE(audio->soundEngine()->enabled());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Goes straight to the source, past the manager, to show that the source itself refuses while
    // disabled.
    audio->backgroundMusic()->play();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->setEnabled(true);
    // Play is called explicitly, so this test makes no claim about whether enabling alone would
    // start the music.
    audio->backgroundMusic()->play();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerPlaybackTest, SameFileRestartsFromTheBeginning) {
    CDAudioManager* audio = manager();
    const std::string music = clips.path("stereo.mp3");
    audio->playBackgroundMusic(music, true);
    frames(18);
    // Kept to compare after the restart: the same pointer means that the player was rewound and
    // not replaced.
    AudioStreamPlayer* player = audio->backgroundMusic()->audioSourcePlayer();
    // 18 frames at 1/60 s are 0.3 s. The tolerance is a little over one frame; after the restart
    // nothing has been rendered, so that check can be much tighter.
    EXPECT_NEAR(player->currentTime(), 0.3, 0.02);
    audio->playBackgroundMusic(music, true);
    EXPECT_EQ(audio->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_NEAR(player->currentTime(), 0.0, 0.001);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

// The restart happens even where music would not otherwise start.
TEST_F(CDAudioManagerPlaybackTest, SameFileRestartsEvenWithoutMusicMode) {
    CDAudioManager* audio = manager(CDAudioManager::CDAudioModeEffectsOnly);
    const std::string music = clips.path("stereo.mp3");
    audio->playBackgroundMusic(music, true);
    // The first request only loads the file, because this mode plays no music. The second finds
    // the same file loaded, takes the restart path and plays it.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic(music, true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

// Resuming continues from where a pause left off; after a stop it does
// nothing.
TEST_F(CDAudioManagerPlaybackTest, ResumeFollowsPauseButNotStop) {
    CDAudioManager* audio = manager();
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    frames(12);
    audio->pauseBackgroundMusic();
    AudioStreamPlayer* player = audio->backgroundMusic()->audioSourcePlayer();
    const double pausedAt = player->currentTime();
    EXPECT_NEAR(pausedAt, 0.2, 0.02);
    frames(12);
    // Twelve more frames go by while paused, and the position must not move at all, so it is
    // compared without a frame's tolerance.
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt);
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_NEAR(player->currentTime(), pausedAt, 0.001);
    frames(6);
    // Six frames add 0.1 s to the paused position; a restart from zero would give about 0.1
    // instead of 0.3.
    EXPECT_NEAR(player->currentTime(), pausedAt + 0.1, 0.02);

    audio->stopBackgroundMusic();
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The manager's resume was tried above; this tries the source's own, which must not revive
    // stopped music either.
    audio->backgroundMusic()->resume();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

// Music that does not loop announces its end once; looping music never.
TEST_F(CDAudioManagerPlaybackTest, CompletionIsSentOnceWithoutLooping) {
    CDAudioManager* audio = manager();
    CompletionListener listener;
    audio->setBackgroundMusicCompletionListener(&listener, static_cast<SEL_CDCompletion>(&CompletionListener::done));
    audio->playBackgroundMusic(clips.path("short.mp3"), false);
    EXPECT_EQ(audio->backgroundMusic()->numberOfLoops(), 0);
    // 12 frames are 0.2 s, short of the clip's 0.3 s, so it must still be playing. The next 60
    // take it well past its end.
    frames(12);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(listener.count, 0);
    frames(60);
    EXPECT_EQ(listener.count, 1);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Another second of frames would expose a completion sent again on later ticks.
    frames(60);
    EXPECT_EQ(listener.count, 1);

    audio->playBackgroundMusic(clips.path("short.mp3"), true);
    EXPECT_EQ(audio->backgroundMusic()->numberOfLoops(), -1);
    // 180 frames are 3 s, about ten passes of the clip, and none of them may add to the count.
    frames(180);
    EXPECT_EQ(listener.count, 1);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The listener lives on the stack and the manager outlasts the test body, so it is
    // unregistered before it goes away.
    audio->setBackgroundMusicCompletionListener(nullptr, nullptr);
}

// Music asked for once plays once, even right after looping music: neither
// the same file started again nor a new one plays further passes.
TEST_F(CDAudioManagerPlaybackTest, MusicAskedForOnceAfterLoopingMusicPlaysOnce) {
    const std::string looped = clips.path("short.mp3");
    // The same bytes under another name: the manager sees a new file, so the loop below covers
    // both the restart of a loaded file and a fresh load.
    const std::string other =
        tree.writeFile("clips/other-short.mp3", testsupport::ScratchTree::readFile(looped));
    CDAudioManager* audio = manager();
    for (const std::string& once : {looped, other}) {
        SCOPED_TRACE(once);
        CompletionListener listener;
        audio->setBackgroundMusicCompletionListener(&listener,
                                                    static_cast<SEL_CDCompletion>(&CompletionListener::done));
        audio->playBackgroundMusic(looped, true);
        // 10 frames are about 0.17 s, so the switch happens in the middle of a looping pass, with
        // more of the looped music still to come.
        frames(10);
        audio->playBackgroundMusic(once, false);
        EXPECT_EQ(audio->backgroundMusic()->numberOfLoops(), 0);
        // The clip lasts 0.3 s: one pass, with room for the queue's lag.
        frames(30);
        EXPECT_EQ(listener.count, 1);
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        // A leftover loop would finish about three more passes in this second and keep the music
        // playing.
        frames(60);
        EXPECT_EQ(listener.count, 1);
        audio->setBackgroundMusicCompletionListener(nullptr, nullptr);
    }
}

// A fader driven from scheduler ticks ends exactly at its end value and
// pauses (not stops) the music.
TEST_F(CDAudioManagerPlaybackTest, FaderFromSchedulerTicksEndsPaused) {
    CDAudioManager* audio = manager();
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    CDLongAudioSource* music = audio->backgroundMusic();
    auto* fader = new CDLongAudioSourceFader(music, CDFloatInterpolator::CDInterpolationLinear, 1.0f, 0.0f);
    // For a long audio source the stop asked for here turns out as a pause, so the music can still
    // be resumed.
    fader->setStopTargetWhenComplete(true);
    float elapsed = 0.0f;
    std::vector<float> volumes;
    engineThread.scheduler()->schedulePerFrame(
        [&](float dt) {
            elapsed += dt;
            // The fade lasts 0.25 s. The first tick gives t = (1/60) / 0.25, about 0.067, and a
            // volume of about 0.933. The 20 frames last 0.33 s, so the later ticks pass t above 1
            // and must stay at the end value.
            fader->modify(elapsed / 0.25f);
            volumes.push_back(music->volume());
        },
        fader, 1, false);
    frames(20);
    // The callback uses the fader and references to locals, so it is taken off the scheduler
    // before the fader is released.
    engineThread.scheduler()->unscheduleUpdate(fader);
    // The fade needs 15 ticks, or 16 if rounding leaves the sum just short, so this many samples
    // include its end.
    ASSERT_GE(volumes.size(), 16u);
    EXPECT_NEAR(volumes[0], 1.0f - (1.0f / 60.0f) / 0.25f, 1e-5f);
    // Ascending when read backwards means that the volume never rises. Equal neighbours pass, as
    // the ticks after the end repeat 0.
    EXPECT_TRUE(std::is_sorted(volumes.rbegin(), volumes.rend()));
    // Compared exactly, because the end value must be set as given and not approached by
    // interpolation.
    EXPECT_EQ(music->volume(), 0.0f);
    EXPECT_FLOAT_EQ(playerVolume(audio), 0.0f);
    EXPECT_TRUE(music->paused());
    EXPECT_FALSE(music->stopped());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    fader->release();
}

// An interruption deactivates the session and clears the context; its end
// reactivates and restores both. A second beginning changes nothing.
TEST_F(CDAudioManagerTest, InterruptionsClearAndRestoreTheContext) {
    CDAudioManager* audio = manager();
    // Activated first, so that there is an active session for the interruption to take away and
    // give back.
    ASSERT_TRUE(audio->audioSessionSetActive(true));
    int deactivations = 0;
    AudioSession::Hooks hooks;
    // Installed after the activation above, and answers true so that reactivating succeeds on the
    // first try.
    hooks.setActive = [&deactivations](bool active) {
        if (!active) ++deactivations;
        return true;
    };
    AudioSession::getInstance()->setHooks(hooks);

    AudioSession::postInterruption(AudioSession::InterruptionTypeBegan);
    EXPECT_TRUE(audio->interrupted());
    EXPECT_FALSE(audio->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    AudioSession::postInterruption(AudioSession::InterruptionTypeBegan);
    EXPECT_EQ(deactivations, 1);

    AudioSession::postInterruption(AudioSession::InterruptionTypeEnded);
    EXPECT_FALSE(audio->interrupted());
    EXPECT_TRUE(audio->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), audio->soundEngine()->openALContext());

    // Notices without a type, or with another one, change nothing.
    testing::internal::CaptureStdout();
    __NotificationCenter::getInstance()->postNotification(AudioSession::InterruptionNotification, nullptr);
    __Dictionary* odd = __Dictionary::create();
    odd->setObject(__Integer::create(5), AudioSession::InterruptionTypeKey);
    __NotificationCenter::getInstance()->postNotification(AudioSession::InterruptionNotification, odd);
    // Matching the whole output shows that the notice without a type printed nothing and the one
    // with type 5 printed a single line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio Session Interruption Notification case default.\n");
    EXPECT_FALSE(audio->interrupted());
}

// Eleven failed reactivations, half a second apart, and the context comes
// back all the same.
TEST_F(CDAudioManagerTest, FailedReactivationStillRestoresTheContext) {
    CDAudioManager* audio = manager();
    int activations = 0;
    std::vector<double> sleeps;
    AudioSession::Hooks hooks;
    // Deactivation succeeds so that the interruption goes through; each activation is counted and
    // refused.
    hooks.setActive = [&activations](bool active) {
        if (!active) return true;
        ++activations;
        return false;
    };
    // Records the delay instead of waiting, which would otherwise cost the test 10 * 0.5 = 5
    // seconds.
    hooks.sleep = [&sleeps](double seconds) { sleeps.push_back(seconds); };
    AudioSession::getInstance()->setHooks(hooks);
    audio->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    audio->audioSessionResumed();
    EXPECT_EQ(activations, 11);
    // Ten waits for eleven attempts: the pauses lie between attempts, with none after the last.
    EXPECT_EQ(sleeps, std::vector<double>(10, 0.5));
    EXPECT_FALSE(audio->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), audio->soundEngine()->openALContext());
}

// An effect played while the session is interrupted fails for want of a
// context; the engine's notice has the manager bring it back.
TEST_F(CDAudioManagerTest, BadContextNoticeResumesAnInterruptedSession) {
    CDAudioManager* audio = manager();
    CDSoundEngine* effects = audio->soundEngine();
    const std::vector<int16_t> silence(4410, 0);
    // 4410 mono samples of two bytes make the 8820 bytes passed here, 0.2 s at 22050 Hz.
    ASSERT_TRUE(effects->loadBufferFromData(0, silence.data(), CDFormatMono16, 8820, 22050));

    // Not interrupted: the notice is ignored.
    alcMakeContextCurrent(nullptr);
    // The context was cleared by hand, so the manager does not count as interrupted and must leave
    // it alone.
    __NotificationCenter::getInstance()->postNotification(kCDN_BadAlContext, nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    alcMakeContextCurrent(static_cast<ALCcontext*>(effects->openALContext()));

    audio->audioSessionInterrupted();
    // The notice is handled inside this call, so the context is back when it returns, yet the
    // sound itself is lost: the engine does not retry. Playing it again succeeds.
    EXPECT_EQ(effects->playSound(0, 0, 1, 0, 1, false), CDSoundIdNoSource);
    EXPECT_FALSE(audio->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), effects->openALContext());
    EXPECT_NE(effects->playSound(0, 0, 1, 0, 1, false), CDSoundIdNoSource);
}

// Application activity is followed only once asked for: pausing behaviour
// pauses playing channels and brings them back; stopping behaviour stops
// them; termination stops the music.
TEST_F(CDAudioManagerTest, ResignBehavioursPauseOrStopTheChannels) {
    CDAudioManager* audio = manager();
    auto post = [](const char* name) { __NotificationCenter::getInstance()->postNotification(name, nullptr); };
    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    audio->setResignBehavior(CDAudioManager::CDResignBehaviourPause, false);
    post(AudioSession::ApplicationWillResignActiveNotification);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "not observing yet";

    audio->setResignBehavior(CDAudioManager::CDResignBehaviourPause, true);
    // A category the manager would not choose, so the ambient one found after the notice must have
    // been set by its handler.
    AudioSession::getInstance()->setCategory("Other");
    post(AudioSession::ApplicationWillResignActiveNotification);
    EXPECT_EQ(AudioSession::getInstance()->category(), AudioSession::CategoryAmbient);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->backgroundMusic()->systemPaused());
    EXPECT_TRUE(audio->backgroundMusic()->paused());
    // This channel was not playing, so it is not marked as paused by the system and is not due to
    // be brought back.
    EXPECT_FALSE(audio->audioSourceForChannel(1)->systemPaused());
    post(AudioSession::ApplicationDidBecomeActiveNotification);
    EXPECT_EQ(AudioSession::getInstance()->category(), AudioSession::CategorySoloAmbient);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->backgroundMusic()->systemPaused());

    audio->setResignBehavior(CDAudioManager::CDResignBehaviourStop, true);
    post(AudioSession::ApplicationWillResignActiveNotification);
    EXPECT_TRUE(audio->backgroundMusic()->stopped());
    post(AudioSession::ApplicationDidBecomeActiveNotification);
    // Becoming active brings back what the system paused. Music stopped on resigning stays stopped
    // until played again.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    audio->playBackgroundMusic(clips.path("stereo.mp3"), true);
    post(AudioSession::ApplicationWillTerminateNotification);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->backgroundMusic()->stopped());
}
