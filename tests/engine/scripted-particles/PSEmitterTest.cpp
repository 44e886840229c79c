// The emitter base: how many particles each frame brings, the enable cycle,
// and the start values it gives each particle, with both random sources
// seeded and replayed.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace engine {
namespace {

class PSEmitterTest : public pstest::ScriptedParticleFixture {
protected:
    // A point emitter in a technique at the origin, started.
    PSPointEmitter* startedEmitter(float rate) {
        // Only the emitter is started here and the technique is never updated, so the tests make
        // each call themselves and see its result alone. Every call also replaces system with a
        // new technique.
        PSPointEmitter* emitter = pointEmitter(rate, 10, 1);
        system = technique(10, emitter);
        emitter->notifyStart();
        return emitter;
    }

    // Each call moves the emitter's remainder and timers forward, so a second call continues the
    // same run instead of beginning again.
    static std::vector<int> counts(PSEmitter* emitter, float delta, int frames) {
        std::vector<int> result;
        for (int i = 0; i < frames; ++i) {
            result.push_back(emitter->calculateRequestedParticles(delta));
        }
        return result;
    }

    PSParticleSystem3D* system = nullptr;
};

TEST_F(PSEmitterTest, TheRemainderCarriesFractionsToLaterFrames) {
    PSPointEmitter* emitter = startedEmitter(2.5f);
    // A rate of 2.5 gives 2 and keeps 0.5; the next second has 3.0, gives 3 and keeps nothing.
    EXPECT_EQ(counts(emitter, 1.0f, 6), (std::vector<int>{2, 3, 2, 3, 2, 3}));

    emitter = startedEmitter(10);
    // Each frame adds 10 / 60, about 0.167, so it takes six frames to make a whole particle and
    // 120 frames make 20. The loop checks the distance between emissions and leaves the first
    // frame open, as rounding may shift it.
    const std::vector<int> frames = counts(emitter, 1.0f / 60.0f, 120);
    int total = 0;
    int lastOne = -1;
    for (int i = 0; i < 120; ++i) {
        ASSERT_LE(frames[i], 1) << "frame " << i;
        if (frames[i] == 1) {
            if (lastOne >= 0) {
                EXPECT_EQ(i - lastOne, 6) << "one particle every sixth frame";
            }
            lastOne = i;
            total += 1;
        }
    }
    EXPECT_EQ(total, 20);
}

TEST_F(PSEmitterTest, ForcedEmissionGivesTheWholeRateOnceARun) {
    struct Case {
        float rate;
        std::vector<int> counts;
    };
    // Forced emission ignores the step of 0.1 s and drops the fraction, so 7.9 gives 7 and 0.9
    // gives none. A negative rate is held at 0.
    for (const Case& c : {Case{7.9f, {7, 0, 0}}, Case{0.9f, {0, 0, 0}}, Case{-3.0f, {0, 0, 0}}}) {
        SCOPED_TRACE(c.rate);
        PSPointEmitter* emitter = startedEmitter(c.rate);
        emitter->setForceEmission(true);
        // The helper has already started the emitter without forcing, so it is started again with
        // the flag set.
        emitter->notifyStart();
        EXPECT_EQ(counts(emitter, 0.1f, 3), c.counts);
        // unPrepare followed by notifyStart is the restart that makes the one-time emission
        // available again.
        emitter->unPrepare();
        emitter->notifyStart();
        EXPECT_EQ(counts(emitter, 0.1f, 2), (std::vector<int>{c.counts[0], 0})) << "again after a restart";
    }
}

TEST_F(PSEmitterTest, DurationAndRepeatDelaySwitchTheEmitterOnAndOff) {
    struct Case {
        const char* what;
        bool startEnabled;
        float duration;  // 0: none
        float delay;     // 0: none
        std::vector<int> counts;
        bool done;
    };
    // Steps are 0.5 s at rate 10, so an active frame gives 5. A duration of 2 covers four frames
    // and a delay of 1 two frames of silence. Only a duration that ends with no delay to follow
    // leaves the emitter done.
    const Case cases[] = {
        {"duration 2, delay 1", true, 2, 1, {5, 5, 5, 5, 0, 0, 5, 5}, false},
        {"duration 2 alone", true, 2, 0, {5, 5, 5, 5, 0, 0, 0, 0}, true},
        {"disabled, delay 3", false, 0, 3, {0, 0, 0, 0, 0, 0, 5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PSPointEmitter* emitter = startedEmitter(10);
        // The helper is called for its technique. This second emitter has not been started yet, so
        // its enabled state, duration and delay are all in place before its first start.
        emitter = pointEmitter(10, 10, 1);
        system->addEmitter(emitter);
        emitter->setEnabled(c.startEnabled);
        // A 0 leaves the attribute unset altogether, which is not the same as setting an attribute
        // whose value is 0.
        if (c.duration > 0) {
            emitter->setDuration(new PSDynamicAttributeFixed(c.duration));
        }
        if (c.delay > 0) {
            emitter->setRepeatDelay(new PSDynamicAttributeFixed(c.delay));
        }
        emitter->notifyStart();
        EXPECT_EQ(counts(emitter, 0.5f, 8), c.counts);
        EXPECT_EQ(emitter->isEmitterDone(), c.done);
    }
}

TEST_F(PSEmitterTest, AFixedAngleSpreadsDirectionsOnAllSidesWithinIt) {
    PSPointEmitter* emitter = startedEmitter(10);
    emitter->setAngle(new PSDynamicAttributeFixed(20));
    // The limit in radians: 20 degrees is about 0.349, plus a little for rounding.
    const float limit = 20.0f * 0.017453292f + 1e-5f;
    bool sides[4] = {false, false, false, false};
    for (int i = 0; i < 300; ++i) {
        PSParticle3D particle;
        emitter->initParticleForEmission(&particle);
        const Vec3 d = particle.direction;
        ASSERT_NEAR(d.length(), 1.0f, 1e-5f);
        // The base direction is straight up, so y over the length is the cosine of the spread. It
        // is capped at 1 because rounding could push it above, and acos would then return NaN.
        EXPECT_LE(std::acos(std::min(1.0f, d.y / d.length())), limit);
        // At 20 degrees the sideways part reaches about 0.34, so 300 draws pass 0.05 on each side
        // easily. This catches a spread that leans to one side, which the angle check alone would
        // accept.
        sides[0] |= d.x > 0.05f;
        sides[1] |= d.x < -0.05f;
        sides[2] |= d.z > 0.05f;
        sides[3] |= d.z < -0.05f;
    }
    EXPECT_TRUE(sides[0] && sides[1] && sides[2] && sides[3]);

    // With no spread the result is exact and the values can be told apart: the direction is scaled
    // by the speed to 100, while the original direction length stays 1.
    emitter->setAngle(new PSDynamicAttributeFixed(0));
    emitter->setVelocity(new PSDynamicAttributeFixed(100));
    PSParticle3D straight;
    emitter->initParticleForEmission(&straight);
    EXPECT_EQ(straight.direction, Vec3(0, 100, 0));
    EXPECT_EQ(straight.originalVelocity, 100.0f);
    EXPECT_EQ(straight.originalScaledDirectionLength, 100.0f);
    EXPECT_EQ(straight.originalDirectionLength, 1.0f);
    EXPECT_EQ(straight.parentEmitter, emitter);
}

TEST_F(PSEmitterTest, ColourRangesDrawEachComponentFromTheSharedEngine) {
    PSPointEmitter* emitter = startedEmitter(10);
    emitter->setParticleColorRangeStart(Vec4(1, 0, 0, 1));
    emitter->setParticleColorRangeEnd(Vec4(0, 0, 1, 1));
    // The shared engine and the replay get the same seed, so the test can predict each draw as
    // long as both are read in step.
    RandomHelper::getEngine().seed(99);
    std::mt19937 replay(99);
    // Divides the 32-bit output by 2 to the power 32 to get a fraction from 0 to 1.
    auto v = [&replay] { return static_cast<float>(replay()) * (1.0f / 4294967296.0f); };
    for (int i = 0; i < 20; ++i) {
        PSParticle3D particle;
        emitter->initParticleColor(&particle);
        // Four draws per particle, in the order red, green, blue, alpha. Green and alpha have
        // equal ends but still take a draw each; skipping one would shift every later value.
        const float r = v();
        const float g = v();
        const float b = v();
        const float a = v();
        // Red starts at 1 and ends at 0, yet is computed from the lower end upwards: a draw of
        // 0.25 gives 0.25, not 0.75.
        EXPECT_EQ(particle.colour.x, 0.0f + 1.0f * r);
        EXPECT_EQ(particle.colour.y, 0.0f + 0.0f * g);
        EXPECT_EQ(particle.colour.z, 0.0f + 1.0f * b);
        EXPECT_EQ(particle.colour.w, 1.0f + 0.0f * a);
        EXPECT_EQ(particle.originalColour.x, particle.colour.x);
    }
}

TEST_F(PSEmitterTest, ATextureCoordinateRangeReachesEveryIndexInclusive) {
    PSPointEmitter* emitter = startedEmitter(10);
    PSParticle3D particle;
    // With no range set the single index is used as it is. Once both ends are set, the range takes
    // over from it.
    emitter->setParticleTextureCoords(7);
    emitter->initParticleTextureCoords(&particle);
    EXPECT_EQ(particle.textureCoordIndex, 7);
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(5);
    std::set<int> seen;
    // Four values in 400 draws make a missed index practically impossible, and the set comparison
    // also rules out an index outside 2 to 5.
    for (int i = 0; i < 400; ++i) {
        emitter->initParticleTextureCoords(&particle);
        seen.insert(particle.textureCoordIndex);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
}

TEST_F(PSEmitterTest, SizesComeFromTheAttributesOrTheTechniqueDefaultsTimesTheScale) {
    PSPointEmitter* emitter = startedEmitter(10);
    // The scale differs only in x, so the width alone shows it: the default of 50 becomes 100,
    // while height and depth stay at 50.
    emitter->notifyRescaled(Vec3(2, 1, 1));
    PSParticle3D byDefault;
    emitter->initParticleDimensions(&byDefault);
    EXPECT_EQ(byDefault.width, 100.0f);
    EXPECT_EQ(byDefault.height, 50.0f);
    EXPECT_EQ(byDefault.depth, 50.0f);
    EXPECT_EQ(byDefault.radius, 50.0f);
    EXPECT_FALSE(byDefault.ownDimensions);

    emitter->setParticleWidth(new PSDynamicAttributeFixed(6));
    PSParticle3D wide;
    emitter->initParticleDimensions(&wide);
    // The value 6 is scaled by 2 to 12. One attribute of its own is enough to mark the particle
    // and to turn off the technique's defaults, so the height is not 50.
    EXPECT_EQ(wide.width, 12.0f);
    EXPECT_EQ(wide.height, 1.0f) << "an unset size keeps the particle's own";
    EXPECT_TRUE(wide.ownDimensions);

    // The width attribute of 6 is still set, but the common size wins: 4 * 2 = 8, not 12.
    emitter->setParticleAllDimensions(new PSDynamicAttributeFixed(4));
    PSParticle3D all;
    emitter->initParticleDimensions(&all);
    EXPECT_EQ(all.width, 8.0f);
    EXPECT_EQ(all.height, 4.0f);
    EXPECT_EQ(all.depth, 4.0f);
}

TEST_F(PSEmitterTest, TheDirectionSetterNormalisesAndDerivesTheUpVector) {
    PSPointEmitter* emitter = PSPointEmitter::create();
    // The given vector is kept as the original and a version of length 1 is used as the direction.
    // The up vector is the cross product with x, which for z gives y.
    emitter->setParticleDirection(Vec3(0, 0, 2));
    EXPECT_EQ(emitter->getParticleDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(emitter->getOriginalParticleDirection(), Vec3(0, 0, 2));
    EXPECT_EQ(emitter->getUpVector(), Vec3(0, 1, 0));
    // The product of x with itself is zero and has no direction, so the y axis is used in its
    // place: x cross y is z.
    EXPECT_EQ(perpendicularVector(Vec3(1, 0, 0)), Vec3(0, 0, 1)) << "parallel to x: the product with y";
}

TEST_F(PSEmitterTest, DerivedPositionIsScaledTurnedAndPlacedByTheTechnique) {
    PSPointEmitter* emitter = startedEmitter(10);
    system->setPosition3D(Vec3(10, 0, 0));
    system->setRotationQuat(Quaternion(Vec3(0, 0, 1), 1.5707963f));
    emitter->setLocalPosition(Vec3(1, 0, 0));
    // The steps apply in order: (1, 0, 0) is scaled to (2, 0, 0), turned a quarter about z to (0,
    // 2, 0), then moved to (10, 2, 0). Moving before turning would swing the technique's own
    // offset round too.
    emitter->notifyRescaled(Vec3(2, 2, 2));
    const Vec3 derived = emitter->getDerivedPosition();
    EXPECT_NEAR(derived.x, 10.0f, 1e-5f);
    EXPECT_NEAR(derived.y, 2.0f, 1e-5f);
    // Once marked, the emitter returns its local position untouched, so scale, rotation and the
    // technique's place are not applied on top.
    emitter->setMarkedForEmission(true);
    EXPECT_EQ(emitter->getDerivedPosition(), Vec3(1, 0, 0)) << "an emitted emitter is where its particle put it";
}

TEST_F(PSEmitterTest, AClonedEmitterCarriesIndependentCopiesOfItsAttributes) {
    PSPointEmitter* emitter = startedEmitter(10);
    emitter->setName("source");
    emitter->setEmitsName("other");
    emitter->setEmitsType(ParticleKind::EMITTER);
    emitter->setDuration(new PSDynamicAttributeFixed(2));
    emitter->setParticleColor(Vec4(1, 0, 0, 1));
    emitter->setForceEmission(true);
    PSPointEmitter* copy = emitter->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, emitter);
    EXPECT_EQ(copy->getName(), "source");
    EXPECT_EQ(copy->getEmitterType(), "Point");
    EXPECT_EQ(copy->getEmitsName(), "other");
    EXPECT_EQ(copy->getEmitsType(), ParticleKind::EMITTER);
    EXPECT_TRUE(copy->isForceEmission());
    EXPECT_EQ(copy->getParticleSystem(), system);
    // The copy needs attribute objects of its own. Replacing the rate in the copy must leave the
    // source's at 10, which the next lines check.
    EXPECT_NE(copy->getEmissionRate(), emitter->getEmissionRate());
    copy->setEmissionRate(new PSDynamicAttributeFixed(99));
    EXPECT_EQ(emitter->getEmissionRate()->getValue(), 10.0f);
    // The copy has to be started itself. It then emits its own 99 at once and nothing afterwards,
    // which shows that the copied force flag works and not only reads back as set.
    copy->notifyStart();
    EXPECT_EQ(counts(copy, 1.0f, 2), (std::vector<int>{99, 0}));
}

} // namespace
} // namespace engine
