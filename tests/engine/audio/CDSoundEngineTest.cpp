#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

using namespace engine;

namespace {

using audiotest::sourceState;

// A sound engine on the null output, released at the end.
class CDSoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override { audiotest::resetAudio(); }
    void TearDown() override {
        // Handles go first: the engine must outlive them.
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (engine) engine->release();
        audiotest::resetAudio();
    }

    CDSoundEngine* start() {
        engine = new CDSoundEngine;
        engine->init();
        return engine;
    }

    // Loads a buffer of silence: seconds of 16-bit stereo at 22.05 kHz.
    bool load(int soundId, double seconds = 1.0) {
        const std::vector<int16_t> samples(static_cast<size_t>(seconds * 22050) * 2, 0);
        return engine->loadBufferFromData(soundId, samples.data(), CDFormatStereo16,
                                          static_cast<int>(samples.size() * sizeof(int16_t)), 22050);
    }

    CDSoundEngine* engine = nullptr;
};

} // namespace

TEST_F(CDSoundEngineTest, OpensAtMostThirtyTwoSourcesInOneGroup) {
    start();
    EXPECT_TRUE(engine->functioning());
    EXPECT_NE(engine->openALContext(), nullptr);
    // The null output offers far more sources than the engine takes.
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
}

// Sources of a group are used in turn; once all are busy, the 33rd play
// cuts off the sound on the source used longest ago: source 0.
TEST_F(CDSoundEngineTest, OverlappingPlaysCutTheOldestSound) {
    start();
    ASSERT_TRUE(load(0));
    std::vector<unsigned int> ids;
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    const std::set<unsigned int> first32(ids.begin(), ids.begin() + 32);
    EXPECT_EQ(first32.size(), 32u);
    EXPECT_EQ(first32.count(CDSoundIdMuted) + first32.count(CDSoundIdNoSource), 0u);
    EXPECT_EQ(ids[32], ids[0]);
    for (unsigned int id : first32) EXPECT_EQ(sourceState(id), AL_PLAYING);
}

// In a non-interruptible group whose sources all play, a play is refused
// and nothing is cut off.
TEST_F(CDSoundEngineTest, FullNonInterruptibleGroupRefusesAPlay) {
    start();
    ASSERT_TRUE(load(0));
    const int groups[] = {4, 28};
    ASSERT_TRUE(engine->defineSourceGroups(groups, 2));
    engine->setSourceGroupNonInterruptible(0, true);
    std::set<unsigned int> playing;
    for (int i = 0; i < 4; ++i) playing.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    ASSERT_EQ(playing.size(), 4u);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), CDSoundIdNoSource);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), 0x0FEEDFACu);
    for (unsigned int id : playing) EXPECT_EQ(sourceState(id), AL_PLAYING);
    // The other group still plays, on sources of its own.
    const unsigned int other = engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(playing.count(other), 0u);
    EXPECT_EQ(sourceState(other), AL_PLAYING);
}

// A source held by a handle is never chosen until the handle goes.
TEST_F(CDSoundEngineTest, HeldSourceIsSkipped) {
    start();
    ASSERT_TRUE(load(0));
    CDSoundSource* handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    handle->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int held = handle->sourceId();
    std::set<unsigned int> used;
    for (int i = 0; i < 64; ++i) used.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(used.count(held), 0u);
    EXPECT_EQ(used.size(), 31u);

    handle->release();
    used.clear();
    for (int i = 0; i < 32; ++i) used.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(used.count(held), 1u);
}

TEST_F(CDSoundEngineTest, BufferTableGrowsInStepsOfSixteen) {
    start();
    struct Case {
        int soundId;
        int total;
    } cases[] = {{3, 64}, {63, 64}, {64, 80}, {79, 80}, {80, 96}, {130, 144}};
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.soundId, 0.01)) << c.soundId;
        EXPECT_EQ(engine->bufferTotal(), c.total) << c.soundId;
        EXPECT_TRUE(engine->validateBufferId(c.soundId)) << c.soundId;
    }
    EXPECT_FALSE(load(-1, 0.01));
}

