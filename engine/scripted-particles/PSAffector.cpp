/*
 * Implements what scripted affectors share: copying settings, placing the affector in the world,
 * weighting by particle age and filtering particles by emitter. Per-particle work enters through
 * processParticle, which calls the virtual hooks that the kinds override; the inherited
 * updateAffector does nothing.
 */
#include "engine/scripted-particles/PSAffector.h"

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>

namespace engine {

PSDynamicAttribute* cloneDynamicAttribute(PSDynamicAttribute* attribute) {
    return attribute ? attribute->clone() : nullptr;
}

PSParticleSystem3D* PSAffector::ownerSystem() const {
    // The affectors of this family only ever join scripted techniques.
    return static_cast<PSParticleSystem3D*>(_particleSystem);
}

void PSAffector::updateAffector(Particle3D* /*particle*/, float /*deltaTime*/) {}

// The target also takes over the technique pointer, but is not added to that technique here.
void PSAffector::copyAttributesTo(PSAffector* affector) {
    if (!affector) {
        return;
    }
    affector->_name = _name;
    affector->_affectorType = _affectorType;
    affector->_position = _position;
    affector->_isEnabled = _isEnabled;
    affector->_particleSystem = _particleSystem;
    affector->_affectorScale = _affectorScale;
    affector->_affectSpecialisation = _affectSpecialisation;
    if (affector != this) {
        affector->_excludedEmitters = _excludedEmitters;
    }
}

void PSAffector::addEmitterToExclude(const std::string& emitterName) {
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end()) {
        _excludedEmitters.push_back(emitterName);
    }
}

// Recomputed on each call into a member, so the returned reference shows the newest result, not a
// snapshot.
const Vec3& PSAffector::getDerivedPosition() {
    PSParticleSystem3D* system = ownerSystem();
    if (!system) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    Mat4 rotation;
    Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    // Scaling comes before rotation, so it acts along the affector's local axes. Position (1, 0,
    // 0) with scale (2, 1, 1) gives offset (2, 0, 0), which is then turned and added to the
    // technique's position.
    Vec3 offset(_position.x * _affectorScale.x, _position.y * _affectorScale.y, _position.z * _affectorScale.z);
    rotation.transformVector(&offset);
    _derivedPosition = system->getDerivedPosition() + offset;
    return _derivedPosition;
}

// With a time fraction of 0.25, increase gives 0.25, decrease gives 0.75 and default gives 1. A
// null particle also gives 1, which leaves a multiplied effect unchanged.
float PSAffector::calculateAffectSpecialisationFactor(const PSParticle3D* particle) const {
    if (!particle) {
        return 1.0f;
    }
    switch (_affectSpecialisation) {
    case AFSP_TTL_INCREASE:
        return particle->timeFraction;
    case AFSP_TTL_DECREASE:
        return 1.0f - particle->timeFraction;
    case AFSP_DEFAULT:
        break;
    }
    return 1.0f;
}

void PSAffector::processParticle(PSParticle3D* particle, float deltaTime, bool firstParticle) {
    // Runs before the exclusion test, so the hook is called even when the first particle comes
    // from an excluded emitter.
    if (firstParticle) {
        firstParticleUpdate(particle, deltaTime);
    }
    // A particle without a parent emitter can't match a name and is always updated.
    if (!_excludedEmitters.empty() && particle->parentEmitter) {
        const std::string& emitterName = particle->parentEmitter->getName();
        if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) !=
            _excludedEmitters.end()) {
            return;
        }
    }
    updatePSAffector(particle, deltaTime);
}

} // namespace engine
