/*
 * Keeps particles on one side of a plane, box or sphere by testing where they are and where their
 * next step would take them. preUpdateAffector has to run first, as it sets the velocity scale,
 * and for a box the bounds, that updatePSAffector reads for each particle. A particle already
 * across the surface is moved back one step before collide; one about to cross is left in place.
 * collide then bounces or slides it by the collision type, and finishCollision changes its spin
 * and flags it. The copyAttributesTo chain passes on settings, not these per-update values.
 */
#include "engine/scripted-particles/PSColliders.h"

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

namespace engine {

void PSBaseCollider::preUpdateAffector(float deltaTime) {
    PSParticleSystem3D* system = ownerSystem();
    // Worked out once per update and shared by the particles tested after it. With a scale of 1.5
    // and a deltaTime of 0.02 it is 0.03, so a direction of length 10 gives a step of 0.3. A
    // collider without a system counts as unscaled.
    _velocityScale = (system ? system->getScaleVelocity() : 1.0f) * deltaTime;
}

void PSBaseCollider::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* collider = dynamic_cast<PSBaseCollider*>(affector);
    // A target that is no collider still receives the general affector attributes copied above;
    // only the collider settings are left out.
    if (!collider) {
        return;
    }
    collider->_friction = _friction;
    collider->_bouncyness = _bouncyness;
    collider->_intersectionType = _intersectionType;
    collider->_collisionType = _collisionType;
}

void PSBaseCollider::populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth) {
    // The position is the centre, so half of each size goes to either side: width 4 around x = 1
    // spans -1 to 3.
    const Vec3 half(width * 0.5f, height * 0.5f, depth * 0.5f);
    box.set(position - half, position + half);
}

void PSBaseCollider::calculateRotationSpeedAfterCollision(PSParticle3D* particle) const {
    if (particle->particleKind != ParticleKind::VISUAL) {
        return;
    }
    // Both outcomes have the same magnitude, and the random draw picks the sign, so a hit may
    // reverse the spin. Friction 0.2 gives 0.8 or -0.8; friction 1 stops the spin. The same factor
    // goes to both speeds.
    const float factor = cRandomFraction() > 0.5f ? 1.0f - _friction : _friction - 1.0f;
    particle->rotationSpeed *= factor;
    particle->zRotationSpeed *= factor;
}

void PSBaseCollider::finishCollision(PSParticle3D* particle) const {
    calculateRotationSpeedAfterCollision(particle);
    // Or-ed in, so event flags set earlier survive. CT_NONE gets here too: such a collision leaves
    // the direction alone but still changes the spin and raises the flag.
    particle->eventFlags |= PEF_COLLIDED;
}

PSPlaneCollider* PSPlaneCollider::create() {
    return createPSAffector<PSPlaneCollider>();
}

void PSPlaneCollider::notifyRescaled(const Vec3& /*scale*/) {
    // A plane has no size to scale, so the argument is ignored; what a rescale can change is the
    // derived position the plane passes through.
    _plane.redefine(_normal, getDerivedPosition());
}

void PSPlaneCollider::setNormal(const Vec3& normal) {
    _normal = normal;
    _plane.redefine(_normal, getDerivedPosition());
}

void PSPlaneCollider::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    const Vec3 step = particle->direction * _velocityScale;
    _predictedPosition = particle->position + step;
    // A box against the plane is not tested: with box intersection the
    // plane lets every particle through.
    if (_intersectionType != IT_POINT) {
        return;
    }
    // A distance of zero counts as a hit, so the side the normal points to is the free one. The
    // step back applies only to a particle already on or behind the plane. One that would merely
    // arrive there is still on the free side and keeps its position.
    if (_plane.getDistance(particle->position) <= 0.0f) {
        particle->position -= step;
        collide(particle, deltaTime);
    } else if (_plane.getDistance(_predictedPosition) <= 0.0f) {
        collide(particle, deltaTime);
    }
}

