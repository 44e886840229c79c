/*
 * Pulls particles towards a centre averaged over the particles updated in the frame before. While
 * particles are updated, a sum and a count build up; the next preUpdateAffector turns them into
 * the average, so it has to run once ahead of each frame's particles. The other two affectors here
 * only create themselves and copy their radius.
 */
#include "engine/scripted-particles/PSFlockingAffectors.h"

namespace engine {

PSFlockCenteringAffector* PSFlockCenteringAffector::create() {
    return createPSAffector<PSFlockCenteringAffector>();
}

void PSFlockCenteringAffector::preUpdateAffector(float /*deltaTime*/) {
    // After a frame without particles the flock gathers at the affector.
    _average = _count == 0.0f ? getDerivedPosition() : _sum / _count;
    // Cleared only after the average is taken, or the previous frame's positions would be lost.
    _sum.set(0.0f, 0.0f, 0.0f);
    _count = 0.0f;
}

void PSFlockCenteringAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    _sum += particle->position;
    _count += 1.0f;
    // With the average at x = 10, a particle at x = 4 and deltaTime 0.5, direction.x grows by 3.
    particle->direction += (_average - particle->position) * deltaTime;
}

void PSFlockCenteringAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* flock = dynamic_cast<PSFlockCenteringAffector*>(affector);
    if (!flock) {
        return;
    }
    flock->_sum = _sum;
    flock->_average = _average;
    flock->_count = _count;
}

PSVelocityMatchingAffector* PSVelocityMatchingAffector::create() {
    return createPSAffector<PSVelocityMatchingAffector>();
}

void PSVelocityMatchingAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    if (auto* matching = dynamic_cast<PSVelocityMatchingAffector*>(affector)) {
        matching->_radius = _radius;
    }
}

PSCollisionAvoidanceAffector* PSCollisionAvoidanceAffector::create() {
    return createPSAffector<PSCollisionAvoidanceAffector>();
}

void PSCollisionAvoidanceAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    if (auto* avoidance = dynamic_cast<PSCollisionAvoidanceAffector*>(affector)) {
        avoidance->_radius = _radius;
    }
}

} // namespace engine