TEST_F(CDSoundEngineTest, DurationFollowsTheFormat) {
    start();
    struct Case {
        int format;
        int size;
        int rate;
        float seconds;
    } cases[] = {
        {CDFormatStereo16, 88200, 22050, 1.0f}, {CDFormatMono16, 88200, 22050, 2.0f},
        {CDFormatStereo8, 88200, 22050, 2.0f},  {CDFormatMono8, 22050, 44100, 0.5f},
    };
    std::vector<unsigned char> silence(88200, 0);
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(5, silence.data(), c.format, c.size, c.rate));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(5), c.seconds) << std::hex << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(5), c.size);
        EXPECT_EQ(engine->bufferFrequencyInHertz(5), c.rate);
    }
    for (int invalid : {-1, 6, 64, 1000}) {
        EXPECT_EQ(engine->bufferDurationInSeconds(invalid), -1.0f) << invalid;
        EXPECT_EQ(engine->bufferSizeInBytes(invalid), -1) << invalid;
        EXPECT_EQ(engine->bufferFrequencyInHertz(invalid), -1) << invalid;
    }
}

// Muting silences the listener but remembers the master gain; a gain set
// while muted is what unmuting brings back.
TEST_F(CDSoundEngineTest, MuteKeepsTheMasterGain) {
    start();
    auto listenerGain = [] {
        ALfloat gain = -1.0f;
        alGetListenerf(AL_GAIN, &gain);
        return gain;
    };
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);

    engine->setMute(true);
    engine->setMasterGain(0.8f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.8f);
}

TEST_F(CDSoundEngineTest, PlaysThatCannotSoundSayWhy) {
    start();
    ASSERT_TRUE(load(0));
    const int groups[] = {31, 0, 1};
    ASSERT_TRUE(engine->defineSourceGroups(groups, 3));
    struct Case {
        const char* what;
        int soundId;
        int group;
        unsigned int result;
    } cases[] = {
        {"a buffer that was never loaded", 1, 0, CDSoundIdMuted},
        {"an id below the table", -1, 0, CDSoundIdMuted},
        {"an id beyond the table", 500, 0, CDSoundIdMuted},
        {"a group that does not exist", 0, 3, CDSoundIdNoSource},
        {"a negative group", 0, -1, CDSoundIdNoSource},
        {"a group without sources", 0, 1, CDSoundIdNoSource},
    };
    for (const Case& c : cases) EXPECT_EQ(engine->playSound(c.soundId, c.group, 1, 0, 1, false), c.result) << c.what;

    engine->setSourceGroupEnabled(2, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(2));
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), CDSoundIdMuted) << "a blocked group";
    engine->setSourceGroupEnabled(2, false);
    EXPECT_NE(engine->playSound(0, 2, 1, 0, 1, false), CDSoundIdMuted);

    engine->setEnabled(false);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundIdMuted) << "a disabled engine";
}

// Group counts that are negative or need more sources than there are are
// refused, and the groups stay as they were; any array element that is not
// a number counts 0.
TEST_F(CDSoundEngineTest, GroupDefinitionsAreChecked) {
    start();
    const int tooMany[] = {20, 13};
    const int negative[] = {-1, 4};
    EXPECT_FALSE(engine->defineSourceGroups(tooMany, 2));
    EXPECT_FALSE(engine->defineSourceGroups(negative, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);

    __Array* definitions = __Array::create();
    definitions->addObject(__Integer::create(8));
    definitions->addObject(__String::create("8"));
    definitions->addObject(__Integer::create(24));
    ASSERT_TRUE(engine->defineSourceGroups(definitions));
    EXPECT_EQ(engine->sourceGroupTotal(), 3u);
    ASSERT_TRUE(load(0));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), CDSoundIdNoSource);
    std::set<unsigned int> group0;
    for (int i = 0; i < 8; ++i) group0.insert(engine->playSound(0, 0, 1, 0, 1, true));
    EXPECT_EQ(group0.size(), 8u);
    EXPECT_EQ(group0.count(engine->playSound(0, 2, 1, 0, 1, true)), 0u);
}

