/*
 * Drives the game-facing sound service through its public calls and judges the result by its
 * getters and by the OpenAL state of the sources it plays on. Before each test the fixture resets
 * the audio, points the resource root at a scratch folder and writes four clips there, so plain
 * names such as mono8.wav resolve to files of that test. The ids that playEffect returns are
 * passed straight to sourceState, which is how pausing, resuming and stopping become visible.
 * Audio state is shared by the process, so it is reset at both ends of a test.
 */
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/AudioSession.h"
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using engine::AudioSession;
using engine::CDAudioManager;
// The game-facing sound service; spelled out because the engine has a
// platform class of the same name.
using GameAudio = sound::SimpleAudioEngine;

namespace {

using audiotest::sourceState;

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::resetAudio();
        engine::FileUtils::setResourceRootPath(tree.resources());
        for (const char* name : {"mono8.wav", "stereo.mp3", "stereo.aac", "noise.wav"})
            clips::writeFile(tree.resources() + name, clips.bytes(name));
        audio = GameAudio::getInstance();
        ASSERT_NE(audio, nullptr);
    }
    // The resource root is a static setting that outlives the fixture, so it is taken off the
    // scratch tree here; later tests would otherwise look in a folder that belongs to this one.
    void TearDown() override {
        audiotest::resetAudio();
        engine::FileUtils::setResourceRootPath("");
    }

    // Declared before clips, because members are initialised in this order and clips is built from
    // the tree.
    testsupport::ScratchTree tree;
    audiotest::Clips clips{tree};
    GameAudio* audio = nullptr;
};

} // namespace

