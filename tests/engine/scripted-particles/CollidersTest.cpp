// The colliders on single particles: the plane, box and sphere responses,
// the inclusive bounds, the scaled sphere radius, the rotation after a
// collision and the inter-particle collider that changes nothing.

#include "tests/engine/scripted-particles/AffectorTestSupport.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSColliders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

using CollidersTest = pstest::ScriptedParticleFixture;

// Runs a freshly created collider for one frame on a fresh particle, then compares position,
// velocity and collision flag with values worked out by hand. Tables of cases pass through step(),
// which performs the two calls of a frame in order and returns the result as an Outcome; the
// rotation test makes the same two calls itself, because it needs fields that Outcome lacks. With
// a frame of 1/60 second, a speed of 60 moves a particle by 1 unit, so the expected positions can
// be read directly from the tables.
constexpr float kColliderFrame = 1.0f / 60.0f;

// The default tolerance absorbs the rounding of 1/60, which has no exact float value; exact
// comparison would make results such as a move of 1 unit depend on that rounding.
void expectColliderNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    pstest::expectNear(actual, expected, tolerance);
}

// What a collider may change in one frame. It serves both as the result of step() and as the
// expected value in the tables, so an expected entry lists position, direction and flag in this
// order.
struct Outcome {
    Vec3 position;
    Vec3 direction;
    bool collided;
};

// Puts a new particle through one frame of the collider. The particle starts without earlier event
// flags, so PEF_COLLIDED afterwards can only come from this collider. The particle is not moved by
// its own velocity here: any change of position in the outcome is the collider's doing. Its size
// stays at the default, which matters for box intersection.
Outcome step(PSBaseCollider* collider, Vec3 position, Vec3 direction, float dt = kColliderFrame) {
    PSParticle3D particle;
    particle.position = position;
    particle.direction = direction;
    collider->preUpdateAffector(dt);
    collider->updatePSAffector(&particle, dt);
    return {particle.position, particle.direction, (particle.eventFlags & PEF_COLLIDED) != 0};
}

