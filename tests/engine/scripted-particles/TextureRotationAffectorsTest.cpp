// The texture animator, texture rotator and geometry rotator on single
// particles.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSTextureRotationAffectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

using TextureRotationAffectorsTest = pstest::ScriptedParticleFixture;

TEST_F(TextureRotationAffectorsTest, TextureSequencesLoopBounceOrJump) {
    // A sharedStep of 0 marks a row where each particle uses a step worked out from its own life.
    // The indexes are those seen after each frame, not counting the start.
    struct Case {
        const char* name;
        int type;
        uint16_t start;
        uint16_t end;
        float sharedStep;
        float deltaTime;
        std::vector<int> indexes;
    };
    // In the first row 0.13 falls short of the 0.25 step and 0.26 passes it, so the index moves
    // every second frame. In the second, 0.6 spans two steps but moves one cell. In the last, the
    // step is 2 / 4 = 0.5 and left-over time is kept: 0.35 stays, 0.70 moves and leaves 0.20, 0.55
    // moves and leaves 0.05, 0.40 stays, 0.75 and 0.60 move again.
    const Case cases[] = {
        {"loop on a shared step", PSTextureAnimator::TAT_LOOP, 0, 3, 0.25f, 0.13f,
         {0, 1, 1, 2, 2, 3, 3, 0, 0, 1}},
        {"one step a frame at most", PSTextureAnimator::TAT_LOOP, 0, 3, 0.25f, 0.6f, {1, 2, 3, 0, 1}},
        {"up and down", PSTextureAnimator::TAT_UP_DOWN, 2, 4, 0.0f, 0.5f, {3, 4, 3, 2, 3, 4, 3}},
        {"loop on the particle's own step", PSTextureAnimator::TAT_LOOP, 0, 3, 0.0f, 0.35f,
         {0, 1, 2, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSTextureAnimator* animator = PSTextureAnimator::create();
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.start);
        animator->setTextureCoordsEnd(c.end);
        // With a random start the first index could be any cell of the range, and the lists could
        // not be fixed.
        animator->setTextureStartRandom(false);
        if (c.sharedStep > 0.0f) {
            animator->setAnimationTimeStep(c.sharedStep);
        }
        PSParticle3D particle;
        // The life has to be set before the particle is initialised, because its own animation
        // step is derived from it there.
        particle.timeToLive = 2.0f;
        animator->initParticleForEmission(&particle);
        EXPECT_EQ(particle.textureCoordIndex, c.start);
        if (c.sharedStep == 0.0f) {
            // Life spread over the cells: 2 / 4 for a loop, 2 / 5 for up and down.
            EXPECT_FLOAT_EQ(particle.textureAnimationStep,
                            2.0f / (c.type == PSTextureAnimator::TAT_LOOP ? 4.0f : 5.0f));
        }
        std::vector<int> seen;
        for (size_t frame = 0; frame < c.indexes.size(); ++frame) {
            animator->preUpdateAffector(c.deltaTime);
            animator->updatePSAffector(&particle, c.deltaTime);
            seen.push_back(particle.textureCoordIndex);
        }
        EXPECT_EQ(seen, c.indexes);
    }
}

TEST_F(TextureRotationAffectorsTest, RandomIndexesStayInTheirRange) {
    struct Case {
        uint16_t start;
        uint16_t end;
    };
    // A range of a single cell, where start and end are equal, and one of five cells; both ends
    // count as part of the range.
    for (const Case& c : {Case{5, 5}, Case{2, 6}}) {
        PSTextureAnimator* animator = PSTextureAnimator::create();
        animator->setTextureAnimationType(PSTextureAnimator::TAT_RANDOM);
        animator->setTextureCoordsStart(c.start);
        animator->setTextureCoordsEnd(c.end);
        std::vector<bool> reached(c.end + 2, false);
        // With five equally likely cells, the chance that 400 draws miss a given one is 0.8 to the
        // power 400, far too small to make the check below fail by luck.
        for (int i = 0; i < 400; ++i) {
            PSParticle3D particle;
            particle.timeToLive = 1.0f;
            animator->initParticleForEmission(&particle);
            // The step equals the whole life instead of being divided by the number of cells, as
            // it is for the ordered sequences.
            EXPECT_FLOAT_EQ(particle.textureAnimationStep, 1.0f);
            ASSERT_GE(particle.textureCoordIndex, c.start);
            // These two checks stop the test before the index is used, so the write below stays
            // inside the vector.
            ASSERT_LE(particle.textureCoordIndex, c.end);
            reached[particle.textureCoordIndex] = true;
        }
        for (int index = c.start; index <= c.end; ++index) {
            EXPECT_TRUE(reached[index]) << index;
        }
    }
}

TEST_F(TextureRotationAffectorsTest, TheTextureRotatorWrapsOnceAboveTwoPi) {
    struct Case {
        float speed;
        bool useOwn;
        float start;
        float expected;
    };
    // A frame of 0.1 at speed 10 adds 1: 6 + 1 = 7 passes two pi and comes out as 7 - 6.2831855 =
    // 0.7168145. Going below zero is not wrapped, so 0.5 - 1 stays -0.5. The last row uses the
    // particle's speed instead: 1 + 3 * 0.1 = 1.3.
    const Case cases[] = {
        {10.0f, false, 6.0f, 0.7168145f},
        {10.0f, false, 1.0f, 2.0f},
        {-10.0f, false, 0.5f, -0.5f},
        {10.0f, true, 1.0f, 1.3f},
    };
    for (const Case& c : cases) {
        PSTextureRotator* rotator = PSTextureRotator::create();
        rotator->setRotationSpeed(new PSDynamicAttributeFixed(c.speed));
        rotator->setRotation(new PSDynamicAttributeFixed(0.25f));
        rotator->setUseOwnRotationSpeed(c.useOwn);
        PSParticle3D particle;
        rotator->initParticleForEmission(&particle);
        EXPECT_EQ(particle.zRotation, 0.25f);
        EXPECT_EQ(particle.zRotationSpeed, c.speed);
        // Emission has filled in the rotator's values; they are replaced so that each row starts
        // at a known angle, and a particle speed of 3 tells the two sources of speed apart.
        particle.zRotation = c.start;
        particle.zRotationSpeed = 3.0f;
        rotator->updatePSAffector(&particle, 0.1f);
        EXPECT_NEAR(particle.zRotation, c.expected, 1e-6f);
    }
    PSTextureRotator* rotator = PSTextureRotator::create();
    PSTextureRotator* copy = PSTextureRotator::create();
    rotator->setUseOwnRotationSpeed(true);
    rotator->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isUseOwnRotationSpeed());
    EXPECT_EQ(copy->getRotationSpeed()->getValue(), 10.0f);
    // The copy has the same value, here the default of 10, but an attribute object of its own
    // rather than a shared pointer.
    EXPECT_NE(copy->getRotationSpeed(), rotator->getRotationSpeed());
}

