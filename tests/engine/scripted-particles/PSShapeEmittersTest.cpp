// The point, box, sphere-surface, circle and line emitters: where each puts
// its particles and which way it sends them.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace engine {
namespace {

constexpr float kTwoPi = 6.2831853f;

// The tests call an emitter directly and run no frames, so what they check is the result of
// initParticleForEmission alone, without any movement.
class PSShapeEmittersTest : public pstest::ScriptedParticleFixture {
protected:
    // Puts emitter in a started technique at the origin with speed 1, no spread.
    template <class T> T* place(T* emitter) {
        emitter->setVelocity(new PSDynamicAttributeFixed(1));
        emitter->setAngle(new PSDynamicAttributeFixed(0));
        system = technique(10, emitter);
        // With no frame to trigger them, the two notifications are sent by hand, scale first and
        // then start. A test that needs another scale, or a restart, calls them again.
        emitter->notifyRescaled(Vec3(1, 1, 1));
        emitter->notifyStart();
        return emitter;
    }

    // A new particle emitted by emitter; it lives as long as the test.
    const PSParticle3D& emitOne(PSEmitter* emitter) {
        PSParticle3D& particle = particles.emplace_back();
        emitter->initParticleForEmission(&particle);
        return particle;
    }

    PSParticleSystem3D* system = nullptr;
    // A deque keeps references to its elements valid when it grows at the end. A vector could move
    // them, and a particle returned earlier by emitOne would dangle.
    std::deque<PSParticle3D> particles;
};

TEST_F(PSShapeEmittersTest, APointEmitterStartsParticlesAtItsDerivedPosition) {
    PSPointEmitter* point = place(PSPointEmitter::create());
    // The position is set after the start and must still count for the next particle. With the
    // technique at the origin, the derived position equals the local one.
    point->setLocalPosition(Vec3(1, 2, 3));
    const PSParticle3D& particle = emitOne(point);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3));
    EXPECT_EQ(particle.originalPosition, Vec3(1, 2, 3));
}

TEST_F(PSShapeEmittersTest, ABoxPlacesParticlesInsideItFromThreeCLibraryDraws) {
    PSBoxEmitter* box = place(PSBoxEmitter::create());
    box->setWidth(10);
    box->setHeight(20);
    box->setDepth(30);
    std::srand(3);
    for (int i = 0; i < 50; ++i) {
        const PSParticle3D& particle = emitOne(box);
        // The box is centred on the emitter, so each limit is half the size set above.
        EXPECT_LE(std::fabs(particle.position.x), 5.0f);
        EXPECT_LE(std::fabs(particle.position.y), 10.0f);
        EXPECT_LE(std::fabs(particle.position.z), 15.0f);
    }
    // The first particle after seeding, replayed: three draws in x, y, z order.
    std::srand(3);
    const PSParticle3D& first = emitOne(box);
    // Emitting used up part of the sequence, so the same seed is set once more before the replay.
    std::srand(3);
    // The factor is one over 2 to the 31st and brings a draw into the range 0 to 1. A draw of half
    // that power gives 0.5, and (2 * 0.5 - 1) * 5 = 0 is the middle of the box. Separate variables
    // fix the order of the draws, which the evaluation order of function arguments would not.
    const float u1 = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    const float u2 = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    const float u3 = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    EXPECT_EQ(first.position, Vec3((2 * u1 - 1) * 5, (2 * u2 - 1) * 10, (2 * u3 - 1) * 15));
}

TEST_F(PSShapeEmittersTest, ASphereSurfacePlacesParticlesAtItsRadiusAndCanAimOutward) {
    PSSphereSurfaceEmitter* sphere = place(PSSphereSurfaceEmitter::create());
    sphere->setRadius(10);
    sphere->setAutoDirection(true);
    for (int i = 0; i < 50; ++i) {
        const PSParticle3D& particle = emitOne(sphere);
        EXPECT_NEAR(particle.position.length(), 10.0f, 1e-4f);
        // The sphere is centred on the origin, so dividing by the radius gives the outward unit
        // vector. At speed 1 the direction must equal it.
        const Vec3 outward = particle.position / 10.0f;
        EXPECT_NEAR(particle.direction.x, outward.x, 1e-5f);
        EXPECT_NEAR(particle.direction.y, outward.y, 1e-5f);
        EXPECT_NEAR(particle.direction.z, outward.z, 1e-5f);
    }
}

