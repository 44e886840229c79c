// The colour, scale and velocity-scale affectors on single particles.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSColourScaleAffectors.h"

#include <gtest/gtest.h>

#include <map>

namespace engine {
namespace {

using ColourScaleAffectorsTest = pstest::ScriptedParticleFixture;

// Applies colour, scale and velocity-scale affectors to particles whose life, colour, size or
// velocity is set by hand, and compares the result component by component. The affectors are
// called directly through updatePSAffector with a chosen time step, except for one check that runs
// a whole technique to reach a particle emitted with no life. The colour results depend on the
// particle's age, the others on rate times time step. Each affector is also copied, to show that
// its settings arrive in the copy.
void expectNear(const Vec4& actual, const Vec4& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// Age runs from 0 at birth to 1 at the end of life. Before the first key the line through the
// first two keys is continued: at age 0.1 with keys at 0.2 and 0.6 the fraction is (0.1 - 0.2) /
// 0.4 = -0.25, which even gives an alpha of 1.125, so nothing is clamped. After the last key its
// colour is held. A single key applies at any age, and without keys the particle keeps its colour.
TEST_F(ColourScaleAffectorsTest, ColourKeysInterpolateExtrapolateAndMultiply) {
    const Vec4 red(1, 0, 0, 1);
    const Vec4 white(1, 1, 1, 1);
    const Vec4 black(0, 0, 0, 1);
    const Vec4 c1(0.2f, 0.4f, 0.6f, 1.0f);
    const Vec4 c2(0.6f, 0.4f, 0.2f, 0.5f);
    struct Case {
        std::map<float, Vec4> keys;
        int operation;
        float age;
        Vec4 expected;
    };
    const Case cases[] = {
        {{{0.0f, red}}, 1, 0.7f, red},
        {{{0.0f, white}, {1.0f, black}}, 1, 0.5f, Vec4(0.5f, 0.5f, 0.5f, 1)},
        {{{0.0f, white}, {1.0f, black}}, 1, 1.0f, black},
        {{{0.2f, c1}, {0.6f, c2}}, 1, 0.1f, c1 - (c2 - c1) * 0.25f},
        {{{0.2f, c1}, {0.6f, c2}}, 1, 0.9f, c2},
        {{{0.0f, Vec4(0.5f, 0.5f, 0.5f, 1)}}, 0, 0.3f, Vec4(0.5f, 0, 0.5f, 0.8f)},
        {{}, 1, 0.3f, Vec4(0.1f, 0.2f, 0.3f, 0.4f)},
    };
    for (const Case& c : cases) {
        PSColorAffector* colour = PSColorAffector::create();
        for (const auto& key : c.keys) {
            colour->addColor(key.first, key.second);
        }
        // Operation 1 replaces the particle's colour. Operation 0 multiplies the key colour by the
        // original colour: (0.5, 0.5, 0.5, 1) times (1, 0, 1, 0.8) gives (0.5, 0, 0.5, 0.8).
        colour->setColorOperation(c.operation);
        PSParticle3D particle;
        particle.totalTimeToLive = 2.0f;
        // Stores the age as the life that is left: age 0.7 of a life of 2 leaves 0.6.
        particle.timeToLive = 2.0f * (1.0f - c.age);
        // The current and the original colour differ, so a result shows which of the two was used.
        particle.colour = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
        particle.originalColour = Vec4(1, 0, 1, 0.8f);
        colour->updatePSAffector(&particle, 0.1f);
        expectNear(particle.colour, c.expected);
    }
    PSColorAffector* colour = PSColorAffector::create();
    colour->addColor(0.5f, red);
    // A second colour for the same time replaces the first, so one key remains and it is white.
    colour->addColor(0.5f, white);
    EXPECT_EQ(colour->getTimeAndColour().size(), 1u);
    PSColorAffector* copy = PSColorAffector::create();
    colour->setColorOperation(0);
    colour->copyAttributesTo(copy);
    EXPECT_EQ(copy->getTimeAndColour().at(0.5f), white);
    EXPECT_EQ(copy->getColorOperation(), 0);
}

TEST_F(ColourScaleAffectorsTest, AParticleWithoutALifeTakesTheColourAtTheEndOfTheTrack) {
    const Vec4 opaque(1, 0.5f, 0, 1);
    const Vec4 faded(0, 0, 1, 0);
    struct Case {
        float total;
        float left;
    };
    // No life at all, no life and a step already taken, and a negative life.
    const Case cases[] = {{0.0f, 0.0f}, {0.0f, -0.016f}, {-1.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        PSColorAffector* colour = PSColorAffector::create();
        colour->addColor(0.0f, opaque);
        colour->addColor(1.0f, faded);
        PSParticle3D particle;
        particle.totalTimeToLive = c.total;
        particle.timeToLive = c.left;
        colour->updatePSAffector(&particle, 0.1f);
        expectNear(particle.colour, faded);
        // The particle's own time fraction has to agree with the affector and be 1 as well.
        particle.process(0.0f);
        EXPECT_EQ(particle.timeFraction, 1.0f);
    }

    // Through a technique: a particle emitted with a life of 0 is updated in
    // a step of no time (a first frame) before it expires.
    PSEmitter* emitter = pointEmitter(0.0f, 0.0f);
    PSParticleSystem3D* system = technique(4, emitter);
    PSColorAffector* colour = PSColorAffector::create();
    colour->addColor(0.0f, opaque);
    colour->addColor(1.0f, faded);
    system->addAffector(colour);
    system->startParticleSystem();
    system->update(0.0f);
    // Exactly one particle is forced out, after the system has started, and the update of no time
    // that follows colours it while it is still alive.
    system->forceEmission(emitter, 1);
    system->update(0.0f);
    const std::vector<PSParticle3D*> particles = live(system);
    ASSERT_EQ(particles.size(), 1u);
    expectNear(particles[0]->colour, faded);
}

TEST_F(ColourScaleAffectorsTest, ScaleGrowsOnlyTheAxesSetAndKeepsWhatWouldVanish) {
    // Flags that can be combined. XYZ is a flag of its own and not the sum of the other three,
    // because setting one common rate differs from setting three separate ones.
    enum Axes { X = 1, Y = 2, Z = 4, XYZ = 8 };
    struct Case {
        int axes;
        float rate;
        Vec3 size;
        Vec3 expected;
    };
    // deltaTime 0.1: a rate of 1 per second changes a size by 0.1.
    const Case cases[] = {
        {X, 1.0f, Vec3(1, 2, 3), Vec3(1.1f, 2, 3)},
        {X | Z, 2.0f, Vec3(1, 2, 3), Vec3(1.2f, 2, 3.2f)},
        {X, -1.0f, Vec3(0.05f, 2, 3), Vec3(0.05f, 2, 3)},
        {XYZ | X, 1.0f, Vec3(1, 2, 3), Vec3(1.1f, 2.1f, 3.1f)},
        {XYZ, -30.0f, Vec3(1, 2, 3), Vec3(1, 2, 3)},
        {0, 1.0f, Vec3(1, 2, 3), Vec3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        PSScaleAffector* scale = PSScaleAffector::create();
        if (c.axes & XYZ) {
            scale->setDynScaleXYZ(new PSDynamicAttributeFixed(c.rate));
        }
        if (c.axes & X) {
            // When the common rate is set too, X gets a rate of 50. If it were used, the width
            // would become 1 + 50 * 0.1 = 6 instead of 1.1, so this shows that the common rate
            // wins.
            scale->setDynScaleX(new PSDynamicAttributeFixed(c.axes & XYZ ? 50.0f : c.rate));
        }
        if (c.axes & Z) {
            scale->setDynScaleZ(new PSDynamicAttributeFixed(c.rate));
        }
        PSParticle3D particle;
        particle.width = c.size.x;
        particle.height = c.size.y;
        particle.depth = c.size.z;
        scale->updatePSAffector(&particle, 0.1f);
        EXPECT_NEAR(particle.width, c.expected.x, 1e-5f);
        EXPECT_NEAR(particle.height, c.expected.y, 1e-5f);
        EXPECT_NEAR(particle.depth, c.expected.z, 1e-5f);
    }
    PSScaleAffector* scale = PSScaleAffector::create();
    scale->setDynScaleY(new PSDynamicAttributeFixed(4.0f));
    scale->setAffectSpecialisation(PSAffector::AFSP_TTL_INCREASE);
    PSScaleAffector* copy = PSScaleAffector::create();
    scale->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isDynScaleYSet());
    EXPECT_FALSE(copy->isDynScaleXSet());
    // The copy must hold an attribute object of its own with the same value, not share the
    // source's pointer.
    EXPECT_NE(copy->getDynScaleY(), scale->getDynScaleY());
    EXPECT_EQ(copy->getDynScaleY()->getValue(), 4.0f);
}

TEST_F(ColourScaleAffectorsTest, VelocityScaleStopsAtAFlipAndLeavesStillParticles) {
    PSScaleVelocityAffector* scale = PSScaleVelocityAffector::create();
    scale->setDynScaleVelocity(new PSDynamicAttributeFixed(-2.0f));
    scale->setStopAtFlip(true);
    PSParticle3D particle;
    particle.direction = Vec3(1, 0, 0);
    // The rate is added to the speed: -2 * 0.3 = -0.6 takes 1 to 0.4. The next step would give
    // -0.2, so with the stop set the particle stays at 0.4 however often it is updated.
    const float speeds[] = {0.4f, 0.4f, 0.4f};
    for (float speed : speeds) {
        scale->updatePSAffector(&particle, 0.3f);
        EXPECT_NEAR(particle.direction.x, speed, 1e-6f);
    }
    scale->setStopAtFlip(false);
    scale->updatePSAffector(&particle, 0.3f);
    EXPECT_NEAR(particle.direction.x, -0.2f, 1e-6f) << "without the stop the sense may turn";

    PSScaleVelocityAffector* toZero = PSScaleVelocityAffector::create();
    // -10 * 0.1 takes a speed of 1 to exactly 0, the border case of the flip test. A zero vector
    // then has no direction along which a speed could be added.
    toZero->setDynScaleVelocity(new PSDynamicAttributeFixed(-10.0f));
    toZero->setStopAtFlip(true);
    PSParticle3D exact;
    exact.direction = Vec3(1, 0, 0);
    toZero->updatePSAffector(&exact, 0.1f);
    EXPECT_EQ(exact.direction, Vec3(0, 0, 0)) << "reaching 0 is no flip";
    toZero->updatePSAffector(&exact, 0.1f);
    EXPECT_EQ(exact.direction, Vec3(0, 0, 0)) << "a particle without speed is left alone";

    PSScaleVelocityAffector* copy = PSScaleVelocityAffector::create();
    toZero->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isStopAtFlip());
    EXPECT_EQ(copy->getDynScaleVelocity()->getValue(), -10.0f);
}

} // namespace
} // namespace engine
