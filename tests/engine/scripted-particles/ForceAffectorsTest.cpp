// The force affectors on single particles: constant and sine forces,
// gravity, the vortex and the jet, and their clones.

#include "tests/engine/scripted-particles/AffectorTestSupport.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/foundation/Utils.h"
#include "engine/scripted-particles/PSForceAffectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

using ForceAffectorsTest = pstest::ScriptedParticleFixture;

void expectForceNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    pstest::expectNear(actual, expected, tolerance);
}

// Adding scales the force by the time step, and by the particle's time fraction where a
// specialisation asks for it. Averaging takes the midpoint of the direction and the raw force, so
// neither the step nor the specialisation changes its result.
TEST_F(ForceAffectorsTest, TheLinearForceAddsOrAverages) {
    struct Case {
        PSBaseForceAffector::ForceApplication application;
        PSAffector::AffectSpecialisation specialisation;
        Vec3 direction;
        float deltaTime;
        Vec3 expected;
    };
    // Adding (0, -10, 0) over 0.1 s gives -10 x 0.1 = -1. At half of the particle's life both
    // specialisations scale by 0.5, so both expect -0.5. Averaging with (10, 0, 0) gives 10 / 2 =
    // 5 and -10 / 2 = -5, even for a step of 3 s.
    const Case cases[] = {
        {PSBaseForceAffector::FA_ADD, PSAffector::AFSP_DEFAULT, Vec3(0, 0, 0), 0.1f, Vec3(0, -1, 0)},
        {PSBaseForceAffector::FA_ADD, PSAffector::AFSP_TTL_INCREASE, Vec3(0, 0, 0), 0.1f, Vec3(0, -0.5f, 0)},
        {PSBaseForceAffector::FA_ADD, PSAffector::AFSP_TTL_DECREASE, Vec3(1, 0, 0), 0.1f, Vec3(1, -0.5f, 0)},
        {PSBaseForceAffector::FA_AVERAGE, PSAffector::AFSP_DEFAULT, Vec3(10, 0, 0), 0.1f, Vec3(5, -5, 0)},
        {PSBaseForceAffector::FA_AVERAGE, PSAffector::AFSP_TTL_INCREASE, Vec3(10, 0, 0), 3.0f, Vec3(5, -5, 0)},
    };
    for (const Case& c : cases) {
        PSLinearForceAffector* force = PSLinearForceAffector::create();
        force->setForceVector(Vec3(0, -10, 0));
        force->setForceApplication(c.application);
        force->setAffectSpecialisation(c.specialisation);
        PSParticle3D particle;
        particle.timeFraction = 0.5f;
        particle.direction = c.direction;
        force->preUpdateAffector(c.deltaTime);
        force->processParticle(&particle, c.deltaTime, true);
        expectForceNear(particle.direction, c.expected);
    }
}

// One affector passes through equal bounds, then a range, then a copy, so the steps depend on
// their order. The state of the random engine tells whether a frequency was drawn.
TEST_F(ForceAffectorsTest, TheSineForceRunsItsPhaseAndDrawsFrequenciesOnlyBetweenUnequalBounds) {
    PSSineForceAffector* sine = PSSineForceAffector::create();
    sine->setFrequencyMin(5.0f);
    EXPECT_EQ(sine->getFrequency(), 5.0f) << "a minimum above the maximum becomes the frequency";
    EXPECT_EQ(sine->getFrequencyMax(), 1.0f);
    // Both bounds are now 5, so the phase can wrap without a new frequency being drawn.
    sine->setFrequencyMax(5.0f);
    sine->setForceVector(Vec3(0, 10, 0));

    // A copy of the whole generator state: a single draw advances the engine and makes the later
    // comparison fail.
    const std::mt19937 before = RandomHelper::getEngine();
    PSParticle3D particle;
    sine->preUpdateAffector(0.1f);
    sine->updatePSAffector(&particle, 0.1f);
    // The phase goes from 361 to 361 + 5 x 0.1 = 361.5, and the force takes its sine there, before
    // the wrap shows up as an angle of zero.
    expectForceNear(particle.direction, Vec3(0, 10 * 0.1f * std::sin(361.0f + 5.0f * 0.1f), 0));
    EXPECT_EQ(sine->getAngle(), 0.0f) << "the first frame passes a full turn";
    for (int frame = 0; frame < 40; ++frame) {
        sine->preUpdateAffector(0.1f);
    }
    EXPECT_TRUE(RandomHelper::getEngine() == before) << "equal bounds draw nothing";

    // The maximum rises first so that the minimum stays below it; the other way round is the
    // special case checked at the top.
    sine->setFrequencyMax(8.0f);
    sine->setFrequencyMin(2.0f);
    // Even at a frequency of 5 a step of 2 s adds 10 to the phase, more than a turn in radians, so
    // this one frame reaches the wrap and its draw.
    sine->preUpdateAffector(2.0f);
    EXPECT_FALSE(RandomHelper::getEngine() == before);
    EXPECT_GE(sine->getFrequency(), 2.0f);
    EXPECT_LE(sine->getFrequency(), 8.0f);

    PSSineForceAffector* copy = PSSineForceAffector::create();
    sine->setForceApplication(PSBaseForceAffector::FA_AVERAGE);
    sine->copyAttributesTo(copy);
    EXPECT_EQ(copy->getForceVector(), Vec3(0, 10, 0));
    EXPECT_EQ(copy->getForceApplication(), PSBaseForceAffector::FA_AVERAGE);
    EXPECT_EQ(copy->getFrequency(), sine->getFrequency());
    EXPECT_EQ(copy->getAngle(), sine->getAngle());
}

