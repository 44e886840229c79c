/*
 * Changes particle directions by constant, oscillating, attracting or jet forces, and turns
 * particles about the affector's position. Work common to a frame's particles, such as scaling a
 * force or building a rotation, is done in preUpdateAffector, which must run before
 * updatePSAffector uses the result. The jet has no such step, since its acceleration depends on
 * the particle's age. Vortex and jet own their dynamic attribute, so copies receive a clone.
 */
#include "engine/scripted-particles/PSForceAffectors.h"

#include "engine/math/Mat4.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

void PSBaseForceAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* force = dynamic_cast<PSBaseForceAffector*>(affector);
    if (!force) {
        return;
    }
    force->_forceVector = _forceVector;
    force->_forceApplication = _forceApplication;
}

// Adding uses _scaledVector, which the derived class must have set for this frame. Averaging
// ignores both factor and elapsed time: direction (2, 0, 0) with force (0, 4, 0) becomes (1, 2, 0)
// in one update.
void PSBaseForceAffector::applyForce(PSParticle3D* particle, float factor) const {
    if (_forceApplication == FA_ADD) {
        particle->direction += _scaledVector * factor;
    } else {
        particle->direction = (particle->direction + _forceVector) * 0.5f;
    }
}

PSLinearForceAffector* PSLinearForceAffector::create() {
    return createPSAffector<PSLinearForceAffector>();
}

void PSLinearForceAffector::preUpdateAffector(float deltaTime) {
    _scaledVector = _forceVector * deltaTime;
}

void PSLinearForceAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    applyForce(particle, calculateAffectSpecialisationFactor(particle));
}

PSSineForceAffector* PSSineForceAffector::create() {
    return createPSAffector<PSSineForceAffector>();
}

void PSSineForceAffector::preUpdateAffector(float deltaTime) {
    // The frequency is in radians per unit of time, so a frequency of 1 needs about 6.28 units for
    // a full turn.
    _angle += _frequency * deltaTime;
    const float sine = std::sin(_angle);
    _scaledVector = _forceVector * deltaTime * sine;
    // The sine is taken before this reset, so the frame that passes a full turn still uses the
    // overrun angle. The excess is dropped, not carried over. A new frequency is drawn only here,
    // which keeps it constant within a turn: limits 1 and 3 with a fraction of 0.25 give 1.5.
    if (static_cast<double>(_angle) > kTwoPi) {
        _angle = 0.0f;
        if (_frequencyMin != _frequencyMax) {
            _frequency = _frequencyMin + (_frequencyMax - _frequencyMin) * sharedRandomFraction();
        }
    }
}

void PSSineForceAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    // The sine force is not weighted by the particle's age.
    applyForce(particle, 1.0f);
}

void PSSineForceAffector::copyAttributesTo(PSAffector* affector) {
    PSBaseForceAffector::copyAttributesTo(affector);
    auto* sine = dynamic_cast<PSSineForceAffector*>(affector);
    if (!sine) {
        return;
    }
    // Phase and current frequency go along with the limits, so the copy continues at the same
    // point of the wave.
    sine->_angle = _angle;
    sine->_frequencyMin = _frequencyMin;
    sine->_frequencyMax = _frequencyMax;
    sine->_frequency = _frequency;
}

void PSSineForceAffector::setFrequencyMin(float frequency) {
    _frequencyMin = frequency;
    if (frequency > _frequencyMax) {
        _frequency = frequency;
    }
}

void PSSineForceAffector::setFrequencyMax(float frequency) {
    _frequencyMax = frequency;
    _frequency = frequency;
}

PSGravityAffector* PSGravityAffector::create() {
    return createPSAffector<PSGravityAffector>();
}

void PSGravityAffector::preUpdateAffector(float /*deltaTime*/) {
    // Called to refresh _derivedPosition, which updatePSAffector reads for each particle.
    getDerivedPosition();
}

void PSGravityAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    const Vec3 distance = _derivedPosition - particle->position;
    const float lengthSquared = distance.lengthSquared();
    // A particle exactly at the affector has no direction to be pulled in, and the division below
    // would be by zero.
    if (lengthSquared > 0.0f) {
        PSParticleSystem3D* system = ownerSystem();
        const float scaleVelocity = system ? system->getScaleVelocity() : 1.0f;
        const float force = (scaleVelocity * _gravity * particle->mass * _mass) / lengthSquared;
        // The distance vector is not normalised, so the pull falls with distance, not its square.
        // With the other factors at 1, distance 2 gives 2 / 4 = 0.5 and distance 4 gives 4 / 16 =
        // 0.25.
        particle->direction += distance * (force * deltaTime * calculateAffectSpecialisationFactor(particle));
    }
}

void PSGravityAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    if (auto* gravity = dynamic_cast<PSGravityAffector*>(affector)) {
        gravity->_gravity = _gravity;
    }
}

PSVortexAffector::PSVortexAffector() : _rotationSpeed(new (std::nothrow) PSDynamicAttributeFixed(1.0f)) {}

PSVortexAffector::~PSVortexAffector() {
    // Passing null releases the owned attribute without putting another in its place.
    replaceDynamicAttribute(_rotationSpeed, nullptr);
}

PSVortexAffector* PSVortexAffector::create() {
    return createPSAffector<PSVortexAffector>();
}

void PSVortexAffector::setRotationSpeed(PSDynamicAttribute* speed) {
    replaceDynamicAttribute(_rotationSpeed, speed);
}

void PSVortexAffector::preUpdateAffector(float deltaTime) {
    PSParticleSystem3D* system = ownerSystem();
    Vec3 axis = _rotationVector;
    // Without a technique there is no time to evaluate the speed at: no turn.
    float speed = 0.0f;
    if (system) {
        Mat4 orientation;
        Mat4::createRotation(system->getDerivedOrientation(), &orientation);
        // The axis is given in the system's own frame, so it is turned with the system before use.
        // The local copy keeps _rotationVector from gathering a further turn each frame.
        orientation.transformVector(&axis);
        speed = PSDynamicAttributeHelper::calculate(_rotationSpeed, system->getTimeElapsedSinceStart(), 0.0f);
    }
    Quaternion::createFromAxisAngle(axis, speed * deltaTime, &_rotation);
    getDerivedPosition();
}

void PSVortexAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    if (particle->frozen) {
        return;
    }
    Mat4 rotation;
    Mat4::createRotation(_rotation, &rotation);
    // Rotation acts about the origin, so the position is first made relative to the affector and
    // moved back afterwards. Direction is turned by the same rotation, which keeps the heading in
    // step with the orbit.
    Vec3 offset = particle->position - _derivedPosition;
    rotation.transformVector(&offset);
    particle->position = offset + _derivedPosition;
    rotation.transformVector(&particle->direction);
    particle->orientation = _rotation * particle->orientation;
}

void PSVortexAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* vortex = dynamic_cast<PSVortexAffector*>(affector);
    if (!vortex) {
        return;
    }
    vortex->_rotation = _rotation;
    vortex->_rotationVector = _rotationVector;
    // A clone is needed because each vortex releases its own attribute; a shared pointer would be
    // released twice.
    vortex->setRotationSpeed(cloneDynamicAttribute(_rotationSpeed));
}

PSJetAffector::PSJetAffector() : _acceleration(new (std::nothrow) PSDynamicAttributeFixed(1.0f)) {}

PSJetAffector::~PSJetAffector() {
    replaceDynamicAttribute(_acceleration, nullptr);
}

PSJetAffector* PSJetAffector::create() {
    return createPSAffector<PSJetAffector>();
}

void PSJetAffector::setDynAcceleration(PSDynamicAttribute* acceleration) {
    replaceDynamicAttribute(_acceleration, acceleration);
}

void PSJetAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    _scaledAcceleration = _acceleration ? _acceleration->getValue(particle->timeFraction) * deltaTime : 0.0f;
    // Scaling a zero direction would leave it zero, so a resting particle starts along its
    // original direction. Otherwise speed grows in proportion: acceleration 2 with deltaTime 0.5
    // gives a factor of 1 and doubles the direction.
    if (particle->direction.isZero()) {
        particle->direction += particle->originalDirection * _scaledAcceleration;
    } else {
        particle->direction += particle->direction * _scaledAcceleration;
    }
}

void PSJetAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    if (auto* jet = dynamic_cast<PSJetAffector*>(affector)) {
        jet->setDynAcceleration(cloneDynamicAttribute(_acceleration));
    }
}

} // namespace engine