void PSPlaneCollider::collide(PSParticle3D* particle, float deltaTime) {
    Vec3& direction = particle->direction;
    // Taken before the direction is normalised, which would lose it. With normal (0, 1, 0) and
    // bouncyness 0.5, direction (3, -4, 0) has speed 5, becomes (0.6, -0.8, 0), mirrors to (0.6,
    // 0.8, 0) and leaves as (1.5, 2, 0). The mirroring relies on a normal of unit length.
    const float speed = direction.length();
    switch (_collisionType) {
    case CT_BOUNCE:
        direction.normalize();
        direction = direction - _normal * (2.0f * direction.dot(_normal));
        direction = direction * (speed * _bouncyness);
        break;
    case CT_FLOW:
        // Flow pushes the particle out along the normal and leaves its direction unchanged.
        particle->position += _normal * (speed * deltaTime);
        break;
    case CT_NONE:
        break;
    }
    finishCollision(particle);
}

void PSPlaneCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    if (auto* plane = dynamic_cast<PSPlaneCollider*>(affector)) {
        // Goes through the setter so that the target's plane is rebuilt at the target's own
        // derived position, not at this collider's.
        plane->setNormal(_normal);
    }
}

PSBoxCollider* PSBoxCollider::create() {
    return createPSAffector<PSBoxCollider>();
}

void PSBoxCollider::preUpdateAffector(float deltaTime) {
    PSBaseCollider::preUpdateAffector(deltaTime);
    // The bounds are kept twice: _box answers the containment and overlap tests, while the
    // separate minimum and maximum values give collide its distances to the faces. Both must come
    // from the same centre and scaled sizes. Width 10 at scale 2 around x = 5 spans -5 to 15.
    const Vec3& centre = getDerivedPosition();
    const float width = _width * _affectorScale.x;
    const float height = _height * _affectorScale.y;
    const float depth = _depth * _affectorScale.z;
    populateAlignedBox(_box, centre, width, height, depth);
    _xmin = centre.x - width * 0.5f;
    _xmax = centre.x + width * 0.5f;
    _ymin = centre.y - height * 0.5f;
    _ymax = centre.y + height * 0.5f;
    _zmin = centre.z - depth * 0.5f;
    _zmax = centre.z + depth * 0.5f;
}

void PSBoxCollider::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    const Vec3 step = particle->direction * _velocityScale;
    _predictedPosition = particle->position + step;
    if (_intersectionType == IT_POINT) {
        // The comparison serves both modes. Without inner collision (false), being contained
        // (true) differs and is a hit; with it (true), not being contained (false) is the hit.
        if (_innerCollision != _box.containPoint(particle->position)) {
            particle->position -= step;
            collide(particle);
        } else if (_innerCollision != _box.containPoint(_predictedPosition)) {
            collide(particle);
        }
        return;
    }
    AABB particleBox;
    populateAlignedBox(particleBox, particle->position, particle->width, particle->height, particle->depth);
    // The same rule with overlap in place of containment: with inner collision the particle's box
    // must have lost all contact with the collider's box before it counts as a hit.
    if (_innerCollision != particleBox.intersects(_box)) {
        particle->position -= step;
        collide(particle);
        return;
    }
    populateAlignedBox(particleBox, _predictedPosition, particle->width, particle->height, particle->depth);
    if (_innerCollision != particleBox.intersects(_box)) {
        collide(particle);
    }
}

void PSBoxCollider::collide(PSParticle3D* particle) {
    const Vec3& p = particle->position;
    Vec3& direction = particle->direction;
    // The face nearest to the particle: x before y before z, the minimum
    // side before the maximum side.
    const float distances[6] = {p.x - _xmin, _xmax - p.x, p.y - _ymin, _ymax - p.y, p.z - _zmin, _zmax - p.z};
    // Dividing the index by two maps a pair of faces to one axis: index 3, the maximum y side,
    // gives 1. Beyond a face the distance is negative and so wins; x = 12 with _xmax = 10 gives
    // -2. The axis stays -1 only if a distance is NaN, as every comparison with it fails, hence
    // the checks below.
    int axis = -1;
    for (int i = 0; i < 6 && axis < 0; ++i) {
        bool smallest = true;
        for (float other : distances) {
            smallest = smallest && distances[i] <= other;
        }
        if (smallest) {
            axis = i / 2;
        }
    }
    float* components[3] = {&direction.x, &direction.y, &direction.z};
    switch (_collisionType) {
    case CT_BOUNCE:
        if (axis >= 0) {
            *components[axis] = -*components[axis];
        }
        // Scales all three components, not just the flipped one: (3, -4, 0) against a y face with
        // bouncyness 0.5 becomes (1.5, 2, 0).
        direction *= _bouncyness;
        break;
    case CT_FLOW:
        if (axis >= 0) {
            *components[axis] = 0.0f;
        }
        direction *= -_friction;
        break;
    case CT_NONE:
        break;
    }
    finishCollision(particle);
}

void PSBoxCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* box = dynamic_cast<PSBoxCollider*>(affector);
    if (!box) {
        return;
    }
    box->_width = _width;
    box->_height = _height;
    box->_depth = _depth;
    box->_innerCollision = _innerCollision;
}

PSSphereCollider* PSSphereCollider::create() {
    return createPSAffector<PSSphereCollider>();
}

void PSSphereCollider::preUpdateAffector(float deltaTime) {
    PSBaseCollider::preUpdateAffector(deltaTime);
    // The result is dropped on purpose: the call is for bringing _derivedPosition up to date,
    // which the test and collide read directly.
    getDerivedPosition();
}

// A sphere stays a sphere under uneven scaling, so the three factors are averaged: radius 10 at
// scale (2, 1, 1) gives 13.332. At scale 1 it gives 9.999, just under the set radius.
float PSSphereCollider::scaledRadius() const {
    // 0.3333, not a third: the mean scale is taken this way on purpose.
    return _radius * ((_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f);
}

void PSSphereCollider::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    const Vec3 step = particle->direction * _velocityScale;
    _predictedPosition = particle->position + step;
    const float radius = scaledRadius();
    // A box against the sphere is not tested: with box intersection the
    // sphere lets every particle through.
    if (_intersectionType != IT_POINT) {
        return;
    }
    Vec3 offset = particle->position - _derivedPosition;
    float distance = offset.length();
    // With inner collision, being farther out than the radius is the hit; without it, being at or
    // within the radius is. The offset is measured before the step back, so collide works from the
    // place that was tested.
    if (_innerCollision == (distance > radius)) {
        particle->position -= step;
        collide(particle, offset, distance, radius);
        return;
    }
    offset = _predictedPosition - _derivedPosition;
    distance = offset.length();
    if (_innerCollision == (distance > radius)) {
        collide(particle, offset, distance, radius);
    }
}

// offset runs from the centre to the tested place, present or predicted, and distance must be its
// length, since flow divides by it.
void PSSphereCollider::collide(PSParticle3D* particle, const Vec3& offset, float distance, float radius) {
    Vec3& direction = particle->direction;
    switch (_collisionType) {
    case CT_BOUNCE: {
        const float speed = direction.length();
        direction.normalize();
        // The outward direction serves as the normal for hits from inside as well, because
        // mirroring gives the same result for a normal and its opposite.
        Vec3 normal = offset;
        normal.normalize();
        direction = direction - normal * (2.0f * direction.dot(normal));
        direction = direction * (speed * _bouncyness);
        break;
    }
    // Stretches or shrinks the offset to end on the surface, from either side: offset (3, 4, 0)
    // has distance 5, and radius 10 turns it into (6, 8, 0). The direction is kept.
    case CT_FLOW:
        // A particle at the very centre has no way out to choose: it stays.
        if (distance > 0.0f) {
            particle->position = _derivedPosition + offset * (radius / distance);
        }
        break;
    case CT_NONE:
        break;
    }
    finishCollision(particle);
}

void PSSphereCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* sphere = dynamic_cast<PSSphereCollider*>(affector);
    if (!sphere) {
        return;
    }
    sphere->_radius = _radius;
    sphere->_innerCollision = _innerCollision;
}

PSParticle3DInterParticleCollider* PSParticle3DInterParticleCollider::create() {
    return createPSAffector<PSParticle3DInterParticleCollider>();
}

void PSParticle3DInterParticleCollider::copyAttributesTo(PSAffector* affector) {
    PSBaseCollider::copyAttributesTo(affector);
    auto* collider = dynamic_cast<PSParticle3DInterParticleCollider*>(affector);
    if (!collider) {
        return;
    }
    // Friction, bouncyness and the other shared settings have already gone across in the base
    // copy; these two are this collider's own.
    collider->_adjustment = _adjustment;
    collider->_response = _response;
}

} // namespace engine
