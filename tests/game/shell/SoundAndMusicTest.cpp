/*
 * Drives ZorvantaUtil against the real audio engine and checks effects, stored on/off switches and
 * the fades of the background music. Time moves only when a test calls step(), so a fade can be
 * checked volume by volume. Two views of the music are compared: getCurrentMusic() names the file
 * asked for, while playingFile() names the one the engine holds, and they differ during the first
 * half of a cross-fade. After a fade is requested, one tick has to arm its timer before the steps
 * count.
 */
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "game/shell/ZorvantaUtil.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every effect request as the utility passes it on, then played for real.
class SoundRecordingUtil : public ZorvantaUtil {
public:
    // Builds an instance apart from the one getInstance() returns. The caller owns it and has to
    // release it.
    static SoundRecordingUtil* make() {
        auto* util = new SoundRecordingUtil();
        util->init();
        return util;
    }
    unsigned int playEffectWithSettings(const char* file, float gain, float pitch, float pan) override {
        // Recorded before the call is passed on, so a request shows up even when the play is
        // refused and returns 0.
        requests.push_back({file, gain, pitch, pan});
        return ZorvantaUtil::playEffectWithSettings(file, gain, pitch, pan);
    }
    struct Request {
        std::string file;
        float gain, pitch, pan;
    };
    std::vector<Request> requests;
};