TEST_F(CollidersTest, ThePlaneBouncesFlowsOrHoldsParticlesInPlace) {
    struct Case {
        const char* name;
        Vec3 normal;
        bool setNormal;
        PSBaseCollider::CollisionType type;
        PSBaseCollider::IntersectionType intersection;
        Vec3 position;
        Vec3 direction;
        Outcome expected;
    };
    // The plane passes through the origin. At y 0.5 with speed -60 the next step would end at
    // -0.5, so the bounce is applied early: the position stays and -60 becomes 30 through the
    // bouncyness of 0.5. At y -1 the particle is already past the plane and is also moved back one
    // step, to 0. Flow raises it from 0.5 to 1.5 and keeps the velocity. At y 5 the next step ends
    // at 4, which is no collision.
    const Case cases[] = {
        {"unset normal: moved back a step", Vec3(), false, PSBaseCollider::CT_NONE, PSBaseCollider::IT_POINT,
         Vec3(3, 4, 5), Vec3(60, 0, 0), {Vec3(2, 4, 5), Vec3(60, 0, 0), true}},
        {"bounce before crossing", Vec3(0, 1, 0), true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT,
         Vec3(0, 0.5f, 0), Vec3(0, -60, 0), {Vec3(0, 0.5f, 0), Vec3(0, 30, 0), true}},
        {"bounce below the plane", Vec3(0, 1, 0), true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT,
         Vec3(0, -1, 0), Vec3(0, -60, 0), {Vec3(0, 0, 0), Vec3(0, 30, 0), true}},
        {"flow along the normal", Vec3(0, 1, 0), true, PSBaseCollider::CT_FLOW, PSBaseCollider::IT_POINT,
         Vec3(0, 0.5f, 0), Vec3(0, -60, 0), {Vec3(0, 1.5f, 0), Vec3(0, -60, 0), true}},
        {"far above", Vec3(0, 1, 0), true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT, Vec3(0, 5, 0),
         Vec3(0, -60, 0), {Vec3(0, 5, 0), Vec3(0, -60, 0), false}},
        {"box intersection detects nothing", Vec3(0, 1, 0), true, PSBaseCollider::CT_BOUNCE,
         PSBaseCollider::IT_BOX, Vec3(0, -1, 0), Vec3(0, -60, 0), {Vec3(0, -1, 0), Vec3(0, -60, 0), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSPlaneCollider* plane = PSPlaneCollider::create();
        // Leaving the normal unset is a case of its own: the particle counts as collided wherever
        // it is, here at (3, 4, 5), and CT_NONE still takes back the step of 1 along x.
        if (c.setNormal) {
            plane->setNormal(c.normal);
        }
        plane->setBouncyness(0.5f);
        plane->setCollisionType(c.type);
        plane->setIntersectionType(c.intersection);
        const Outcome outcome = step(plane, c.position, c.direction);
        expectColliderNear(outcome.position, c.expected.position);
        expectColliderNear(outcome.direction, c.expected.direction);
        EXPECT_EQ(outcome.collided, c.expected.collided);
    }
    PSPlaneCollider* plane = PSPlaneCollider::create();
    plane->setNormal(Vec3(0, 1, 0));
    // Scaling a collider that sits at the origin must leave it there.
    plane->notifyRescaled(Vec3(3, 3, 3));
    EXPECT_EQ(plane->getDerivedPosition(), Vec3(0, 0, 0));
    PSPlaneCollider* copy = PSPlaneCollider::create();
    // This position has to be overwritten by the copy. If the plane were built from the target's
    // old position, its d would be 2 in magnitude instead of 0.
    copy->setLocalPosition(Vec3(0, 2, 0));
    plane->copyAttributesTo(copy);
    EXPECT_EQ(copy->getNormal(), Vec3(0, 1, 0));
    EXPECT_EQ(copy->getPlane().d, 0.0f) << "the plane goes through the position copied from the source";
}

// The inner cases collide when the particle is about to leave the box or is outside it, the outer
// case when it is inside. At x 49.5 a step of 1 would end at 50.5, beyond the face at 50. Bounce
// then turns 60 into -30 and also halves the sideways speed, 6 to 3. Flow removes the speed into
// the face and turns the sideways 6 into -1.5, which is 6 times the friction of 0.25 with the sign
// changed.
TEST_F(CollidersTest, TheBoxKeepsParticlesInOrOutThroughTheNearestFace) {
    struct Case {
        const char* name;
        bool inner;
        PSBaseCollider::CollisionType type;
        PSBaseCollider::IntersectionType intersection;
        Vec3 position;
        Vec3 direction;
        Outcome expected;
    };
    // A box of 100 at the origin: faces at -50 and 50.
    const Case cases[] = {
        {"inner bounce at +x", true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT, Vec3(49.5f, 0, 0),
         Vec3(60, 6, 0), {Vec3(49.5f, 0, 0), Vec3(-30, 3, 0), true}},
        {"inner flow at +x", true, PSBaseCollider::CT_FLOW, PSBaseCollider::IT_POINT, Vec3(49.5f, 0, 0),
         Vec3(60, 6, 0), {Vec3(49.5f, 0, 0), Vec3(0, -1.5f, 0), true}},
        {"on a face is inside", true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT, Vec3(50, 0, 0),
         Vec3(0, 0, 0), {Vec3(50, 0, 0), Vec3(0, 0, 0), false}},
        {"outer: inside moves back", false, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_POINT,
         Vec3(0, 0, 45), Vec3(0, 0, -60), {Vec3(0, 0, 46), Vec3(0, 0, 30), true}},
        {"box of the particle touches", true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_BOX,
         Vec3(0, -50.5f, 0), Vec3(0, 0, 0), {Vec3(0, -50.5f, 0), Vec3(0, 0, 0), false}},
        {"box of the particle outside", true, PSBaseCollider::CT_BOUNCE, PSBaseCollider::IT_BOX,
         Vec3(0, -52, 0), Vec3(0, -60, 0), {Vec3(0, -51, 0), Vec3(0, 30, 0), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSBoxCollider* box = PSBoxCollider::create();
        box->setInnerCollision(c.inner);
        box->setCollisionType(c.type);
        // With IT_BOX the particle's own extent counts: at y -50.5 its box still reaches the face
        // at -50 and nothing happens, while at -52 it is fully outside, so it is moved back to -51
        // and its speed of -60 becomes 30.
        box->setIntersectionType(c.intersection);
        box->setBouncyness(0.5f);
        box->setFriction(0.25f);
        const Outcome outcome = step(box, c.position, c.direction);
        expectColliderNear(outcome.position, c.expected.position);
        expectColliderNear(outcome.direction, c.expected.direction);
        EXPECT_EQ(outcome.collided, c.expected.collided);
    }
}

TEST_F(CollidersTest, TheSphereUsesItsMeanScaledRadius) {
    PSSphereCollider* scaled = PSSphereCollider::create();
    scaled->notifyRescaled(Vec3(2, 2, 2));
    // The radius is 199.98 and not a round 200, and the flow case below expects a particle at
    // exactly that distance from the centre.
    EXPECT_FLOAT_EQ(scaled->scaledRadius(), 199.98f);
    struct Case {
        const char* name;
        bool inner;
        PSBaseCollider::CollisionType type;
        Vec3 position;
        Vec3 direction;
        Outcome expected;
    };
    // Outer flow pushes a particle along the line from the centre, so (0, 50, 0) ends at height
    // 199.98. At the centre that line has no direction: the particle stays but is still flagged.
    // In the inner case 199.5 plus a step of 1 passes the surface, and with the bouncyness left at
    // its default the speed turns round in full, 60 to -60.
    const Case cases[] = {
        {"outer flow puts it on the surface", false, PSBaseCollider::CT_FLOW, Vec3(0, 50, 0), Vec3(0, 0, 0),
         {Vec3(0, 199.98f, 0), Vec3(0, 0, 0), true}},
        {"outer flow at the centre stays", false, PSBaseCollider::CT_FLOW, Vec3(0, 0, 0), Vec3(0, 0, 0),
         {Vec3(0, 0, 0), Vec3(0, 0, 0), true}},
        {"inner bounce at the surface", true, PSBaseCollider::CT_BOUNCE, Vec3(199.5f, 0, 0), Vec3(60, 0, 0),
         {Vec3(199.5f, 0, 0), Vec3(-60, 0, 0), true}},
        {"inner, well inside", true, PSBaseCollider::CT_BOUNCE, Vec3(100, 0, 0), Vec3(60, 0, 0),
         {Vec3(100, 0, 0), Vec3(60, 0, 0), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSSphereCollider* sphere = PSSphereCollider::create();
        sphere->notifyRescaled(Vec3(2, 2, 2));
        sphere->setInnerCollision(c.inner);
        sphere->setCollisionType(c.type);
        const Outcome outcome = step(sphere, c.position, c.direction);
        expectColliderNear(outcome.position, c.expected.position, 1e-3f);
        expectColliderNear(outcome.direction, c.expected.direction);
        EXPECT_EQ(outcome.collided, c.expected.collided);
    }
}

TEST_F(CollidersTest, RotationAfterACollisionAndTheInterParticleCollider) {
    struct Case {
        ParticleKind kind;
        float friction;
        float magnitude;
    };
    // Friction takes its share of the rotation speed: 2 * (1 - 0.75) = 0.5, and without friction
    // the 2 remains. The emitter particle has the same friction but must come out unchanged.
    const Case cases[] = {
        {ParticleKind::VISUAL, 0.0f, 2.0f},
        {ParticleKind::VISUAL, 0.75f, 0.5f},
        {ParticleKind::EMITTER, 0.75f, 2.0f},
    };
    for (const Case& c : cases) {
        // The normal is left unset, so the default particle counts as a collision without any
        // placing.
        PSPlaneCollider* plane = PSPlaneCollider::create();
        plane->setFriction(c.friction);
        PSParticle3D particle;
        particle.particleKind = c.kind;
        particle.rotationSpeed = 2.0f;
        particle.zRotationSpeed = -2.0f;
        plane->preUpdateAffector(kColliderFrame);
        plane->updatePSAffector(&particle, kColliderFrame);
        // Only the size is checked, since the sense of rotation may turn. Both speeds must get the
        // same signed factor, which is why the next check ties z to the negative of the other.
        EXPECT_FLOAT_EQ(std::fabs(particle.rotationSpeed), c.magnitude);
        EXPECT_FLOAT_EQ(particle.zRotationSpeed, -particle.rotationSpeed);
        if (c.kind != ParticleKind::VISUAL) {
            EXPECT_EQ(particle.rotationSpeed, 2.0f) << "an emitter particle keeps its rotation";
        }
    }

    PSParticle3DInterParticleCollider* collider = PSParticle3DInterParticleCollider::create();
    collider->setAdjustment(3.0f);
    collider->setInterParticleCollisionResponse(PSParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
    const Outcome outcome = step(collider, Vec3(1, 2, 3), Vec3(4, 5, 6));
    // Compared exactly rather than within a tolerance, because this collider may not touch the
    // particle at all, even with an adjustment and a response set.
    EXPECT_EQ(outcome.position, Vec3(1, 2, 3));
    EXPECT_EQ(outcome.direction, Vec3(4, 5, 6));
    EXPECT_FALSE(outcome.collided);
    PSParticle3DInterParticleCollider* copy = PSParticle3DInterParticleCollider::create();
    collider->copyAttributesTo(copy);
    EXPECT_EQ(copy->getAdjustment(), 3.0f);
    EXPECT_EQ(copy->getInterParticleCollisionResponse(),
              PSParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
}

} // namespace
} // namespace engine
