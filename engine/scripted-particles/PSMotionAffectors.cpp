/*
 * Moves, turns and jitters particles, one particle per updatePSAffector call. The code expects
 * preUpdateAffector to gather time and raise the update flag, firstParticleUpdate to reset what
 * links one particle to the next, then the per-particle calls, and postUpdateAffector to lower the
 * flag. The align and follower affectors read what the previous call left behind, so the order of
 * the particles shapes the result. copyAttributesTo hands over settings, not the links between
 * particles.
 */
#include "engine/scripted-particles/PSMotionAffectors.h"

#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>

namespace engine {

namespace {

// A fresh draw of the C library generator in [-1, 1).
float signedRandom() {
    return 2.0f * cRandomFraction() - 1.0f;
}

} // namespace

PSAlignAffector* PSAlignAffector::create() {
    return createPSAffector<PSAlignAffector>();
}

// The first particle becomes its own predecessor, so it measures a zero difference and not one to
// a particle left from the last pass.
void PSAlignAffector::firstParticleUpdate(PSParticle3D* particle, float /*deltaTime*/) {
    _previousParticle = particle;
}

void PSAlignAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    // An affector run directly on one particle has no previous one yet.
    PSParticle3D* previous = _previousParticle ? _previousParticle : particle;
    Vec3 difference = previous->position - particle->position;
    // The length must be taken before normalize. With the previous particle at (0, 3, 4) and this
    // one at the origin, the height becomes 5 and the orientation x, y, z become 0, 0.6, 0.8; w is
    // left alone.
    if (_resize) {
        particle->setOwnDimensions(particle->width, difference.length(), particle->depth);
    }
    difference.normalize();
    particle->orientation.x = difference.x;
    particle->orientation.y = difference.y;
    particle->orientation.z = difference.z;
    _previousParticle = particle;
}

void PSAlignAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    if (auto* align = dynamic_cast<PSAlignAffector*>(affector)) {
        align->_resize = _resize;
    }
}

PSPathFollower* PSPathFollower::create() {
    return createPSAffector<PSPathFollower>();
}

void PSPathFollower::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    // Guards the divisions by total life below and an interpolation without points.
    if (_spline.getNumPoints() == 0 || particle->totalTimeToLive <= 0.0f) {
        return;
    }
    const float age = particle->totalTimeToLive - particle->timeToLive;
    const float from = age / particle->totalTimeToLive;
    // Adding the step along the path, not the path point itself, keeps the particle's own offset
    // and other motion. With a life of 4, 3 left and a delta of 0.5, the step runs from 0.25 to
    // 0.375; the cap stops the last step at the path's end.
    const float to = std::min((age + deltaTime) / particle->totalTimeToLive, 1.0f);
    const Vec3 movement = _spline.interpolate(to) - _spline.interpolate(from);
    particle->position += Vec3(movement.x * _affectorScale.x, movement.y * _affectorScale.y,
                               movement.z * _affectorScale.z);
}

void PSPathFollower::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* follower = dynamic_cast<PSPathFollower*>(affector);
    // Copying onto itself would clear the very points about to be read.
    if (!follower || follower == this) {
        return;
    }
    follower->_spline.clear();
    for (unsigned short i = 0; i < _spline.getNumPoints(); ++i) {
        follower->_spline.addPoint(_spline.getPoint(i));
    }
}

PSParticleFollower* PSParticleFollower::create() {
    return createPSAffector<PSParticleFollower>();
}

void PSParticleFollower::firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {
    // Without this the first particle would be pulled towards the last one of the previous pass.
    _first = true;
}

void PSParticleFollower::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    if (!_first) {
        const float distance = particle->position.distance(_positionPreviousParticle);
        // 0.3333, not a third: the mean scale is taken this way on purpose.
        const float averageScale = 0.3333f * (_affectorScale.x + _affectorScale.y + _affectorScale.z);
        const float scaledMinDistance = averageScale * _minDistance;
        // Pulls a particle in but never pushes it away. With scale (1, 1, 1), a minimum of 10 and
        // a distance of 20, it lands 9.999 from its predecessor on the same line; at or beyond the
        // scaled maximum it stays put.
        if (distance > scaledMinDistance && distance < averageScale * _maxDistance) {
            particle->position = _positionPreviousParticle +
                                 (particle->position - _positionPreviousParticle) * (scaledMinDistance / distance);
        }
    }
    // Stored after the pull, so the next particle measures from the corrected place.
    _positionPreviousParticle = particle->position;
    _first = false;
}

void PSParticleFollower::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* follower = dynamic_cast<PSParticleFollower*>(affector);
    if (!follower) {
        return;
    }
    follower->_minDistance = _minDistance;
    follower->_maxDistance = _maxDistance;
}

PSLineAffector* PSLineAffector::create() {
    return createPSAffector<PSLineAffector>();
}