TEST_F(TextureRotationAffectorsTest, TheGeometryRotatorTurnsAboutTheCommonOrOwnAxis) {
    PSGeometryRotator* common = PSGeometryRotator::create();
    common->setRotationAxis(Vec3(0, 1, 0));
    common->setRotationSpeed(new PSDynamicAttributeFixed(2.0f));
    PSParticle3D particle;
    particle.orientation = Quaternion(0, 0, 0, 1);
    common->initParticleForEmission(&particle);
    EXPECT_EQ(particle.orientation, Quaternion(0, 0, 0, 1)) << "a set axis leaves the start alone";
    common->updatePSAffector(&particle, 0.5f);
    // Speed 2 over 0.5 seconds is a turn of 1 radian, and a quaternion holds the sine and cosine
    // of half the angle, hence 0.5.
    EXPECT_NEAR(particle.orientation.y, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(particle.orientation.w, std::cos(0.5f), 1e-6f);

    PSGeometryRotator* own = PSGeometryRotator::create();
    // No axis is set here, so emission draws a start orientation and an axis for the particle.
    // Neither is predictable, so only their unit length and the sign of the axis's x are checked.
    own->setUseOwnRotationSpeed(true);
    PSParticle3D drawn;
    own->initParticleForEmission(&drawn);
    const Quaternion& q = drawn.orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_NEAR(drawn.rotationAxis.length(), 1.0f, 1e-5f);
    EXPECT_GE(drawn.rotationAxis.x, 0.0f);
    EXPECT_EQ(drawn.rotationSpeed, 10.0f);
    const Vec3 axis = drawn.rotationAxis;
    // Starting again from the identity, with speed 1 for one second, makes the result depend on
    // the drawn axis alone: its x times the sine of half a radian.
    drawn.orientation = Quaternion(0, 0, 0, 1);
    drawn.rotationSpeed = 1.0f;
    own->updatePSAffector(&drawn, 1.0f);
    EXPECT_NEAR(drawn.orientation.x, axis.x * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(drawn.orientation.w, std::cos(0.5f), 1e-5f);

    PSGeometryRotator* copy = PSGeometryRotator::create();
    common->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isRotationAxisSet());
    EXPECT_EQ(copy->getRotationAxis(), Vec3(0, 1, 0));
    EXPECT_EQ(copy->getRotationSpeed()->getValue(), 2.0f);
}

} // namespace
} // namespace engine
