// The motion affectors (align, path follower, particle follower, line,
// randomiser) and the flocking affectors, on particles handed to them in
// order as a technique walks its pool.

#include "tests/engine/scripted-particles/AffectorTestSupport.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSFlockingAffectors.h"
#include "engine/scripted-particles/PSMotionAffectors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace engine {
namespace {

using MotionAffectorsTest = pstest::ScriptedParticleFixture;
using FlockingAffectorsTest = pstest::ScriptedParticleFixture;

// The default tolerance of 1e-4 suits results reached in one step. The path follower's check
// loosens it to 1e-3, because its position is the sum of twelve steps of 0.1 and rounding adds up.
void expectMotionNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    pstest::expectNear(actual, expected, tolerance);
}

// One frame of an affector over the particles, in order.
void frame(PSAffector* affector, std::vector<PSParticle3D>& particles, float dt) {
    // The pre and post calls run even when the vector is empty, so a frame without particles still
    // opens and closes. The randomiser and flock centring tests use that to advance an affector's
    // own state alone.
    affector->preUpdateAffector(dt);
    for (size_t i = 0; i < particles.size(); ++i) {
        // The third argument is true for index 0 alone. Affectors that compare a particle with the
        // one before it, or spare the first one, depend on this flag and on the order of the
        // calls.
        affector->processParticle(&particles[i], dt, i == 0);
    }
    affector->postUpdateAffector(dt);
}

