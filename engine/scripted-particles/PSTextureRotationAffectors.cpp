/*
 * Steps particles through texture cells and turns them, either by a flat angle about z or by a
 * full orientation. Emission writes a particle's starting values together with any pace kept for
 * it, and later updates read those fields back and advance them by the frame's time. The two
 * rotators own the dynamic attributes that hold their speeds, so copying clones them. The cell
 * animator can instead run on one clock shared by its particles; then preUpdateAffector must come
 * before the particle updates of the same frame, since it decides whether they step.
 */
#include "engine/scripted-particles/PSTextureRotationAffectors.h"

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <new>

namespace engine {

PSTextureAnimator* PSTextureAnimator::create() {
    return createPSAffector<PSTextureAnimator>();
}

// The 0.999 brings the end cell into reach, because the cast drops the fraction. For cells 2 to 5
// the span is 3.999: a fraction of 0 gives 2, 0.5 gives 3.9995 and so 3, and 1 gives 5.999 and so
// 5.
uint16_t PSTextureAnimator::randomIndex() const {
    const float start = _textureCoordsStart;
    const float span = static_cast<float>(_textureCoordsEnd) + 0.999f - start;
    return static_cast<uint16_t>(start + sharedRandomFraction() * span);
}

void PSTextureAnimator::initParticleForEmission(PSParticle3D* particle) {
    particle->textureCoordIndex = _textureStartRandom ? randomIndex() : _textureCoordsStart;
    if (_animationTimeStepSet) {
        return;
    }
    // One pass over the cells is spread across the time the particle has to live at this moment,
    // so timeToLive must be set before this runs.
    const int span = static_cast<int>(_textureCoordsEnd) - static_cast<int>(_textureCoordsStart);
    int steps = 0;
    switch (_textureAnimationType) {
    // Both ends count: cells 0 to 3 make 4 steps, so a life of 2 seconds gives 0.5 seconds a cell.
    case TAT_LOOP:
        steps = span + 1;
        break;
    // The way back doesn't repeat the far end: 0 1 2 3 2 1 0 is 2 * 3 + 1 = 7 steps.
    case TAT_UP_DOWN:
        steps = 2 * span + 1;
        break;
    // One step as long as the life, so the cell given at emission stays for about all of it.
    case TAT_RANDOM:
        steps = 1;
        break;
    default:
        return;
    }
    // A range given backwards has no cells to step through: the particle keeps its step.
    if (steps > 0) {
        particle->textureAnimationStep = particle->timeToLive / static_cast<float>(steps);
    }
}

void PSTextureAnimator::preUpdateAffector(float deltaTime) {
    if (!_animationTimeStepSet) {
        return;
    }
    // Cleared first so that a step counts for one frame only.
    _nextIndex = false;
    _animationTimeStepCount += deltaTime;
    // At most one step is taken per call and the excess carries over: with an interval of 0.1, two
    // frames of 0.06 add up to 0.12, which sets the flag and leaves 0.02.
    if (_animationTimeStepCount > _animationTimeStep) {
        _animationTimeStepCount -= _animationTimeStep;
        _nextIndex = true;
    }
}

void PSTextureAnimator::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    if (_animationTimeStepSet) {
        if (_nextIndex) {
            advance(particle);
        }
        return;
    }
    particle->textureAnimationTimer += deltaTime;
    if (particle->textureAnimationTimer > particle->textureAnimationStep) {
        // Subtracting keeps the overshoot; setting the timer to zero would lose it and slow the
        // animation down.
        particle->textureAnimationTimer -= particle->textureAnimationStep;
        advance(particle);
    }
}

void PSTextureAnimator::advance(PSParticle3D* particle) const {
    uint16_t& current = particle->textureCoordIndex;
    switch (_textureAnimationType) {
    case TAT_LOOP:
        current = current < _textureCoordsEnd ? static_cast<uint16_t>(current + 1) : _textureCoordsStart;
        break;
    case TAT_UP_DOWN:
        // The direction is kept in the particle because each one can be at a different point of
        // the way. At an end the turn and the move happen in the same step, so the end cell isn't
        // held twice as long.
        if (particle->textureAnimationForward) {
            if (current >= _textureCoordsEnd) {
                current = static_cast<uint16_t>(current - 1);
                particle->textureAnimationForward = false;
            } else {
                current = static_cast<uint16_t>(current + 1);
            }
        } else {
            if (current <= _textureCoordsStart) {
                current = static_cast<uint16_t>(current + 1);
                particle->textureAnimationForward = true;
            } else {
                current = static_cast<uint16_t>(current - 1);
            }
        }
        break;
    case TAT_RANDOM:
        current = randomIndex();
        break;
    default:
        break;
    }
}

void PSTextureAnimator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* animator = dynamic_cast<PSTextureAnimator*>(affector);
    if (!animator) {
        return;
    }
    // Written field by field, since setAnimationTimeStep would also switch the target to the
    // shared clock when this animator doesn't use it. The target's running count and step flag are
    // left alone.
    animator->_animationTimeStep = _animationTimeStep;
    animator->_animationTimeStepSet = _animationTimeStepSet;
    animator->_textureAnimationType = _textureAnimationType;
    animator->_textureCoordsStart = _textureCoordsStart;
    animator->_textureCoordsEnd = _textureCoordsEnd;
    animator->_textureStartRandom = _textureStartRandom;
}

