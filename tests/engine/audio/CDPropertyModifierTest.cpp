/*
 * Checks the curves that fades follow, the modifiers that apply them to a sound source or to the
 * whole engine, and the groups that pass mute and enable on to their members. A modifier takes a
 * position t, asks its interpolator for a value and writes it to the target it retains; from t = 1
 * on it writes the end value and may stop the target. Time plays no part here: the tests pass t
 * directly and read the result back at once. Modifiers, groups and the engine are reference
 * counted, so what a test creates it also releases.
 */
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDPropertyModifier.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Plain ints, so that the table can hold them next to 7, a type that is none of the three.
constexpr int kLinear = CDFloatInterpolator::CDInterpolationLinear;
constexpr int kSmooth = CDFloatInterpolator::CDInterpolationSmooth;
constexpr int kExponential = CDFloatInterpolator::CDInterpolationExponential;

// Something interruptible that notes every call it gets.
class RecordingTarget : public Ref, public CDAudioInterruptProtocol {
public:
    bool mute() const override { return _mute; }
    // Notes the call even when the value stays the same, so that a test can catch a group
    // repeating itself.
    void setMute(bool mute) override {
        calls.push_back(mute ? "mute" : "unmute");
        _mute = mute;
    }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override {
        calls.push_back(enabled ? "enable" : "disable");
        _enabled = enabled;
    }
    std::vector<std::string> calls;

private:
    bool _mute = false;
    bool _enabled = true;
};

// A sound engine on the null output with one loaded, looping handle.
class CDPropertyModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new CDSoundEngine;
        engine->init();
        // 22050 samples of two bytes are 44100 bytes, one second at 22050 Hz.
        const std::vector<int16_t> silence(22050, 0);
        ASSERT_TRUE(engine->loadBufferFromData(0, silence.data(), CDFormatMono16, 44100, 22050));
        source = engine->soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
        // The fixture takes its own reference, so the source outlives the clearing of the
        // autorelease pool and is released in TearDown.
        source->retain();
        // A looping sound does not run out, so when it is found silent something must have stopped
        // it.
        source->setLooping(true);
    }
    void TearDown() override {
        // Drops pooled references first, then the fixture's own to the source, then the engine the
        // source came from. The source may be null here, since TearDown runs even if SetUp failed
        // early.
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (source) source->release();
        engine->release();
        audiotest::resetAudio();
    }

    CDSoundEngine* engine = nullptr;
    CDSoundSource* source = nullptr;
};

} // namespace