TEST_F(PSShapeEmittersTest, ASteppingCircleWrapsAfterAFullTurnAndStartsAgainAtARestart) {
    PSCircleEmitter* circle = place(PSCircleEmitter::create());
    circle->setRadius(10);
    circle->setRandom(false);
    circle->setStep(0.1f);
    circle->setCircleAngle(0);
    std::vector<float> angles;
    for (int i = 0; i < 63; ++i) {
        const PSParticle3D& particle = emitOne(circle);
        EXPECT_NEAR(particle.position.y, 0.0f, 1e-5f) << "the x-z plane";
        // The angle read after an emission is the one just used, because the step is added before
        // the particle is placed. The first particle is therefore at 0.1 and not at 0.
        angles.push_back(circle->getCircleAngle());
        const float onCircle = std::atan2(particle.position.z, particle.position.x);
        // atan2 answers between -pi and pi while the circle's angle runs up to a full turn. An
        // angle of 4 comes back as about -2.283; the difference of -6.283 is a whole turn, and the
        // remainder brings it to 0.
        EXPECT_NEAR(std::remainder(onCircle - angles.back(), kTwoPi), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(angles[0], 0.1f, 1e-6f);
    EXPECT_NEAR(angles[1], 0.2f, 1e-6f);
    EXPECT_NEAR(angles[61], 6.2f, 1e-4f);
    // 63 steps of 0.1 make 6.3, and 6.3 - 6.2832 = 0.0168. The tolerance is wider here because the
    // rounding of the steps adds up.
    EXPECT_NEAR(angles[62], 0.0168f, 1e-3f) << "the 63rd wraps";
    // A restart returns the walk to the angle given to setCircleAngle, here 0, so the next
    // particle is at 0.1 again.
    circle->notifyStart();
    emitOne(circle);
    EXPECT_NEAR(circle->getCircleAngle(), 0.1f, 1e-6f);
}

TEST_F(PSShapeEmittersTest, ARandomCircleDrawsItsAngleFromTheSharedEngine) {
    PSCircleEmitter* circle = place(PSCircleEmitter::create());
    circle->setRadius(1);
    // The shared engine and the replay start from one seed and stay level only if each particle
    // takes exactly two draws. One draw more or less would put the next round out of step.
    RandomHelper::getEngine().seed(11);
    std::mt19937 replay(11);
    for (int i = 0; i < 10; ++i) {
        const PSParticle3D& particle = emitOne(circle);
        const double low = replay();
        const double high = replay();
        // Two 32-bit draws form one 64-bit number, the first being the low half, which is divided
        // by 2 to the 64th and multiplied by a full turn. A low of 0 and a high of 2147483648 give
        // 0.5, which is half a turn.
        const auto angle = static_cast<float>((low + high * 4294967296.0) / 18446744073709551616.0 * 6.283185307179586);
        EXPECT_EQ(particle.position, Vec3(std::cos(angle), 0, std::sin(angle)));
        EXPECT_EQ(circle->getCircleAngle(), 0.0f) << "left unchanged";
    }
}

TEST_F(PSShapeEmittersTest, ACirclesNormalTurnsItsPlaneAndItsAutomaticDirections) {
    struct Case {
        Vec3 normal;
        // The particle's position at a quarter turn (angle pi / 2) for radius 1.
        Vec3 quarter;
    };
    // At a quarter turn the unturned circle is at (0, 0, 1). Turning +y onto +z carries that point
    // to (0, -1, 0). The last normal is opposite to +y, where a cross product gives no axis; the
    // expected point fits a half turn about x.
    for (const Case& c : {Case{Vec3(0, 1, 0), Vec3(0, 0, 1)}, Case{Vec3(0, 0, 1), Vec3(0, -1, 0)},
                          Case{Vec3(0, -1, 0), Vec3(0, 0, -1)}}) {
        SCOPED_TRACE(::testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        PSCircleEmitter* circle = place(PSCircleEmitter::create());
        circle->setRadius(1);
        circle->setRandom(false);
        // One step is a quarter turn, so the first particle after angle 0 already lands on the
        // point to be checked.
        circle->setStep(1.5707963f);
        circle->setCircleAngle(0);
        circle->setNormal(c.normal);
        circle->setAutoDirection(true);
        const PSParticle3D& particle = emitOne(circle);
        EXPECT_NEAR(particle.position.x, c.quarter.x, 1e-5f);
        EXPECT_NEAR(particle.position.y, c.quarter.y, 1e-5f);
        EXPECT_NEAR(particle.position.z, c.quarter.z, 1e-5f);
        EXPECT_NEAR(particle.direction.y, c.quarter.y, 1e-5f) << "outward along the radius";
        EXPECT_NEAR(particle.direction.z, c.quarter.z, 1e-5f);
    }
}

TEST_F(PSShapeEmittersTest, ALineWalkedInIncrementsEmitsOnePassThenStops) {
    PSLineEmitter* line = place(PSLineEmitter::create());
    line->setEnd(Vec3(100, 0, 0));
    line->setMinIncrement(10);
    line->setMaxIncrement(20);
    // Increments and deviation scale with the length of the scale vector: a
    // scale of length 1 keeps them as set.
    line->notifyRescaled(Vec3(1, 0, 0));
    std::vector<float> xs;
    // The emitter is asked before each particle whether the walk goes on. The limit of 20 ends the
    // loop even if it never says no.
    for (int i = 0; i < 20 && line->calculateRequestedParticles(1.0f) > 0; ++i) {
        xs.push_back(emitOne(line).position.x);
    }
    // Steps of 20 reach 100 with the sixth particle, counting the one at 0; steps of 10 need
    // eleven.
    ASSERT_GE(xs.size(), 6u);
    ASSERT_LE(xs.size(), 11u);
    EXPECT_EQ(xs[0], 0.0f) << "the first at the start of the line";
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_GE(xs[i] - xs[i - 1], 10.0f - 1e-4f);
        EXPECT_LE(xs[i] - xs[i - 1], 20.0f + 1e-4f);
    }
    EXPECT_GE(xs.back(), 100.0f) << "the walk ends at or beyond the end";
    EXPECT_EQ(line->calculateRequestedParticles(1.0f), 0);
    line->notifyStart();
    EXPECT_GT(line->calculateRequestedParticles(1.0f), 0) << "a restart walks again";
    EXPECT_EQ(emitOne(line).position.x, 0.0f);
}

TEST_F(PSShapeEmittersTest, LinesWithoutIncrementsPlaceAtRandomAlongOrBesideThem) {
    PSLineEmitter* line = place(PSLineEmitter::create());
    line->setEnd(Vec3(100, 0, 0));
    line->setMinIncrement(10);
    line->setMaxIncrement(10);
    // The scale (1, 1, 1) sent by place has a length of about 1.73 and would stretch the settings,
    // so a scale of length 1 replaces it.
    line->notifyRescaled(Vec3(1, 0, 0));
    for (int i = 0; i < 30; ++i) {
        const PSParticle3D& particle = emitOne(line);
        EXPECT_GE(particle.position.x, 0.0f);
        // Equal increments of 10 must not start a walk: the positions would pass 100 well before
        // the thirtieth particle.
        EXPECT_LE(particle.position.x, 100.0f);
        EXPECT_EQ(particle.position.y, 0.0f);
    }

    PSLineEmitter* wide = place(PSLineEmitter::create());
    wide->setEnd(Vec3(100, 0, 0));
    wide->setMaxDeviation(5);
    wide->notifyRescaled(Vec3(1, 0, 0));
    EXPECT_EQ(emitOne(wide).position, Vec3::ZERO) << "the first at the derived position";
    for (int i = 0; i < 30; ++i) {
        const PSParticle3D& particle = emitOne(wide);
        // The line runs along x, so the distance from it is measured in y and z alone.
        EXPECT_LE(std::hypot(particle.position.y, particle.position.z), 5.0f + 1e-4f);
        EXPECT_EQ(particle.originalPosition.y, 0.0f) << "its point on the line";
    }
}

TEST_F(PSShapeEmittersTest, ALineOfNoLengthPlacesItsParticlesAtItsDerivedPosition) {
    for (bool increments : {true, false}) {
        SCOPED_TRACE(increments);
        // No end is set, so the line has no length and gives no direction to walk along or deviate
        // from. Normalising such a direction could yield NaN, which the checks below would catch.
        PSLineEmitter* line = place(PSLineEmitter::create());
        line->setLocalPosition(Vec3(3, 4, 5));
        if (increments) {
            line->setMinIncrement(1);
            line->setMaxIncrement(2);
        }
        line->setMaxDeviation(2);
        line->notifyRescaled(Vec3(1, 1, 1));
        for (int i = 0; i < 4; ++i) {
            const PSParticle3D& particle = emitOne(line);
            EXPECT_EQ(particle.position, Vec3(3, 4, 5));
            EXPECT_FALSE(std::isnan(particle.originalPosition.x));
        }
    }
}

TEST_F(PSShapeEmittersTest, ShapeSettingsSurviveAClone) {
    PSBoxEmitter* box = place(PSBoxEmitter::create());
    box->setDepth(8);
    EXPECT_EQ(box->clone()->getDepth(), 8.0f);
    PSSphereSurfaceEmitter* sphere = place(PSSphereSurfaceEmitter::create());
    sphere->setRadius(3);
    EXPECT_EQ(sphere->clone()->getRadius(), 3.0f);
    PSCircleEmitter* circle = place(PSCircleEmitter::create());
    circle->setNormal(Vec3(0, 0, 1));
    circle->setCircleAngle(1);
    PSCircleEmitter* circleCopy = circle->clone();
    // The orientation is derived from the normal, so the copy must carry the result over for its
    // plane to match.
    EXPECT_EQ(circleCopy->getOrientation(), circle->getOrientation());
    EXPECT_EQ(circleCopy->getCircleAngle(), 1.0f);
    // A zero vector has no direction to turn to, so the answer must be the identity rotation: no
    // vector part and w = 1.
    const Quaternion none = rotationBetweenVectors(Vec3(0, 1, 0), Vec3::ZERO);
    EXPECT_EQ(Vec3(none.x, none.y, none.z), Vec3::ZERO);
    EXPECT_NEAR(none.w, 1.0f, 1e-6f);
}

} // namespace
} // namespace engine