PSTextureRotator* PSTextureRotator::create() {
    return createPSAffector<PSTextureRotator>();
}

PSTextureRotator::PSTextureRotator()
    : _rotation(new (std::nothrow) PSDynamicAttributeFixed(0.0f)),
      _rotationSpeed(new (std::nothrow) PSDynamicAttributeFixed(10.0f)) {}

PSTextureRotator::~PSTextureRotator() {
    replaceDynamicAttribute(_rotation, nullptr);
    replaceDynamicAttribute(_rotationSpeed, nullptr);
}

void PSTextureRotator::setRotation(PSDynamicAttribute* rotation) {
    replaceDynamicAttribute(_rotation, rotation);
}

void PSTextureRotator::setRotationSpeed(PSDynamicAttribute* speed) {
    replaceDynamicAttribute(_rotationSpeed, speed);
}

void PSTextureRotator::initParticleForEmission(PSParticle3D* particle) {
    PSParticleSystem3D* system = ownerSystem();
    // The start angle follows the age of the system, so with a curved attribute later particles
    // start at another angle; without an owner the age counts as 0.
    const float sinceStart = system ? system->getTimeElapsedSinceStart() : 0.0f;
    particle->zRotation = PSDynamicAttributeHelper::calculate(_rotation, sinceStart, 0.0f);
    // Stored even when _useOwnRotationSpeed is off, so the flag can be turned on while particles
    // are alive.
    particle->zRotationSpeed = PSDynamicAttributeHelper::calculate(_rotationSpeed, particle->timeFraction, 0.0f);
}

void PSTextureRotator::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    const float speed = _useOwnRotationSpeed
                            ? particle->zRotationSpeed
                            : PSDynamicAttributeHelper::calculate(_rotationSpeed, particle->timeFraction, 0.0f);
    _scaledRotationSpeed = speed * deltaTime;
    float rotation = particle->zRotation + _scaledRotationSpeed;
    // Keeps the angle from growing without end: 6.2 plus a step of 0.2 is 6.4, which becomes about
    // 0.117.
    if (rotation > _twoPiRad) {
        rotation -= _twoPiRad;
    }
    particle->zRotation = rotation;
}

void PSTextureRotator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* rotator = dynamic_cast<PSTextureRotator*>(affector);
    if (!rotator) {
        return;
    }
    // Each rotator releases its attributes when destroyed, so handing over the same pointers would
    // have two owners release one reference.
    rotator->setRotation(cloneDynamicAttribute(_rotation));
    rotator->setRotationSpeed(cloneDynamicAttribute(_rotationSpeed));
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
}

PSGeometryRotator* PSGeometryRotator::create() {
    return createPSAffector<PSGeometryRotator>();
}

PSGeometryRotator::PSGeometryRotator() : _rotationSpeed(new (std::nothrow) PSDynamicAttributeFixed(10.0f)) {}

PSGeometryRotator::~PSGeometryRotator() {
    replaceDynamicAttribute(_rotationSpeed, nullptr);
}

void PSGeometryRotator::setRotationSpeed(PSDynamicAttribute* speed) {
    replaceDynamicAttribute(_rotationSpeed, speed);
}

float PSGeometryRotator::speedOf(const PSParticle3D* particle) const {
    return PSDynamicAttributeHelper::calculate(_rotationSpeed, particle->timeFraction, 0.0f);
}

void PSGeometryRotator::initParticleForEmission(PSParticle3D* particle) {
    if (!_rotationAxisSet) {
        // Draws in this order: orientation x, y, z, w, then axis x, y, z.
        const float x = 2.0f * cRandomFraction() - 1.0f;
        // Each draw is its own statement because C++ doesn't fix the order in which function
        // arguments are evaluated; calls inside the constructor's brackets could assign the draws
        // differently.
        const float y = 2.0f * cRandomFraction() - 1.0f;
        const float z = 2.0f * cRandomFraction() - 1.0f;
        const float w = 2.0f * cRandomFraction() - 1.0f;
        particle->orientation = Quaternion(x, y, z, w);
        particle->orientation.normalize();
        const float ax = cRandomFraction();
        const float ay = cRandomFraction();
        const float az = cRandomFraction();
        particle->rotationAxis.set(ax, ay, az);
        particle->rotationAxis.normalize();
    }
    // Unlike in PSTextureRotator, the speed is stored only if the flag is on at emission, so set
    // the flag before particles are emitted.
    if (_useOwnRotationSpeed) {
        particle->rotationSpeed = speedOf(particle);
    }
}

void PSGeometryRotator::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    const float speed = _useOwnRotationSpeed ? particle->rotationSpeed : speedOf(particle);
    _scaledRotationSpeed = speed * deltaTime;
    Quaternion::createFromAxisAngle(_rotationAxisSet ? _rotationAxis : particle->rotationAxis,
                                    _scaledRotationSpeed, &_rotationQuaternion);
    // Quaternion products depend on the order of their factors: this frame's small turn goes on
    // the left of the orientation reached so far.
    particle->orientation = _rotationQuaternion * particle->orientation;
}

void PSGeometryRotator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* rotator = dynamic_cast<PSGeometryRotator*>(affector);
    if (!rotator) {
        return;
    }
    rotator->setRotationSpeed(cloneDynamicAttribute(_rotationSpeed));
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
    rotator->_rotationAxis = _rotationAxis;
    rotator->_rotationAxisSet = _rotationAxisSet;
}

} // namespace engine