// Until a file is played or loaded, nothing is created: stops, pauses,
// resumes and volume changes do nothing, and the getters answer false and 0.
// (In a process of its own: the flag is never cleared.)
TEST_F(SimpleAudioEngineTest, CallsBeforeAnySoundCreateNothing) {
    // The threadsafe style runs the test binary anew for the child, so effects played by earlier
    // tests of this process have not set the flag there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed expectation inside the child would not reach the parent, so the result travels as
    // the exit code: 0 if all three conditions hold, 1 otherwise, with a line on stderr naming the
    // stage that failed.
    EXPECT_EXIT(
        {
            GameAudio* fresh = GameAudio::getInstance();
            fresh->stopBackgroundMusic(true);
            fresh->pauseBackgroundMusic();
            fresh->resumeBackgroundMusic();
            fresh->rewindBackgroundMusic();
            fresh->setBackgroundMusicVolume(0.5f);
            fresh->setEffectsVolume(0.5f);
            fresh->pauseAllEffects();
            fresh->resumeAllEffects();
            fresh->stopAllEffects();
            fresh->pauseEffect(1);
            fresh->resumeEffect(1);
            fresh->stopEffect(1);
            fresh->unloadEffect("mono8.wav");
            bool untouched = CDAudioManager::sharedManagerState() == CDAudioManager::CDManagerStateUninitialised &&
                             AudioSession::getInstance()->category().empty() &&
                             fresh->getBackgroundMusicVolume() == 0.0f && fresh->getEffectsVolume() == 0.0f &&
                             !fresh->isBackgroundMusicPlaying() && !fresh->willPlayBackgroundMusic();
            if (!untouched) std::fprintf(stderr, "audio was set up before any sound was asked for\n");
            // The first effect, even a missing one, sets everything up.
            const bool muted = fresh->playEffect("missing.wav") == GameAudio::kSoundIdMuted;
            const bool started = CDAudioManager::sharedManagerState() == CDAudioManager::CDManagerStateInitialised &&
                                 fresh->getEffectsVolume() == 1.0f && fresh->getBackgroundMusicVolume() == 1.0f;
            if (!muted || !started) std::fprintf(stderr, "the first effect did not set audio up\n");
            std::exit(untouched && muted && started ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    // In a process where no sound was asked for yet, the setters do nothing and the getters answer
    // 0; this preload sets the audio up so that the cases below take effect.
    audio->preloadEffect("mono8.wav");
    struct Case {
        float set;
        float get;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {100.0f, 1.0f}};
    // Both volumes keep to the range 0 to 1: 1.5 and 100 read back as 1, -0.2 as 0, and 0.3
    // unchanged.
    for (const Case& c : cases) {
        audio->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.get) << c.set;
        audio->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.get) << c.set;
    }
}

TEST_F(SimpleAudioEngineTest, EffectsThatCannotLoadAreMuted) {
    // noise.wav is written by SetUp, so it stands for a file that exists but does not load, unlike
    // missing.wav.
    for (const char* name : {"missing.wav", "noise.wav", "", "../outside.wav"}) {
        // The muted result is expected once as a plain number and once by its constant, so a
        // changed value of the constant fails here as long as both overloads answer alike.
        EXPECT_EQ(audio->playEffect(name), 267312043u) << name;
        EXPECT_EQ(audio->playEffect(name, true, 1.5f, -1.0f, 0.5f), GameAudio::kSoundIdMuted) << name;
    }
}

// Playing one effect file again uses the buffer loaded the first time.
TEST_F(SimpleAudioEngineTest, EachEffectFileLoadsOnce) {
    const unsigned int first = audio->playEffect("mono8.wav");
    const unsigned int second = audio->playEffect("mono8.wav", false, 1.0f, 0.0f, 1.0f);
    // Two plays of one file overlap on different sources; the ids alone do not show whether the
    // buffer was shared.
    EXPECT_NE(first, second);
    audio->preloadEffect("mono8.wav");
    audio->playEffect("stereo.aac");
    auto* platform = engine::SimpleAudioEngine::sharedEngine();
    engine::CDSoundSource* handle = platform->soundSourceForFile(engine::FileUtils::getInstance()->fullPathForFilename("stereo.aac"));
    ASSERT_NE(handle, nullptr);
    // mono8.wav took sound id 0 and was requested three times, by two plays and a preload. The
    // second file getting id 1 shows that none of the repeats used up another id.
    EXPECT_EQ(handle->soundId(), 1);
    // The handle lies in the current pool and keeps its source reserved, so it is dropped before
    // TearDown resets the audio under it.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

// Ids from playEffect drive that effect; codes instead of ids are ignored.
TEST_F(SimpleAudioEngineTest, EffectIdsPauseResumeAndStop) {
    const unsigned int id = audio->playEffect("mono8.wav", true);
    const unsigned int other = audio->playEffect("stereo.mp3", true, 0.8f, 0.5f, 0.7f);
    ASSERT_NE(id, GameAudio::kSoundIdMuted);
    ASSERT_NE(other, GameAudio::kSoundIdMuted);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    audio->pauseEffect(id);
    EXPECT_EQ(sourceState(id), AL_PAUSED);
    EXPECT_EQ(sourceState(other), AL_PLAYING);
    audio->resumeEffect(id);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    audio->pauseAllEffects();
    EXPECT_EQ(sourceState(other), AL_PAUSED);
    audio->resumeAllEffects();
    EXPECT_EQ(sourceState(other), AL_PLAYING);
    audio->stopEffect(id);
    EXPECT_EQ(sourceState(id), AL_STOPPED);
    for (unsigned int code : {GameAudio::kSoundIdMuted, GameAudio::kSoundIdNoSource}) {
        audio->stopEffect(code);
        audio->pauseEffect(code);
        audio->resumeEffect(code);
    }
    audio->stopAllEffects();
    EXPECT_EQ(sourceState(other), AL_STOPPED);

    // An unloaded effect loads again on its next play.
    audio->unloadEffect("stereo.mp3");
    audio->unloadEffect("never-loaded.wav");
    EXPECT_NE(audio->playEffect("stereo.mp3"), GameAudio::kSoundIdMuted);
}

TEST_F(SimpleAudioEngineTest, BackgroundMusicPlaysPausesAndStops) {
    audio->preloadBackgroundMusic("stereo.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("stereo.mp3", true);
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->rewindBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The flag of stopBackgroundMusic changes nothing.
    for (bool releaseData : {true, false}) {
        audio->playBackgroundMusic("stereo.mp3", true);
        audio->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << releaseData;
        // Resuming continues paused music only; after a stop there is nothing to continue,
        // whichever flag the stop was given.
        audio->resumeBackgroundMusic();
        EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << releaseData;
    }
    // The loop above ended with the music stopped, so this checks that a missing file starts
    // nothing.
    audio->playBackgroundMusic("missing.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}
