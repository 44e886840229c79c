/*
 * Keeps a particle's size, speed and age, drives the behaviours attached to it, and holds the
 * listener's side of its registration with techniques. A technique clones its behaviour templates
 * into a particle once; after that initForEmission, process and initForExpiration each pass the
 * particle through those behaviours in the order they were added. Each clone is retained on the
 * way in and released by the destructor.
 */
#include "engine/scripted-particles/PSParticle3D.h"

#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>

namespace engine {

PSParticle3D::~PSParticle3D() {
    for (PSBehaviour* behaviour : behaviours) {
        behaviour->release();
    }
}

void PSParticle3D::setOwnDimensions(float newWidth, float newHeight, float newDepth) {
    ownDimensions = true;
    // A size of 0 keeps the old value: (4, 0, 0) on a particle of 1 x 6 x 2 gives 4 x 6 x 2 and a
    // radius of 3.
    if (newWidth != 0.0f) {
        width = newWidth;
    }
    if (newHeight != 0.0f) {
        height = newHeight;
    }
    if (newDepth != 0.0f) {
        depth = newDepth;
    }
    calculateRadius();
}

float PSParticle3D::calculateRadius() {
    radius = std::max(width, std::max(height, depth)) * 0.5f;
    return radius;
}

float PSParticle3D::calculateVelocity() const {
    if (originalScaledDirectionLength != 0.0f) {
        // A particle emitted with length 2 and velocity 100 whose direction now has length 3
        // yields 3 * 100 / 2 = 150.
        return direction.length() * originalVelocity / originalScaledDirectionLength;
    }
    return direction.length() * originalVelocity;
}

float PSParticle3D::lifeFraction() const {
    if (!(totalTimeToLive > 0.0f)) {
        return 1.0f;
    }
    return (totalTimeToLive - timeToLive) / totalTimeToLive;
}

void PSParticle3D::process(float delta) {
    timeFraction = lifeFraction();
    for (PSBehaviour* behaviour : behaviours) {
        behaviour->updateBehaviour(this, delta);
    }
}

void PSParticle3D::copyBehaviours(const std::vector<PSBehaviour*>& templates) {
    for (PSBehaviour* behaviourTemplate : templates) {
        PSBehaviour* copy = behaviourTemplate->clone();
        if (copy) {
            copy->retain();
            behaviours.push_back(copy);
        }
    }
}

void PSParticle3D::initForEmission() {
    // Plain assignment also drops the expired bit left from the particle's previous life.
    eventFlags = PEF_EMITTED;
    timeFraction = 0.0f;
    frozen = false;
    for (PSBehaviour* behaviour : behaviours) {
        behaviour->initParticleForEmission(this);
    }
}

void PSParticle3D::initForExpiration(float delta) {
    for (PSBehaviour* behaviour : behaviours) {
        behaviour->initParticleForExpiration(this, delta);
    }
}

PSListener::~PSListener() {
    // Each removal takes the technique off _heardSystems.
    while (!_heardSystems.empty()) {
        _heardSystems.back()->removeListener(this);
    }
}

bool PSListener::isListeningTo(const PSParticleSystem3D* system) const {
    return std::find(_heardSystems.begin(), _heardSystems.end(), system) != _heardSystems.end();
}

void PSBehaviour::copyAttributesTo(PSBehaviour* behaviour) {
    if (!behaviour) {
        return;
    }
    behaviour->_particleSystem = _particleSystem;
    behaviour->_behaviourType = _behaviourType;
    behaviour->_behaviourScale = _behaviourScale;
}

} // namespace engine
