/*
 * Checks keyframe curves sampled directly and animation clips read from model files. The curve
 * tests build small key tables by hand, evaluate them at chosen times and compare the floats
 * written to the caller's buffer. The clip test writes a binary model, creates clips by file and
 * name, and follows them into the shared Animation3DCache. Its order matters, because later
 * requests rely on what earlier ones did or did not leave there.
 */
#include "ModelTestSupport.h"

#include "engine/three-d/Animation3D.h"
#include "engine/three-d/AnimationCurve.h"

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace modeltest {
namespace {

class AnimationClipTest : public ModelFixture {};

// A curve of three keys at 0, 0.5 and 1 (or the times given).
AnimationCurve<3>* threeKeys(const std::vector<float>& times = {0.0f, 0.5f, 1.0f}) {
    // Three floats for each of three keys, so a caller may pass at most three times; with more,
    // create would be given a count larger than the array.
    const float values[9] = {0, 0, 0, 10, 20, 30, 20, 40, 60};
    return AnimationCurve<3>::create(times.data(), values, static_cast<int>(times.size()));
}

TEST_F(AnimationClipTest, CurvesHoldTheEndsAndInterpolateInside) {
    AnimationCurve<3>* curve = threeKeys();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->getReferenceCount(), 1u);
    struct Case {
        float time;
        CurveEvaluateType type;
        Vec3 value;
    };
    // Linear at 0.25 is half-way from the key at 0 to the key at 0.5, so (10, 20, 30) halves to
    // (5, 10, 15). Nearest at 0.26 is 0.26 from the first key but 0.24 from the second, so the
    // second wins.
    const std::vector<Case> cases = {
        {-1.0f, CurveEvaluateType::Linear, Vec3(0, 0, 0)},    // before the first key
        {0.0f, CurveEvaluateType::Nearest, Vec3(0, 0, 0)},
        {2.0f, CurveEvaluateType::Linear, Vec3(20, 40, 60)},  // after the last key
        {1.0f, CurveEvaluateType::Nearest, Vec3(20, 40, 60)},
        {0.25f, CurveEvaluateType::Linear, Vec3(5, 10, 15)},
        {0.75f, CurveEvaluateType::Linear, Vec3(15, 30, 45)},
        {0.25f, CurveEvaluateType::Nearest, Vec3(0, 0, 0)},   // exactly half-way: the earlier key
        {0.26f, CurveEvaluateType::Nearest, Vec3(10, 20, 30)},
        {0.7f, CurveEvaluateType::Nearest, Vec3(10, 20, 30)},
    };
    for (const Case& c : cases) {
        // No key holds -7, so a component that evaluate leaves unwritten fails the comparison.
        float out[3] = {-7, -7, -7};
        curve->evaluate(c.time, out, c.type);
        EXPECT_NEAR(out[0], c.value.x, 1e-5f) << c.time << " type " << static_cast<int>(c.type);
        EXPECT_NEAR(out[1], c.value.y, 1e-5f) << c.time;
        EXPECT_NEAR(out[2], c.value.z, 1e-5f) << c.time;
    }
}

TEST_F(AnimationClipTest, ASingleKeyAnswersEveryTimeAndTypeWithItsValue) {
    const float time = 0.5f;
    // Not a unit quaternion (its squares sum to 0.95), so a slerp path that normalised it would
    // break the exact comparison below.
    const float value[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    AnimationCurve<4>* curve = AnimationCurve<4>::create(&time, value, 1);
    ASSERT_NE(curve, nullptr);
    for (float at : {-1.0f, 0.0f, 0.5f, 0.75f, 3.0f}) {
        for (CurveEvaluateType type : {CurveEvaluateType::Linear, CurveEvaluateType::Nearest,
                                       CurveEvaluateType::QuatSlerp, CurveEvaluateType::UserFunction}) {
            float out[4] = {};
            curve->evaluate(at, out, type);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(out[k], value[k]) << at << " type " << static_cast<int>(type);
            }
        }
    }
    EXPECT_EQ(AnimationCurve<4>::create(&time, value, 0), nullptr);
}

TEST_F(AnimationClipTest, SlerpFollowsTheArcAndUserFunctionsRunOnlyWhenSet) {
    const float times[2] = {0.0f, 1.0f};
    const float s = std::sqrt(0.5f);
    const float quarterTurns[8] = {0, 0, 0, 1, 0, 0, 1, 0}; // identity, then half a turn about z
    AnimationCurve<4>* rotation = AnimationCurve<4>::create(times, quarterTurns, 2);
    float out[4] = {};
    // The middle of a half turn is a quarter turn, whose z and w are both sin 45 degrees, about
    // 0.707. A plain linear blend would give 0.5 for each.
    rotation->evaluate(0.5f, out, CurveEvaluateType::QuatSlerp);
    EXPECT_NEAR(out[2], s, 1e-5f);
    EXPECT_NEAR(out[3], s, 1e-5f);

    AnimationCurve<3>* curve = threeKeys();
    float untouched[3] = {4, 5, 6};
    // With several keys and no function set, the buffer keeps its old values; a single key, as in
    // the test above, still answers this type with its value.
    curve->evaluate(0.3f, untouched, CurveEvaluateType::UserFunction);
    EXPECT_EQ(untouched[0], 4);
    EXPECT_EQ(untouched[2], 6);
    float calledAt = -1;
    curve->evaluateFunction = [&calledAt](float time, float* dst) {
        calledAt = time;
        dst[0] = 99;
    };
    curve->evaluate(0.3f, untouched, CurveEvaluateType::UserFunction);
    // The function gets the time as asked, 0.3, not the fraction 0.6 between the keys at 0 and
    // 0.5.
    EXPECT_EQ(calledAt, 0.3f);
    EXPECT_EQ(untouched[0], 99);
}

TEST_F(AnimationClipTest, KeysAtOneTimeNeverDivideByZero) {
    // Made directly (files with such keys are refused at load).
    AnimationCurve<3>* curve = threeKeys({0.0f, 0.5f, 0.5f});
    float out[3] = {};
    // The last two keys span no time, so dividing by their distance would be 0 / 0. A finite
    // result is required, but no particular one.
    curve->evaluate(0.5f, out, CurveEvaluateType::Linear);
    EXPECT_TRUE(std::isfinite(out[0]));
    AnimationCurve<3>* backwards = threeKeys({0.0f, 1.0f, 0.5f});
    backwards->evaluate(0.75f, out, CurveEvaluateType::Linear);
    EXPECT_TRUE(std::isfinite(out[0]));
}

TEST_F(AnimationClipTest, ClipsComeFromTheCacheAfterTheFirstReadAndFailuresAreNotCached) {
    const std::string name = "clips/leg.m3b";
    write(name, mw::writeBinary(sampleModel(), 0, 6));
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(name);

    Animation3D* first = Animation3D::create(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Animation3D::create(name), first);
    // The cache key is the full path, '#' and the clip name as requested; an empty name leaves the
    // bare '#'.
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(fullPath + "#"), first);
    EXPECT_FLOAT_EQ(first->getDuration(), 2.0f);

    Animation3D* run = Animation3D::create(name, "run");
    ASSERT_NE(run, nullptr);
    EXPECT_NE(run, first);
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(fullPath + "#run"), run);

    // Curves by bone: "toe" has scale keys only.
    const Animation3D::BoneCurves* toe = first->getBoneCurves("toe");
    ASSERT_NE(toe, nullptr);
    EXPECT_EQ(toe->translateCurve, nullptr);
    EXPECT_EQ(toe->rotationCurve, nullptr);
    ASSERT_NE(toe->scaleCurve, nullptr);
    const Animation3D::BoneCurves* knee = run->getBoneCurves("knee");
    ASSERT_NE(knee, nullptr);
    float at[3] = {};
    knee->translateCurve->evaluate(0.5f, at, CurveEvaluateType::Linear);
    EXPECT_EQ(at[1], 3.0f);
    EXPECT_EQ(first->getBoneCurves("elbow"), nullptr);

    // A clip the file lacks is not cached, so a later file that has it is read.
    EXPECT_EQ(Animation3D::create(name, "jog"), nullptr);
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(fullPath + "#jog"), nullptr);
    // The new file takes the same path, so if the miss had been cached, jog would still come back
    // null.
    mw::ModelDescription withJog = sampleModel();
    withJog.clips.push_back(clip("jog", 3.0f, 2.0f));
    write(name, mw::writeBinary(withJog, 0, 6));
    Animation3D* jog = Animation3D::create(name, "jog");
    ASSERT_NE(jog, nullptr);
    EXPECT_FLOAT_EQ(jog->getDuration(), 3.0f);

    EXPECT_EQ(Animation3D::create("clips/none.m3b"), nullptr);
}

} // namespace
} // namespace modeltest
} // namespace engine
