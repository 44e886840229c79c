#pragma once
// Colliders keep particles on one side of a plane, a box or a sphere and make
// them bounce off it or slide along it; a collision sets the particle's
// collided event flag. The inter-particle collider only carries settings.
// Depends on: PSAffector, AABB.

#include "engine/math/AABB.h"
#include "engine/scripted-particles/PSAffector.h"

namespace engine {

// What every collider shares; no script creates it by itself.
class PSBaseCollider : public PSAffector {
public:
    enum IntersectionType {
        IT_POINT = 0,
        IT_BOX = 1,
    };
    enum CollisionType {
        CT_NONE = 0,
        CT_BOUNCE = 1,
        CT_FLOW = 2,
    };

    // The length of this frame's step.
    void preUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setFriction(float friction) { _friction = friction; }
    float getFriction() const { return _friction; }
    void setBouncyness(float bouncyness) { _bouncyness = bouncyness; }
    float getBouncyness() const { return _bouncyness; }
    void setIntersectionType(const IntersectionType& type) { _intersectionType = type; }
    IntersectionType getIntersectionType() const { return _intersectionType; }
    void setCollisionType(const CollisionType& type) { _collisionType = type; }
    CollisionType getCollisionType() const { return _collisionType; }
    float getVelocityScale() const { return _velocityScale; }

    // The box of the sizes centred on position.
    static void populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth);
    // A visual particle's rotation speeds scaled by 1 - friction, their sense
    // reversed at random; other kinds are left alone.
    void calculateRotationSpeedAfterCollision(PSParticle3D* particle) const;

protected:
    PSBaseCollider() = default;

    // After the kind's direction change: the rotation, then the collided flag.
    void finishCollision(PSParticle3D* particle) const;

    float _friction = 0.0f;
    float _bouncyness = 1.0f;
    IntersectionType _intersectionType = IT_POINT;
    CollisionType _collisionType = CT_BOUNCE;
    float _velocityScale = 1.0f;
};

// normal . point + d: a signed distance for a unit normal.
struct PSColliderPlane {
    void redefine(const Vec3& planeNormal, const Vec3& point) {
        normal = planeNormal;
        d = -planeNormal.dot(point);
    }
    float getDistance(const Vec3& point) const { return normal.dot(point) + d; }

    Vec3 normal;
    float d = 0.0f;
};

class PSPlaneCollider : public PSBaseCollider {
public:
    static PSPlaneCollider* create();

    // Places the plane again through the derived position; the scale is not kept.
    void notifyRescaled(const Vec3& scale) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // The plane through the collider's derived position at this moment.
    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const PSColliderPlane& getPlane() const { return _plane; }

private:
    void collide(PSParticle3D* particle, float deltaTime);

    Vec3 _normal;
    Vec3 _predictedPosition;
    PSColliderPlane _plane;
};

class PSBoxCollider : public PSBaseCollider {
public:
    static PSBoxCollider* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setWidth(float width) { _width = width; }
    float getWidth() const { return _width; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }

private:
    void collide(PSParticle3D* particle);

    float _width = 100.0f;
    float _height = 100.0f;
    float _depth = 100.0f;
    float _xmin = 0.0f;
    float _xmax = 0.0f;
    float _ymin = 0.0f;
    float _ymax = 0.0f;
    float _zmin = 0.0f;
    float _zmax = 0.0f;
    AABB _box;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

class PSSphereCollider : public PSBaseCollider {
public:
    static PSSphereCollider* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }
    // The radius with the affector's mean scale.
    float scaledRadius() const;

private:
    void collide(PSParticle3D* particle, const Vec3& offset, float distance, float radius);

    float _radius = 100.0f;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

// Carries its settings and copies them; it changes no particle.
class PSParticle3DInterParticleCollider : public PSBaseCollider {
public:
    enum InterParticleCollisionResponse {
        IPCR_AVERAGE_VELOCITY = 0,
        IPCR_ANGLE_BASED_VELOCITY = 1,
    };

    static PSParticle3DInterParticleCollider* create();

    void copyAttributesTo(PSAffector* affector) override;

    void setAdjustment(float adjustment) { _adjustment = adjustment; }
    float getAdjustment() const { return _adjustment; }
    void setInterParticleCollisionResponse(InterParticleCollisionResponse response) { _response = response; }
    InterParticleCollisionResponse getInterParticleCollisionResponse() const { return _response; }

private:
    float _adjustment = 1.0f;
    InterParticleCollisionResponse _response = IPCR_AVERAGE_VELOCITY;
};

} // namespace engine