TEST(CDFloatInterpolatorTest, InterpolatesByType) {
    // A position that is not a number counts as the end, as do positions above 1; a fade given a
    // bad t therefore finishes instead of spreading NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Smooth follows 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625. Exponential differs
    // by direction: rising at 0.5 gives 2^-5 - 0.001 = 0.03025, falling gives 2^-5 = 0.03125. The
    // rising formula would be slightly below 0 at t = 0, where exactly 0 is expected. An unknown
    // type goes straight to the end value.
    struct Case {
        int type;
        float start;
        float end;
        float t;
        float expected;
    } cases[] = {
        {kLinear, 1.0f, 0.0f, 0.25f, 0.75f},
        {kLinear, 1.0f, 0.0f, 1.0f, 0.0f},
        {kLinear, 1.0f, 0.0f, 2.0f, 0.0f},
        {kLinear, 2.0f, 4.0f, 0.5f, 3.0f},
        {kLinear, 2.0f, 4.0f, nan, 4.0f},
        {kSmooth, 0.0f, 1.0f, 0.5f, 0.5f},
        {kSmooth, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kSmooth, 0.0f, 1.0f, 0.0f, 0.0f},
        {kExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kExponential, 0.0f, 1.0f, 0.5f, 0.03025f},
        {kExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {kExponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {kExponential, 1.0f, 0.0f, 1.5f, 0.0f},
        {7, 1.0f, 0.0f, 0.5f, 0.0f},
        {7, 1.0f, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator interpolator(c.type, c.start, c.end);
        EXPECT_FLOAT_EQ(interpolator.interpolate(c.t), c.expected)
            << "type " << c.type << " from " << c.start << " to " << c.end << " at " << c.t;
    }
}

// The modifier moves its target's property; at the end it sets exactly the
// end value and, when asked, stops the target.
TEST_F(CDPropertyModifierTest, ModifiersMoveRealSources) {
    struct Case {
        const char* what;
        CDPropertyModifier* modifier;
        float (*read)(CDSoundSource*);
        float halfway;
        float end;
    } cases[] = {
        {"fader", new CDSoundSourceFader(source, kLinear, 1.0f, 0.0f), [](CDSoundSource* s) { return s->gain(); },
         0.5f, 0.0f},
        {"panner", new CDSoundSourcePanner(source, kLinear, -1.0f, 1.0f), [](CDSoundSource* s) { return s->pan(); },
         0.0f, 1.0f},
        {"pitch bender", new CDSoundSourcePitchBender(source, kLinear, 1.0f, 2.0f),
         [](CDSoundSource* s) { return s->pitch(); }, 1.5f, 2.0f},
    };
    for (const Case& c : cases) {
        // Played anew for each row, because the row before ended by stopping the source.
        ASSERT_TRUE(source->play()) << c.what;
        c.modifier->modify(0.5f);
        EXPECT_FLOAT_EQ(c.read(source), c.halfway) << c.what;
        EXPECT_TRUE(source->isPlaying()) << c.what;
        c.modifier->modify(1.0f);
        EXPECT_FLOAT_EQ(c.read(source), c.end) << c.what;
        EXPECT_TRUE(source->isPlaying()) << c.what << ": stopping was not asked for";
        c.modifier->setStopTargetWhenComplete(true);
        // Far past the end: the value stays at the end value, and now that stopping is asked for
        // the source stops.
        c.modifier->modify(3.0f);
        EXPECT_FLOAT_EQ(c.read(source), c.end) << c.what;
        EXPECT_FALSE(source->isPlaying()) << c.what;
        c.modifier->release();
    }
}

TEST_F(CDPropertyModifierTest, EngineFaderStopsAllSounds) {
    // The returned id doubles as the OpenAL source name, so its state can be read directly below.
    const unsigned int other = engine->playSound(0, 0, 1, 0, 1, true);
    auto* fader = new CDSoundEngineFader(engine, kSmooth, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    ALint state = 0;
    alGetSourcei(other, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    fader->release();
}

// The modifier holds its target; values set later reach the interpolator;
// a target of another kind, and the base class, are left alone.
TEST_F(CDPropertyModifierTest, ModifierKeepsItsTargetAndValues) {
    // Taken as a base, because the source already has references from the fixture and perhaps the
    // pool.
    const unsigned int held = source->getReferenceCount();
    auto* fader = new CDSoundSourceFader(source, kLinear, 1.0f, 0.0f);
    EXPECT_EQ(source->getReferenceCount(), held + 1);
    EXPECT_FALSE(fader->stopTargetWhenComplete());
    fader->setEndValue(0.5f);
    fader->setStartValue(0.0f);
    fader->setInterpolationType(kLinear);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.5f);
    EXPECT_FLOAT_EQ(fader->startValue(), 0.0f);
    fader->modify(0.5f);
    // Halfway from the new 0 to 0.5 is 0.25; the values given to the constructor would have
    // produced 0.5.
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    fader->release();
    EXPECT_EQ(source->getReferenceCount(), held);

    // Differs from 0, 0.5 and 1, the values the two modifiers below could write, so a stray write
    // would show.
    engine->setMasterGain(0.7f);
    // A fader for sources given an engine. Completion and stopping are asked for as well, so that
    // path too must leave the engine alone.
    auto* mismatched = new CDSoundSourceFader(engine, kLinear, 0.0f, 1.0f);
    mismatched->setStopTargetWhenComplete(true);
    mismatched->modify(1.0f);
    auto* plain = new CDPropertyModifier(engine, kLinear, 0.0f, 1.0f);
    plain->setStopTargetWhenComplete(true);
    plain->modify(0.5f);
    plain->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.7f);
    mismatched->release();
    plain->release();
}

// A member takes the group's state when it joins; changing the group
// reaches every member once, and only when the value changes.
TEST_F(CDPropertyModifierTest, InterruptGroupsMuteAndEnableTogether) {
    auto* group = new CDAudioInterruptTargetGroup;
    RecordingTarget first;
    RecordingTarget second;
    // Set while the group is empty, so the first member can learn of it only by joining.
    group->setMute(true);
    group->addAudioInterruptTarget(&first);
    EXPECT_TRUE(first.mute());
    EXPECT_EQ(first.calls, (std::vector<std::string>{"mute", "enable"}));
    group->addAudioInterruptTarget(&second);
    group->addAudioInterruptTarget(source);
    EXPECT_TRUE(source->mute());
    // Muting leaves the reported gain as it was.
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);

    first.calls.clear();
    group->setMute(true);
    EXPECT_TRUE(first.calls.empty());
    group->setEnabled(false);
    EXPECT_EQ(first.calls, std::vector<std::string>{"disable"});
    EXPECT_FALSE(second.enabled());
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(source->play());

    // Groups nest, and a member that leaves hears no more.
    auto* outer = new CDAudioInterruptTargetGroup;
    outer->addAudioInterruptTarget(group);
    // The outer group is unmuted, and joining it overrides the inner group's own mute, which
    // passes the change on to its members.
    EXPECT_FALSE(group->mute());
    EXPECT_FALSE(first.mute());
    // Removed while unmuted, so the later mute would show if it still got through.
    group->removeAudioInterruptTarget(&second);
    outer->setMute(true);
    EXPECT_TRUE(first.mute());
    EXPECT_FALSE(second.mute());

    const unsigned int held = first.getReferenceCount();
    outer->release();
    group->release();
    // The group gives back its one reference to the member. The targets are on the stack, so the
    // count must not fall to zero: a release too many would try to delete them.
    EXPECT_EQ(first.getReferenceCount(), held - 1);
}