// The squared distance divides and the offset multiplies, so the pull falls with the plain
// distance: 2 x (8 / 4) x 0.5 = 2 at distance 2, but 4 x (8 / 16) x 0.5 = 1 at distance 4. A
// particle exactly on the affector has no distance to divide by and must keep its direction.
TEST_F(ForceAffectorsTest, GravityFallsOffWithDistance) {
    struct Case {
        Vec3 particlePosition;
        float particleMass;
        Vec3 expected;
    };
    // k = gravity x masses / |d|^2, the change d x k x dt.
    const Case cases[] = {
        {Vec3(0, 0, 0), 1.0f, Vec3(0, 0, 0)},
        {Vec3(0, -2, 0), 1.0f, Vec3(0, 2 * (8.0f / 4.0f) * 0.5f, 0)},
        {Vec3(0, -4, 0), 1.0f, Vec3(0, 4 * (8.0f / 16.0f) * 0.5f, 0)},
        {Vec3(0, -4, 0), 2.0f, Vec3(0, 4 * (16.0f / 16.0f) * 0.5f, 0)},
    };
    for (const Case& c : cases) {
        PSGravityAffector* gravity = PSGravityAffector::create();
        gravity->setGravity(4.0f);
        gravity->setMass(2.0f);
        PSParticle3D particle;
        particle.position = c.particlePosition;
        particle.mass = c.particleMass;
        gravity->preUpdateAffector(0.5f);
        gravity->updatePSAffector(&particle, 0.5f);
        expectForceNear(particle.direction, c.expected);
    }
}

TEST_F(ForceAffectorsTest, TheVortexTurnsAboutItsAxis) {
    struct Case {
        Vec3 axis;
        bool inTechnique;
        Vec3 position;
        Vec3 direction;
    };
    // Without an axis, or outside a technique, nothing turns. The last row turns 1.5707964 radians
    // in one second, a quarter turn about y, which carries (10, 0, 0) to (0, 0, -10) and the
    // direction along with it.
    const Case cases[] = {
        {Vec3(0, 0, 0), true, Vec3(10, 0, 0), Vec3(1, 0, 0)},
        {Vec3(0, 1, 0), false, Vec3(10, 0, 0), Vec3(1, 0, 0)},
        {Vec3(0, 1, 0), true, Vec3(0, 0, -10), Vec3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        PSVortexAffector* vortex = PSVortexAffector::create();
        vortex->setRotationVector(c.axis);
        vortex->setRotationSpeed(new PSDynamicAttributeFixed(1.5707964f));
        if (c.inTechnique) {
            technique(1)->addAffector(vortex);
        }
        PSParticle3D particle;
        particle.position = Vec3(10, 0, 0);
        particle.direction = Vec3(1, 0, 0);
        vortex->preUpdateAffector(1.0f);
        vortex->updatePSAffector(&particle, 1.0f);
        expectForceNear(particle.position, c.position);
        expectForceNear(particle.direction, c.direction);
    }
    PSVortexAffector* vortex = PSVortexAffector::create();
    vortex->setRotationVector(Vec3(0, 1, 0));
    technique(1)->addAffector(vortex);
    PSParticle3D frozen;
    frozen.position = Vec3(10, 0, 0);
    // Axis and technique are both in place here, so the frozen flag is what holds the particle
    // still.
    frozen.frozen = true;
    vortex->preUpdateAffector(1.0f);
    vortex->updatePSAffector(&frozen, 1.0f);
    EXPECT_EQ(frozen.position, Vec3(10, 0, 0));

    PSVortexAffector* copy = PSVortexAffector::create();
    vortex->setRotationSpeed(new PSDynamicAttributeFixed(3.0f));
    vortex->copyAttributesTo(copy);
    ASSERT_NE(copy->getRotationSpeed(), nullptr);
    EXPECT_NE(copy->getRotationSpeed(), vortex->getRotationSpeed()) << "a clone of its own";
    EXPECT_EQ(copy->getRotationSpeed()->getValue(), 3.0f);
    EXPECT_EQ(copy->getRotationVector(), Vec3(0, 1, 0));
}

TEST_F(ForceAffectorsTest, TheJetSpeedsParticlesUpAlongTheirHeading) {
    struct Case {
        Vec3 direction;
        bool withAttribute;
        Vec3 expected;
    };
    // The gain is heading x acceleration x step: 2 x 1 x 0.5 = 1 on top of 2. A particle at rest
    // has no heading, so its original direction serves instead and gives 3 x 1 x 0.5 = 1.5.
    // Without an attribute the direction stays as it is.
    const Case cases[] = {
        {Vec3(2, 0, 0), true, Vec3(3, 0, 0)},
        {Vec3(0, 0, 0), true, Vec3(0, 1.5f, 0)},
        {Vec3(2, 0, 0), false, Vec3(2, 0, 0)},
    };
    for (const Case& c : cases) {
        PSJetAffector* jet = PSJetAffector::create();
        jet->setDynAcceleration(c.withAttribute ? new PSDynamicAttributeFixed(1.0f) : nullptr);
        PSParticle3D particle;
        particle.direction = c.direction;
        particle.originalDirection = Vec3(0, 3, 0);
        jet->updatePSAffector(&particle, 0.5f);
        expectForceNear(particle.direction, c.expected);
    }
    PSJetAffector* jet = PSJetAffector::create();
    jet->setDynAcceleration(new PSDynamicAttributeFixed(4.0f));
    PSJetAffector* copy = PSJetAffector::create();
    jet->copyAttributesTo(copy);
    // The source lets go of its attribute before the copy is read, so a shared pointer would show
    // up here.
    jet->setDynAcceleration(nullptr);
    ASSERT_NE(copy->getDynAcceleration(), nullptr);
    EXPECT_EQ(copy->getDynAcceleration()->getValue(), 4.0f) << "the copy owns its own attribute";
}

} // namespace
} // namespace engine