// Unloading stops the sources playing the buffer and leaves the id empty
// and loadable again.
TEST_F(CDSoundEngineTest, UnloadingStopsItsSounds) {
    start();
    ASSERT_TRUE(load(7));
    const unsigned int a = engine->playSound(7, 0, 1, 0, 1, true);
    const unsigned int b = engine->playSound(7, 0, 1, 0, 1, true);
    ASSERT_TRUE(load(8));
    const unsigned int other = engine->playSound(8, 0, 1, 0, 1, true);
    EXPECT_TRUE(engine->unloadBuffer(7));
    EXPECT_NE(sourceState(a), AL_PLAYING);
    EXPECT_NE(sourceState(b), AL_PLAYING);
    EXPECT_EQ(sourceState(other), AL_PLAYING);
    EXPECT_EQ(engine->bufferState(7), CDSoundEngine::CDBufferStateEmpty);
    EXPECT_EQ(engine->playSound(7, 0, 1, 0, 1, false), CDSoundIdMuted);
    EXPECT_TRUE(load(7));
    EXPECT_TRUE(engine->validateBufferId(7));
    EXPECT_FALSE(engine->unloadBuffer(-1));
    EXPECT_FALSE(engine->unloadBuffer(64));
}

// A play that fails because no context is current asks the audio manager
// to restore it.
TEST_F(CDSoundEngineTest, PlayWithoutContextPostsBadContext) {
    start();
    ASSERT_TRUE(load(0));
    CDSoundSource* handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    audiotest::NoticeCounter badContext(kCDN_BadAlContext);
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundIdNoSource);
    EXPECT_EQ(badContext.count(), 1);
    EXPECT_FALSE(handle->play());
    EXPECT_EQ(badContext.count(), 2);
    alcMakeContextCurrent(static_cast<ALCcontext*>(engine->openALContext()));
    EXPECT_TRUE(handle->play());
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), CDSoundIdNoSource);
    EXPECT_EQ(badContext.count(), 2);
}

// Without a device the engine is not functioning; each buffer load tries
// to open one again.
TEST_F(CDSoundEngineTest, NoDeviceMeansSilenceAndRetries) {
    int opened = 0;
    CDSoundEngine::setDeviceOpener([&opened](int) {
        ++opened;
        return CDOpenedDevice();
    });
    start();
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundIdMuted);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->stopSound(5);
    engine->stopSourceGroup(0);
    EXPECT_FALSE(load(0));
    EXPECT_EQ(opened, 2);
}

// The mixer rate set for the class is the rate new engines mix at.
TEST_F(CDSoundEngineTest, MixerSampleRateReachesTheDevice) {
    int asked = 0;
    CDSoundEngine::setMixerSampleRate(22050.0f);
    CDSoundEngine::setDeviceOpener([&asked](int rate) {
        asked = rate;
        return CDSoundEngine::openDefaultDevice(rate);
    });
    start();
    CDSoundEngine::setMixerSampleRate(44100.0f);
    EXPECT_EQ(asked, 22050);
    ALCint frequency = 0;
    alcGetIntegerv(alcGetContextsDevice(static_cast<ALCcontext*>(engine->openALContext())), ALC_FREQUENCY, 1,
                   &frequency);
    EXPECT_EQ(frequency, 22050);
}

