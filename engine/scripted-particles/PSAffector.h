#pragma once
// The base of every scripted affector: the settings all kinds share, the
// hooks the technique calls, and the per-particle dispatch that skips the
// particles of excluded emitters.
// Depends on: PSParticle3D, the 3-D particle base.

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scripted-particles/PSParticle3D.h"
#include "engine/three-d/ParticleSystem3D.h"

#include <new>

#include <string>
#include <vector>

namespace engine {

class PSDynamicAttribute;
class PSParticleSystem3D;

class PSAffector : public Particle3DAffector {
public:
    enum AffectSpecialisation {
        AFSP_DEFAULT = 0,
        AFSP_TTL_INCREASE = 1,
        AFSP_TTL_DECREASE = 2,
    };

    void updateAffector(Particle3D* particle, float deltaTime) override;
    virtual void notifyStart() {}
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    virtual void notifyRescaled(const Vec3& scale) { _affectorScale = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void preUpdateAffector(float /*deltaTime*/) {}
    virtual void updatePSAffector(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void postUpdateAffector(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initParticleForEmission(PSParticle3D* /*particle*/) {}
    virtual void copyAttributesTo(PSAffector* affector);

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setAffectorType(const std::string& type) { _affectorType = type; }
    const std::string& getAffectorType() const { return _affectorType; }
    void setLocalPosition(const Vec3& position) { _position = position; }
    const Vec3& getLocalPosition() const { return _position; }
    void setMass(float mass) { _mass = mass; }
    float getMass() const { return _mass; }
    void setAffectSpecialisation(AffectSpecialisation specialisation) { _affectSpecialisation = specialisation; }
    AffectSpecialisation getAffectSpecialisation() const { return _affectSpecialisation; }
    // Appends the name unless it is already listed (exact comparison).
    void addEmitterToExclude(const std::string& emitterName);
    const std::vector<std::string>& getExcludedEmitters() const { return _excludedEmitters; }

    // The position scaled, turned by the technique and put at its place;
    // without a technique the position itself.
    const Vec3& getDerivedPosition();
    // 1, the time fraction, or 1 - the time fraction.
    float calculateAffectSpecialisationFactor(const PSParticle3D* particle) const;
    // firstParticleUpdate for the first particle, then updatePSAffector
    // unless the particle's emitter is excluded.
    void processParticle(PSParticle3D* particle, float deltaTime, bool firstParticle);

protected:
    PSAffector() = default;

    // The owning technique; null until a technique adds the affector.
    PSParticleSystem3D* ownerSystem() const;

    Vec3 _position;
    Vec3 _affectorScale{1.0f, 1.0f, 1.0f};
    Vec3 _derivedPosition;
    AffectSpecialisation _affectSpecialisation = AFSP_DEFAULT;
    std::string _affectorType;
    std::vector<std::string> _excludedEmitters;
    std::string _name;
    float _mass = 1.0f;
};

// An owned attribute's copy for another affector; null stays null.
PSDynamicAttribute* cloneDynamicAttribute(PSDynamicAttribute* attribute);

// The create() of every affector kind: a new autoreleased affector with its
// defaults.
template <class T> T* createPSAffector() {
    return autoreleasedIfInitialised(new (std::nothrow) T(), [](T*) { return true; });
}

} // namespace engine
