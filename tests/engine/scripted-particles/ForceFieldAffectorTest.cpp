// The force-field affector and its noise: the box around the affector, the
// octave sum, the dropped components, the moving box and the settings that
// switch it.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSForceFieldAffector.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using ForceFieldAffectorTest = pstest::ScriptedParticleFixture;

// The direction a resting particle at position gains in one step of dt.
Vec3 pushAt(PSForceFieldAffector* field, const Vec3& position, float dt = 0.1f) {
    PSParticle3D particle;
    particle.position = position;
    // The affector is called directly, without a technique, so callers must have prepared the
    // field themselves; an unprepared one leaves the direction at zero.
    field->updatePSAffector(&particle, dt);
    return particle.direction;
}

TEST_F(ForceFieldAffectorTest, NoiseIsNeverNegativeAndVanishesWithoutOctaves) {
    PSNoise3D noise;
    noise.initialise(3, 1.0, 1.0, 3.0);
    double largest = 0.0;
    // The 81 samples run from -6.92 to 6.92, so negative coordinates are covered too, and the
    // three axes move at different rates to leave the diagonal.
    for (int i = -40; i <= 40; ++i) {
        const double x = i * 0.173;
        const double p = noise.octave(x, x * 0.7 + 0.5, 0.5 - x * 0.3);
        const double sum = noise.noise(x, 0.5, x * 0.1);
        EXPECT_GE(p, 0.0) << x;
        EXPECT_GE(sum, 0.0) << x;
        largest = std::max(largest, sum);
    }
    // Without this check a noise that returned zero everywhere would pass the loop above.
    EXPECT_GT(largest, 0.0);
    EXPECT_GE(noise.octave(0.5, 0.5, 0.5), 0.0);
    EXPECT_EQ(noise.octave(1.0, 2.0, 3.0), 0.0) << "lattice points have no gradient contribution";

    PSNoise3D silent;
    // With zero octaves the sum has no terms, so it is zero even away from the lattice points.
    silent.initialise(0);
    EXPECT_EQ(silent.noise(0.3, 0.6, 0.9), 0.0);
}

TEST_F(ForceFieldAffectorTest, OnlyParticlesInsideTheBoxFeelAForce) {
    struct Case {
        Vec3 position;
        bool pushed;
    };
    // The default box spans -250 to 250 on every axis; its faces are inside.
    const Case cases[] = {
        {Vec3(0, 0, 0), true},       {Vec3(300, 0, 0), false},  {Vec3(0, -260, 0), false},
        {Vec3(250, 10, 20), true},   {Vec3(-250, 3, 7), true},  {Vec3(0, 0, 251), false},
    };
    PSForceFieldAffector* field = PSForceFieldAffector::create();
    field->prepare();
    EXPECT_EQ(field->getForceField().getForceFieldPositionBase(), Vec3(-250, -250, -250));
    for (const Case& c : cases) {
        const Vec3 push = pushAt(field, c.position);
        EXPECT_EQ(!push.isZero(), c.pushed) << c.position.x << " " << c.position.y << " " << c.position.z;
    }

    PSForceFieldAffector* unprepared = PSForceFieldAffector::create();
    EXPECT_TRUE(pushAt(unprepared, Vec3(0, 0, 0)).isZero()) << "no calculation before prepare";

    PSForceFieldAffector* silent = PSForceFieldAffector::create();
    silent->setOctaves(0);
    silent->prepare();
    EXPECT_TRUE(pushAt(silent, Vec3(0, 0, 0)).isZero()) << "no octaves, no noise, no force";
}

// Rebuilds the expected push from a second noise object, which works only while its settings equal
// those the field uses by default, two octaves among them.
TEST_F(ForceFieldAffectorTest, TheForceIsTheNoiseGradientScaledAndFlagsDropComponents) {
    PSNoise3D noise;
    noise.initialise(2, 1.0, 1.0, 3.0);
    // The noise is sampled in box coordinates: the origin lies 250 above the base in a box of 500,
    // which is 0.5 on each axis.
    const Vec3 m(0.5f, 0.5f, 0.5f);
    const float delta = 1.0f;
    // Each component is the noise one step ahead minus the noise one step behind, taken as a plain
    // difference without dividing by the distance of 2 between the samples.
    const Vec3 gradient(static_cast<float>(noise.noise(m.x + delta, m.y, m.z) - noise.noise(m.x - delta, m.y, m.z)),
                        static_cast<float>(noise.noise(m.x, m.y + delta, m.z) - noise.noise(m.x, m.y - delta, m.z)),
                        static_cast<float>(noise.noise(m.x, m.y, m.z + delta) - noise.noise(m.x, m.y, m.z - delta)));
    struct Case {
        bool x, y, z;
        float scaleForce;
    };
    const Case cases[] = {
        {false, false, false, 400.0f}, {false, true, false, 400.0f}, {true, false, true, 100.0f}};
    for (const Case& c : cases) {
        PSForceFieldAffector* field = PSForceFieldAffector::create();
        field->setIgnoreNegativeX(c.x);
        field->setIgnoreNegativeY(c.y);
        field->setIgnoreNegativeZ(c.z);
        field->setScaleForce(c.scaleForce);
        field->prepare();
        const Vec3 push = pushAt(field, Vec3(0, 0, 0), 0.1f);
        // Scale and time step multiply the gradient, so the factor is 400 x 0.1 = 40 in the first
        // two rows and 100 x 0.1 = 10 in the last.
        const float k = c.scaleForce * 0.1f;
        // A flagged axis expects zero whatever the sign of its gradient, and the other axes keep
        // their full value.
        EXPECT_FLOAT_EQ(push.x, c.x ? 0.0f : gradient.x * k);
        EXPECT_FLOAT_EQ(push.y, c.y ? 0.0f : gradient.y * k);
        EXPECT_FLOAT_EQ(push.z, c.z ? 0.0f : gradient.z * k);
    }
}