class SoundAndMusicTest : public apptest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : {"a.wav", "b.wav", "c.wav", "Assets/audio/sounds/bleep.aac"}) {
            // The one name starting with a capital A is the click sound and gets the small value
            // 0.1; the music files get 2.0.
            writeResource(name, apptest::wavBytes(name[0] == 'A' ? 0.1 : 2.0));
        }
        // The click sound is a WAV under the game's name: the decoder goes by content.
    }
    void TearDown() override {
        // The shell goes first because it uses the audio singletons ended after it. The pool is
        // cleared last, so autoreleased objects such as those from text() don't reach the next
        // test.
        ShellTest::TearDown();
        engine::SimpleAudioEngine::end();
        engine::CDAudioManager::end();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static sound::SimpleAudioEngine* audio() { return sound::SimpleAudioEngine::getInstance(); }
    static ZorvantaUtil* util() { return ZorvantaUtil::getInstance(); }
    static engine::__String* text(const char* s) { return engine::__String::create(s); }

    // The file the audio engine's music source holds.
    std::string playingFile() const {
        engine::CDLongAudioSource* music = engine::CDAudioManager::sharedManager()->backgroundMusic();
        const std::string path = music ? music->audioSourceFilePath() : "";
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // The tick after a fade is asked for only arms its timer, as the next frame would.
    void arm() { step(0.0f); }

    static void setSwitch(const char* kind, bool on) {
        engine::UserDefault::getInstance()->setBoolForKey((std::string("audio_") + kind + "_status").c_str(), on);
    }
    static bool storedSwitch(const char* kind) {
        // The default is true, so a switch that was never stored reads as on, and a false result
        // proves that a toggle wrote it.
        return engine::UserDefault::getInstance()->getBoolForKey((std::string("audio_") + kind + "_status").c_str(),
                                                                 true);
    }
};

TEST_F(SoundAndMusicTest, EffectsPlayAtGainTwoOnlyWhileSoundIsOn) {
    SoundRecordingUtil* recording = SoundRecordingUtil::make();
    // Both calls end in the virtual playEffectWithSettings, which is how the recorder sees the
    // gain the utility picks.
    EXPECT_NE(recording->playEffect("a.wav"), 0u);
    recording->playClickSound();
    ASSERT_EQ(recording->requests.size(), 2u);
    for (const SoundRecordingUtil::Request& r : recording->requests) {
        EXPECT_FLOAT_EQ(r.gain, 2.0f);
        EXPECT_FLOAT_EQ(r.pitch, 1.0f);
        EXPECT_FLOAT_EQ(r.pan, 0.0f);
    }
    EXPECT_EQ(recording->requests[1].file, "Assets/audio/sounds/bleep.aac");

    recording->toggleSound();
    EXPECT_FALSE(recording->isSoundOn());
    EXPECT_FALSE(recording->isEffectsOn());
    EXPECT_EQ(recording->playEffect("a.wav"), 0u);
    // Calling the lower-level method directly is refused too, so the switch can't be bypassed by
    // skipping playEffect.
    EXPECT_EQ(recording->playEffectWithSettings("a.wav", 1, 1, 0), 0u);
    // 0 is what a refused play returns, so a caller may hand it straight to stopEffect.
    recording->stopEffect(0);
    recording->release();
}

TEST_F(SoundAndMusicTest, TogglesAreStoredAndReadBack) {
    EXPECT_TRUE(util()->isSoundOn());
    EXPECT_TRUE(util()->isMusicOn());
    util()->toggleSound();
    util()->toggleMusic(text("a.wav"));
    EXPECT_FALSE(storedSwitch("sound"));
    EXPECT_FALSE(storedSwitch("music"));
    // Forces a new utility to be built, so the next reads come from the stored switches and not
    // from members set by the toggles.
    apptest::dropShellSingletons();
    EXPECT_FALSE(util()->isSoundOn());
    EXPECT_FALSE(util()->isMusicOn());

    // Music off ignores every start; switching it on starts the toggle's file.
    util()->playBackgroundMusic(text("b.wav"));
    EXPECT_FALSE(audio() && audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(ZorvantaUtil::getCurrentMusic(), nullptr);
    util()->toggleMusic(text("a.wav"));
    EXPECT_TRUE(storedSwitch("music"));
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(playingFile(), "a.wav");
    // Full music volume is 0.5 at the engine, because the utility halves its own 0 to 1 scale.
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);
    util()->toggleMusic(text("a.wav"));
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(ZorvantaUtil::getCurrentMusic(), nullptr);
}

TEST_F(SoundAndMusicTest, TheSameFileIsNeverRestarted) {
    util()->playBackgroundMusic(text("a.wav"));
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    engine::CDLongAudioSource* source = engine::CDAudioManager::sharedManager()->backgroundMusic();
    // An odd volume serves as a tell: a restart would set it back to 0.5, and the first step of a
    // cross-fade from 0.3 would set 0.15.
    audio()->setBackgroundMusicVolume(0.3f);
    util()->playBackgroundMusic(text("a.wav"));
    util()->playBackgroundMusicImmediate(text("a.wav"), false);
    for (int i = 0; i < 10; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.3f);
    EXPECT_EQ(engine::CDAudioManager::sharedManager()->backgroundMusic(), source);
    EXPECT_STREQ(ZorvantaUtil::getCurrentMusic()->getCString(), "a.wav");
    // Null stops the music.
    util()->playBackgroundMusicImmediate(nullptr, true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(ZorvantaUtil::getCurrentMusic(), nullptr);
}

// The volumes a cross-fade from a start volume x sets, one per step: down
// (x - x/100 * i) halved, the switch, then up i/100 halved.
std::vector<float> crossFadeVolumes(float x) {
    std::vector<float> volumes;
    for (int i = 0; i < 100; ++i) volumes.push_back((x - x / 100 * i) * 0.5f);
    for (int i = 0; i < 100; ++i) volumes.push_back(1.0f * i / 100 * 0.5f);
    return volumes;
}

TEST_F(SoundAndMusicTest, ACrossFadeStepsDownSwitchesAndStepsUp) {
    util()->playBackgroundMusic(text("a.wav"));
    ASSERT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);
    util()->playBackgroundMusic(text("b.wav"));
    arm();
    // The requested name changes at once, although the engine keeps the old file until the way
    // down is over.
    EXPECT_STREQ(ZorvantaUtil::getCurrentMusic()->getCString(), "b.wav");
    EXPECT_EQ(playingFile(), "a.wav");

    const std::vector<float> expected = crossFadeVolumes(0.5f);
    for (size_t i = 0; i < expected.size(); ++i) {
        step(ZorvantaUtil::kFadeStepSeconds);
        ASSERT_NEAR(audio()->getBackgroundMusicVolume(), expected[i], 1e-5f) << "step " << i;
        // The file changes within step 99, the last one down, at volume 0.0025. Step 100 then sets
        // 0 with the new file already loaded.
        ASSERT_EQ(playingFile(), i < 99 ? "a.wav" : "b.wav") << "step " << i;
    }
    // Done: no further steps.
    for (int i = 0; i < 20; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    EXPECT_NEAR(audio()->getBackgroundMusicVolume(), 0.495f, 1e-5f);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SoundAndMusicTest, ANewRequestOrASceneChangeMidFadeStillEndsOnTheNewFile) {
    util()->playBackgroundMusic(text("a.wav"));
    util()->playBackgroundMusic(text("b.wav"));
    arm();
    for (int i = 0; i < 50; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    // A scene replaced mid-fade does not matter: the fade is not the scene's.
    auto* first = engine::Scene::create();
    director->runWithScene(first);
    // Puts the pending scene in place right away, so the replacement really happens while the fade
    // is under way.
    director->setNextScene();
    director->replaceScene(engine::Scene::create());
    director->setNextScene();
    // A new request takes over from the volume reached.
    const float reached = audio()->getBackgroundMusicVolume();
    util()->playBackgroundMusic(text("c.wav"));
    arm();
    const std::vector<float> expected = crossFadeVolumes(reached);
    for (size_t i = 0; i < expected.size(); ++i) {
        step(ZorvantaUtil::kFadeStepSeconds);
        ASSERT_NEAR(audio()->getBackgroundMusicVolume(), expected[i], 1e-5f) << "step " << i;
    }
    EXPECT_EQ(playingFile(), "c.wav");
    EXPECT_STREQ(ZorvantaUtil::getCurrentMusic()->getCString(), "c.wav");

    // Stopping mid-fade ends the fade: nothing starts afterwards.
    util()->playBackgroundMusic(text("a.wav"));
    for (int i = 0; i < 10; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    util()->stopBackgroundMusic();
    // A full cross-fade takes 200 steps, so 300 would carry a surviving fade past its switch and
    // start a.wav.
    for (int i = 0; i < 300; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(ZorvantaUtil::getCurrentMusic(), nullptr);
}

TEST_F(SoundAndMusicTest, VoiceFadesEndNearHalfAPercentAndBackAtFull) {
    util()->playBackgroundMusic(text("a.wav"));
    util()->fadeOutBackgroundMusic();
    arm();
    float last = 1.0f;
    for (int i = 1; i <= 20; ++i) {
        step(ZorvantaUtil::kFadeStepSeconds);
        const float volume = audio()->getBackgroundMusicVolume();
        // Dividing by -1.01 instead of -1 keeps the end just above silence: step 1 gives about
        // 0.4752 and step 20 gives 0.0099 halved, about 0.00495.
        ASSERT_NEAR(volume, (1.0f + 1.0f * i / 20 / -1.01f) * 0.5f, 1e-5f) << i;
        ASSERT_LT(volume, last);
        last = volume;
    }
    EXPECT_NEAR(last, 0.01f / 1.01f * 0.5f, 1e-5f);
    EXPECT_GT(last, 0.0f);
    util()->fadeInBackgroundMusic();
    arm();
    for (int i = 1; i <= 20; ++i) {
        step(ZorvantaUtil::kFadeStepSeconds);
        // The way back counts up from zero and not from the volume reached: step 1 sets 0.025 and
        // step 20 sets 0.5.
        ASSERT_NEAR(audio()->getBackgroundMusicVolume(), 1.0f * i / 20 * 0.5f, 1e-5f) << i;
    }
    // Extra steps show that the fade has ended, since one still running would push the volume past
    // 0.5.
    for (int i = 0; i < 5; ++i) step(ZorvantaUtil::kFadeStepSeconds);
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);
}

} // namespace