// The expected axes are the normalised steps back to the previous particle. The second sits at (0,
// 2, 0) and looks back at the origin, giving (0, -1, 0); the third at (0, 2, 4) looks back at (0,
// 2, 0), giving (0, 0, -1). The first has nothing to look back at and gets a zero axis. With
// resize on, the heights become the distances 2 and 4, while the first keeps its 1.
TEST_F(MotionAffectorsTest, AlignPointsEachParticleAtThePreviousOne) {
    struct Case {
        bool resize;
        std::vector<Vec3> axes;
        std::vector<float> heights;
    };
    const Case cases[] = {
        {false, {Vec3(0, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1)}, {1, 1, 1}},
        {true, {Vec3(0, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1)}, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        PSAlignAffector* align = PSAlignAffector::create();
        align->setResize(c.resize);
        std::vector<PSParticle3D> particles(3);
        const Vec3 positions[] = {Vec3(0, 0, 0), Vec3(0, 2, 0), Vec3(0, 2, 4)};
        for (size_t i = 0; i < 3; ++i) {
            particles[i].position = positions[i];
            // No component starts at zero, so a zero axis on the first particle shows that x, y
            // and z were written, and the 0.5 left in w shows that it was not.
            particles[i].orientation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        }
        frame(align, particles, 0.1f);
        for (size_t i = 0; i < 3; ++i) {
            const Quaternion& q = particles[i].orientation;
            expectMotionNear(Vec3(q.x, q.y, q.z), c.axes[i]);
            EXPECT_EQ(q.w, 0.5f) << "w is left as it was";
            EXPECT_FLOAT_EQ(particles[i].height, c.heights[i]);
        }
    }
}

TEST_F(MotionAffectorsTest, FollowersMoveAlongThePathOrKeepTheirSpacing) {
    PSPathFollower* path = PSPathFollower::create();
    path->addPoint(Vec3(0, 0, 0));
    path->addPoint(Vec3(10, 0, 0));
    struct Case {
        float life;
        Vec3 expected;
    };
    for (const Case& c : {Case{1.0f, Vec3(15, 2, 0)}, Case{0.0f, Vec3(5, 2, 0)}}) {
        PSParticle3D particle;
        particle.position = Vec3(5, 2, 0);
        particle.totalTimeToLive = c.life;
        particle.timeToLive = c.life;
        // Twelve steps of 0.1 outlast the life of 1, so the last ones must add nothing. The
        // particle is carried by the path's displacement, not placed on the path: 5 + 10 gives x =
        // 15 and its y of 2 stays. A total life of 0 leaves it where it was.
        for (int step = 0; step < 12; ++step) {
            path->updatePSAffector(&particle, 0.1f);
            particle.timeToLive -= 0.1f;
        }
        expectMotionNear(particle.position, c.expected, 1e-3f);
    }
    PSPathFollower* copy = PSPathFollower::create();
    // The copy starts with a point of its own, so a count of 2 afterwards, not 3, shows that
    // copying replaces the path instead of appending to it.
    copy->addPoint(Vec3(7, 7, 7));
    path->copyAttributesTo(copy);
    ASSERT_EQ(copy->getPath().getNumPoints(), 2);
    EXPECT_EQ(copy->getPath().getPoint(1), Vec3(10, 0, 0));

    PSParticleFollower* follower = PSParticleFollower::create();
    std::vector<PSParticle3D> chain(3);
    chain[0].position = Vec3(0, 0, 0);
    chain[1].position = Vec3(30, 0, 0);
    // Spacing is measured after the particle ahead has been moved. From (9.999, 0, 0) this one is
    // about 4.47 away; from the old (30, 0, 0) it would be about 18.4.
    chain[2].position = Vec3(12, 4, 0);
    frame(follower, chain, 0.1f);
    EXPECT_EQ(chain[0].position, Vec3(0, 0, 0));
    expectMotionNear(chain[1].position, Vec3(9.999f, 0, 0));
    // Under 5 units from the corrected one: left alone.
    EXPECT_EQ(chain[2].position, Vec3(12, 4, 0));
}

TEST_F(MotionAffectorsTest, TheRandomiserJittersOnItsStepsOnly) {
    struct Case {
        bool direction;
        bool frozen;
        float timeStep;
        int liveParticles;
        bool changed;
    };
    // The cases change one thing at a time from the first: no live particle in the system,
    // position instead of direction, a frozen particle, and a time step of 0.5 that a second frame
    // of 0.1 does not reach.
    const Case cases[] = {
        {true, false, 0.0f, 1, true},  {true, false, 0.0f, 0, false}, {false, false, 0.0f, 1, true},
        {false, true, 0.0f, 1, false}, {true, false, 0.5f, 1, false},
    };
    for (const Case& c : cases) {
        PSPointEmitter* emitter = pointEmitter(static_cast<float>(c.liveParticles) * 1000.0f, 10);
        PSParticleSystem3D* system = technique(1, emitter);
        system->startParticleSystem();
        system->update(0.1f);
        // The randomiser's result depends on its system's live count, so the count is established
        // here before the affector is attached.
        ASSERT_EQ(system->getAliveParticleCount(), c.liveParticles);
        PSRandomiser* randomiser = PSRandomiser::create();
        randomiser->setMaxDeviationX(1.0f);
        randomiser->setMaxDeviationY(2.0f);
        randomiser->setMaxDeviationZ(3.0f);
        randomiser->setRandomDirection(c.direction);
        randomiser->setTimeStep(c.timeStep);
        system->addAffector(randomiser);
        // A first frame spends the step that is due when the randomiser is made.
        std::vector<PSParticle3D> none;
        frame(randomiser, none, 0.1f);
        // These particles are separate from the system's own pool; the system supplies just the
        // live count. They start with zero position and direction, so a nonzero value can come
        // from the jitter alone.
        std::vector<PSParticle3D> particles(1);
        particles[0].frozen = c.frozen;
        frame(randomiser, particles, 0.1f);
        EXPECT_EQ(!particles[0].position.isZero() || !particles[0].direction.isZero(), c.changed);
        // The mode picks one target, and the other must stay zero: direction mode leaves the
        // position alone, and position mode leaves the direction alone.
        EXPECT_TRUE(c.direction ? particles[0].position.isZero() : particles[0].direction.isZero());
        EXPECT_LE(std::fabs(particles[0].direction.z), 3.0f);
    }
}

TEST_F(MotionAffectorsTest, TheLineDriftsAwayFromTheFirstParticleOnly) {
    PSLineAffector* line = PSLineAffector::create();
    EXPECT_FLOAT_EQ(line->getScaledMaxDeviation(), 1.0f) << "the constructor's pair until a setter runs";
    // The scaled value is the deviation times the length of the scale vector. With scale (1, 1, 1)
    // that is 2 * 1.7320508 = 3.4641016, and with (0, 3, 4) it is 2 * 5 = 10.
    line->setMaxDeviation(2.0f);
    EXPECT_FLOAT_EQ(line->getScaledMaxDeviation(), 3.4641016f);
    line->notifyRescaled(Vec3(0, 3, 4));
    EXPECT_FLOAT_EQ(line->getScaledMaxDeviation(), 10.0f);
    // Going back to unit scale makes 3.4641016 the bound for the displacements checked below.
    line->notifyRescaled(Vec3(1, 1, 1));
    line->setEnd(Vec3(0, 0, 10));
    line->setDrift(1.0f);
    // A step of 0.05 is shorter than the frame of 0.1, so the single frame below is enough for a
    // displacement to fall due.
    line->setTimeStep(0.05f);
    PSParticleSystem3D* system = technique(8, pointEmitter(8000, 10));
    system->startParticleSystem();
    system->update(0.1f);
    system->addAffector(line);
    std::vector<PSParticle3D> particles(8);
    for (PSParticle3D& particle : particles) {
        // Position and original position are set far apart on purpose: a displaced particle lands
        // near (1, 2, 3), so it can't be mistaken for one left at (50, 50, 50).
        particle.position = Vec3(50, 50, 50);
        particle.originalPosition = Vec3(1, 2, 3);
    }
    frame(line, particles, 0.1f);
    EXPECT_EQ(particles[0].position, Vec3(50, 50, 50)) << "the first is never displaced";
    int moved = 0;
    for (size_t i = 1; i < particles.size(); ++i) {
        // A particle may be left in place by chance, so those are skipped; the check on moved
        // afterwards keeps the loop from passing without having tested anything.
        if (particles[i].position == Vec3(50, 50, 50)) {
            continue;
        }
        moved += 1;
        const Vec3 offset = particles[i].position - Vec3(1, 2, 3);
        EXPECT_NEAR(offset.z, 0.0f, 1e-5f) << "sideways to the line";
        EXPECT_LE(offset.length(), 3.4641016f + 1e-5f);
    }
    EXPECT_GT(moved, 0);
    PSLineAffector* copy = PSLineAffector::create();
    // With its own scale the copy would reach 2 * sqrt(12), about 6.93. Getting 3.4641016 shows
    // that the scale is copied along with the deviation.
    copy->notifyRescaled(Vec3(2, 2, 2));
    line->copyAttributesTo(copy);
    EXPECT_FLOAT_EQ(copy->getScaledMaxDeviation(), 3.4641016f) << "recomputed with the copied scale";
    EXPECT_EQ(copy->getDrift(), 1.0f);
}

TEST_F(FlockingAffectorsTest, FlockCenteringPullsTowardsLastFramesCentre) {
    PSFlockCenteringAffector* flock = PSFlockCenteringAffector::create();
    flock->setLocalPosition(Vec3(5, 0, 0));
    std::vector<PSParticle3D> particles(2);
    particles[1].position = Vec3(2, 0, 0);
    frame(flock, particles, 0.5f);
    // The first frame pulls to the affector.
    expectMotionNear(particles[0].direction, Vec3(2.5f, 0, 0));
    // The pull is the offset to the centre times the frame time: (5 - 2) * 0.5 = 1.5 here, and (5
    // - 0) * 0.5 = 2.5 for the particle at the origin.
    expectMotionNear(particles[1].direction, Vec3(1.5f, 0, 0));

    PSFlockCenteringAffector* copy = PSFlockCenteringAffector::create();
    // Copied after the first frame, whose positions 0 and 2 sum to 2 over two particles. The
    // copy's next frame therefore centres on (1, 0, 0), not on the affector's (5, 0, 0).
    flock->copyAttributesTo(copy);
    std::vector<PSParticle3D> single(1);
    frame(copy, single, 0.5f);
    EXPECT_EQ(copy->getAverage(), Vec3(1, 0, 0)) << "the copy carries the running sum";
    expectMotionNear(single[0].direction, Vec3(0.5f, 0, 0));
    frame(flock, single, 0.5f);
    EXPECT_EQ(flock->getAverage(), copy->getAverage());

    std::vector<PSParticle3D> none;
    // Two empty frames are needed. The first still averages the particle seen in the frame before
    // it; only the second follows a frame that counted none and falls back to the affector's
    // position.
    frame(flock, none, 0.5f);
    frame(flock, none, 0.5f);
    EXPECT_EQ(flock->getAverage(), Vec3(5, 0, 0)) << "after a frame without particles: the affector";

    PSVelocityMatchingAffector* matching = PSVelocityMatchingAffector::create();
    PSCollisionAvoidanceAffector* avoidance = PSCollisionAvoidanceAffector::create();
    // The two radii differ from each other, so each copy is checked against its own value.
    // Processing a particle with either affector must leave its position and direction as they
    // were.
    matching->setRadius(7.0f);
    avoidance->setRadius(9.0f);
    std::vector<PSParticle3D> untouched(1);
    untouched[0].position = Vec3(1, 2, 3);
    untouched[0].direction = Vec3(4, 5, 6);
    frame(matching, untouched, 0.5f);
    frame(avoidance, untouched, 0.5f);
    EXPECT_EQ(untouched[0].position, Vec3(1, 2, 3));
    EXPECT_EQ(untouched[0].direction, Vec3(4, 5, 6));
    PSVelocityMatchingAffector* matchingCopy = PSVelocityMatchingAffector::create();
    PSCollisionAvoidanceAffector* avoidanceCopy = PSCollisionAvoidanceAffector::create();
    matching->copyAttributesTo(matchingCopy);
    avoidance->copyAttributesTo(avoidanceCopy);
    EXPECT_EQ(matchingCopy->getRadius(), 7.0f);
    EXPECT_EQ(avoidanceCopy->getRadius(), 9.0f);
}

} // namespace
} // namespace engine