TEST_F(ForceFieldAffectorTest, TheBoxSwingsAlongItsMovementOnlyWhenSwitchedOn) {
    struct Case {
        Vec3 movement;
        float frequency;
        float deltaTime;
        Vec3 base;
    };
    // displacement = movement x sin(count x 2 pi / period).
    const Case cases[] = {
        {Vec3(500, 0, 0), 5.0f, 1.25f, Vec3(250, -250, -250)},
        {Vec3(0, 40, 0), 2.0f, 0.5f, Vec3(-250, -210, -250)},
        {Vec3(500, 0, 0), 0.01f, 0.016f, Vec3(-250, -250, -250)},
        {Vec3(0, 0, 0), 5.0f, 1.25f, Vec3(-250, -250, -250)},
        {Vec3(500, 0, 0), 0.0f, 1.25f, Vec3(-250, -250, -250)},
    };
    for (const Case& c : cases) {
        PSForceFieldAffector* field = PSForceFieldAffector::create();
        field->setMovementFrequency(c.frequency);
        field->setMovement(c.movement);
        // The zero period is given again after the movement, so the row also covers switching off
        // a movement that is already set.
        if (c.frequency == 0.0f) {
            field->setMovementFrequency(0.0f);
        }
        field->prepare();
        field->notifyStart();
        field->preUpdateAffector(c.deltaTime);
        const Vec3& base = field->getForceField().getForceFieldPositionBase();
        EXPECT_NEAR(base.x, c.base.x, 1e-3f);
        EXPECT_NEAR(base.y, c.base.y, 1e-3f);
        EXPECT_NEAR(base.z, c.base.z, 1e-3f);
    }
}

TEST_F(ForceFieldAffectorTest, SettingsReachTheFieldUnlessSuppressedAndAZeroWorldIsIgnored) {
    PSForceFieldAffector* field = PSForceFieldAffector::create();
    field->prepare();
    PSForceFieldCalculationFactory* calculation = field->getForceField().getForceFieldCalculationFactory();
    ASSERT_NE(calculation, nullptr);
    // A zero size is refused and the old one stays, so the box keeps its extent of 500 on each
    // axis.
    calculation->setWorldSize(Vec3(0, 0, 0));
    EXPECT_EQ(calculation->getWorldSize(), Vec3(500, 500, 500));
    EXPECT_EQ(calculation->getForceFieldSize(), 1u);

    // Lifting the suppression does not hand over what was stored meanwhile: the affector holds 5
    // while the calculation stays at 2, until the next setter passes its own value on.
    field->setSuppressGeneration(true);
    field->setOctaves(5);
    field->setSuppressGeneration(false);
    EXPECT_EQ(field->getOctaves(), 5);
    EXPECT_EQ(calculation->getOctaves(), 2) << "suppressed: stored only";
    field->setOctaves(3);
    EXPECT_EQ(calculation->getOctaves(), 3);
    field->setWorldSize(Vec3(100, 100, 100));
    EXPECT_EQ(calculation->getWorldSize(), Vec3(100, 100, 100));

    field->setForceFieldType(ForceFieldType::MATRIX);
    EXPECT_EQ(field->getForceField().getForceFieldCalculationFactory(), calculation)
        << "no precomputed grid: the calculation held stays";
    // A fresh affector with this type has no earlier calculation to keep, so prepare leaves it
    // without one and particles feel nothing.
    PSForceFieldAffector* matrix = PSForceFieldAffector::create();
    matrix->setForceFieldType(ForceFieldType::MATRIX);
    matrix->prepare();
    EXPECT_EQ(matrix->getForceField().getForceFieldCalculationFactory(), nullptr);
    EXPECT_TRUE(pushAt(matrix, Vec3(0, 0, 0)).isZero());

    PSForceFieldAffector* copy = PSForceFieldAffector::create();
    field->setMovement(Vec3(1, 2, 3));
    // The copy takes the settings, including whether a movement was set, but not the calculation
    // built from them.
    field->copyAttributesTo(copy);
    EXPECT_EQ(copy->getOctaves(), 3);
    EXPECT_EQ(copy->getWorldSize(), Vec3(100, 100, 100));
    EXPECT_EQ(copy->getForceFieldType(), ForceFieldType::MATRIX);
    EXPECT_TRUE(copy->isMovementSet());
    EXPECT_EQ(copy->getForceField().getForceFieldCalculationFactory(), nullptr) << "built at its own prepare";
}

} // namespace
} // namespace engine