void PSLineAffector::setMaxDeviation(float deviation) {
    _maxDeviation = deviation;
    // The length of scale (1, 1, 1) is about 1.732, so a deviation of 2 gives about 3.46.
    _scaledMaxDeviation = deviation * _affectorScale.length();
}

void PSLineAffector::notifyRescaled(const Vec3& scale) {
    // Starts from the unscaled value, so repeated rescaling does not compound.
    _scaledMaxDeviation = _maxDeviation * scale.length();
}

void PSLineAffector::preUpdateAffector(float deltaTime) {
    PSParticleSystem3D* system = ownerSystem();
    if (!system) {
        return;
    }
    if (system->getAliveParticleCount() >= 1) {
        _timeSinceLastUpdate += deltaTime;
        if (_timeSinceLastUpdate > _timeStep) {
            // A step of 0 or less would never be used up: one step is enough.
            if (_timeStep > 0.0f) {
                // Several elapsed steps yield one update: 0.35 gathered at a step of 0.1 drops to
                // about 0.05.
                while (_timeSinceLastUpdate > _timeStep) {
                    _timeSinceLastUpdate -= _timeStep;
                }
            }
            _update = true;
        }
    }
    // The line's end turns with the system even when no step is due or no particle is alive.
    system->rotateAroundCentre(_end);
}

void PSLineAffector::firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {
    _first = true;
}

void PSLineAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    PSParticleSystem3D* system = ownerSystem();
    if (system) {
        system->rotateAroundCentre(particle->originalPosition);
    }
    if (_update) {
        const float r = cRandomFraction();
        // The one draw both picks the particle, when above 0.5, and sizes its offset: 0.8 with a
        // scaled deviation of 2 moves the target 1.6 off the original position, at right angles to
        // the end vector.
        if (r > 0.5f && !_first) {
            const float x = signedRandom();
            const float y = signedRandom();
            const float z = signedRandom();
            Vec3 perpendicular;
            Vec3::cross(_end, Vec3(x, y, z), &perpendicular);
            perpendicular.normalize();
            const Vec3 target = particle->originalPosition + perpendicular * (_scaledMaxDeviation * r);
            // A drift of 0 keeps the current position, 1 jumps to the target, 0.25 goes a quarter
            // of the way.
            particle->position = target * _drift + particle->position * _oneMinusDrift;
            if (system) {
                system->rotateAroundCentre(particle->position);
            }
        }
    }
    _first = false;
}

void PSLineAffector::postUpdateAffector(float /*deltaTime*/) {
    _update = false;
}

void PSLineAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* line = dynamic_cast<PSLineAffector*>(affector);
    if (!line) {
        return;
    }
    line->_maxDeviation = _maxDeviation;
    // Derived from the target's own scale, which may differ from this one's.
    line->_scaledMaxDeviation = _maxDeviation * line->_affectorScale.length();
    line->_end = _end;
    line->_timeStep = _timeStep;
    line->_drift = _drift;
    line->_oneMinusDrift = _oneMinusDrift;
}

PSRandomiser* PSRandomiser::create() {
    return createPSAffector<PSRandomiser>();
}

void PSRandomiser::preUpdateAffector(float deltaTime) {
    PSParticleSystem3D* system = ownerSystem();
    if (system && system->getAliveParticleCount() >= 1) {
        _timeSinceLastUpdate += deltaTime;
        if (_timeSinceLastUpdate > _timeStep) {
            // One step is used per call, so a backlog is spread over later calls, unlike in the
            // line affector.
            _timeSinceLastUpdate -= _timeStep;
            _update = true;
        }
    }
}

void PSRandomiser::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    if (!_update) {
        return;
    }
    if (_randomDirection) {
        // Separate locals fix the order of the draws, which constructor arguments would leave
        // unspecified.
        const float x = _maxDeviationX * signedRandom();
        const float y = _maxDeviationY * signedRandom();
        const float z = _maxDeviationZ * signedRandom();
        particle->direction += Vec3(x, y, z);
    } else if (!particle->frozen) {
        const float x = _maxDeviationX * signedRandom() * _affectorScale.x;
        const float y = _maxDeviationY * signedRandom() * _affectorScale.y;
        const float z = _maxDeviationZ * signedRandom() * _affectorScale.z;
        particle->position += Vec3(x, y, z);
    }
}

void PSRandomiser::postUpdateAffector(float /*deltaTime*/) {
    _update = false;
}

void PSRandomiser::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* randomiser = dynamic_cast<PSRandomiser*>(affector);
    if (!randomiser) {
        return;
    }
    randomiser->_maxDeviationX = _maxDeviationX;
    randomiser->_maxDeviationY = _maxDeviationY;
    randomiser->_maxDeviationZ = _maxDeviationZ;
    // The setter also primes the copy's gathered time, so its first update with a live particle
    // and a positive delta jitters.
    randomiser->setTimeStep(_timeStep);
    randomiser->_randomDirection = _randomDirection;
}

} // namespace engine