// On the loopback device playback moves only as samples are rendered: an
// effect ends once its length has been rendered, and its source is free
// again for a non-interruptible group.
TEST_F(CDSoundEngineTest, EffectEndsWhenItsSamplesAreRendered) {
    audiotest::Loopback loopback;
    start();
    ASSERT_TRUE(engine->functioning());
    const int groups[] = {1};
    ASSERT_TRUE(engine->defineSourceGroups(groups, 1));
    engine->setSourceGroupNonInterruptible(0, true);
    ASSERT_TRUE(load(0, 0.1));
    const unsigned int id = engine->playSound(0, 0, 1, 0, 1, false);
    ASSERT_NE(id, CDSoundIdNoSource);
    loopback.render(0.05);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundIdNoSource);
    loopback.render(0.06);
    EXPECT_EQ(sourceState(id), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), id);
}

TEST_F(CDSoundEngineTest, PauseAndResumeOnlyPausedSounds) {
    start();
    ASSERT_TRUE(load(0));
    const unsigned int a = engine->playSound(0, 0, 1, 0, 1, true);
    const unsigned int b = engine->playSound(0, 0, 1, 0, 1, true);
    engine->pauseSound(a);
    EXPECT_EQ(sourceState(a), AL_PAUSED);
    engine->stopSound(b);
    engine->resumeAllSounds();
    EXPECT_EQ(sourceState(a), AL_PLAYING);
    EXPECT_EQ(sourceState(b), AL_STOPPED);
    engine->pauseAllSounds();
    EXPECT_EQ(sourceState(a), AL_PAUSED);
    engine->resumeSound(a);
    EXPECT_EQ(sourceState(a), AL_PLAYING);
    // Ids that are codes, not sources, are ignored.
    for (unsigned int code : {CDSoundIdMuted, CDSoundIdNoSource}) {
        engine->stopSound(code);
        engine->pauseSound(code);
        engine->resumeSound(code);
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    engine->stopAllSounds();
    EXPECT_EQ(sourceState(a), AL_STOPPED);
}

// A handle drives its own source: properties read back, muting keeps the
// gain, disabling stops it, and its duration is its buffer's.
TEST_F(CDSoundEngineTest, HandleDrivesItsSource) {
    start();
    ASSERT_TRUE(load(0, 0.5));
    CDSoundSource* handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->soundId(), 0);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.0f);
    EXPECT_FALSE(handle->looping());
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 0.5f);

    handle->setPitch(1.5f);
    handle->setPan(-0.5f);
    handle->setLooping(true);
    handle->setGain(0.25f);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(handle->pan(), -0.5f);
    EXPECT_TRUE(handle->looping());
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());

    handle->setMute(true);
    EXPECT_FLOAT_EQ(handle->gain(), 0.25f);
    ALfloat gain = -1;
    alGetSourcef(handle->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    handle->setGain(0.75f);
    handle->setMute(false);
    alGetSourcef(handle->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.75f);

    handle->setEnabled(false);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_FALSE(handle->play());
    EXPECT_EQ(handle->lastError(), AL_NO_ERROR);

    ASSERT_TRUE(load(1, 0.2));
    handle->setSoundId(1);
    EXPECT_EQ(handle->soundId(), 1);
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 0.2f);
}

// With no output device at all, the engine still plays, on a loopback device
// it renders in silence itself. (In a process of its own: OpenAL Soft picks
// its backends once.)
TEST_F(CDSoundEngineTest, WithoutAnOutputDevicePlaysOnASilentOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("ALSOFT_DRIVERS", "none-at-all", 1);
    EXPECT_EXIT(
        {
            const bool noDevice = alcOpenDevice(nullptr) == nullptr;
            start();
            const bool working = engine->functioning() && engine->sourceTotal() == 32;
            const bool loaded = load(0, 0.5);
            const unsigned int id = engine->playSound(0, 0, 1, 0, 1, true);
            const bool playing = id != CDSoundIdNoSource && id != CDSoundIdMuted && sourceState(id) == AL_PLAYING;
            engine->release();
            engine = nullptr;
            if (!noDevice || !working || !loaded || !playing)
                std::fprintf(stderr, "device %d, working %d, loaded %d, playing %d\n", noDevice, working, loaded,
                             playing);
            std::exit(noDevice && working && loaded && playing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::setenv("ALSOFT_DRIVERS", "null", 1);
}
