#pragma once
// The particle record of the scripted particle system and the listener that
// hears of emissions and expiries.
// Depends on: engine/three-d (Particle3D).

#include "engine/three-d/ParticleSystem3D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class PSBehaviour;
class PSEmitter;
class PSParticleSystem3D;

// What a particle is, and what an emitter emits. Affector and system
// particles are never made.
enum class ParticleKind : uint32_t {
    VISUAL = 0,
    TECHNIQUE = 1,
    EMITTER = 2,
    AFFECTOR = 3,
    SYSTEM = 4,
};

// Bits of PSParticle3D::eventFlags. Every flag but expired lasts one step.
enum ParticleEventFlags : uint32_t {
    PEF_EXPIRED = 1,
    PEF_EMITTED = 2,
    PEF_COLLIDED = 4,
};

class PSParticle3D : public Particle3D {
public:
    PSParticle3D() = default;
    PSParticle3D(const PSParticle3D&) = delete;
    PSParticle3D& operator=(const PSParticle3D&) = delete;
    // Releases the particle's behaviours (its entity is the system's to release).
    ~PSParticle3D() override;

    // Each size that is not 0 replaces the current one; then the radius.
    void setOwnDimensions(float newWidth, float newHeight, float newDepth);
    // Half the largest size, stored and returned.
    float calculateRadius();
    // The current speed relative to the speed given at emission.
    float calculateVelocity() const;
    // The part of its life the particle has lived, 0 at emission and 1 at
    // its end. A particle given no life to live (a total of 0 or less, which
    // a random or curved life attribute can produce) has lived all of it: 1,
    // not the 0 / 0 of the plain quotient, so nothing that follows the age
    // (colour tracks, sizes, texture cells) receives a value that is no number.
    float lifeFraction() const;
    // The time fraction, then every behaviour.
    void process(float delta);
    // Appends a retained clone of every template.
    void copyBehaviours(const std::vector<PSBehaviour*>& templates);
    void initForEmission();
    void initForExpiration(float delta);

    Ref* particleEntity = nullptr;
    PSEmitter* parentEmitter = nullptr;
    Ref* visualData = nullptr;
    ParticleKind particleKind = ParticleKind::VISUAL;
    Vec3 originalPosition;
    Vec3 latestPosition;
    Vec3 direction;
    Vec3 originalDirection;
    float originalDirectionLength = 0.0f;
    float originalVelocity = 0.0f;
    float originalScaledDirectionLength = 0.0f;
    Vec3 rotationAxis{0.0f, 0.0f, 1.0f};
    Vec4 originalColour{1.0f, 1.0f, 1.0f, 1.0f};
    float zRotationSpeed = 0.0f;
    Quaternion originalOrientation;
    float rotationSpeed = 0.0f;
    float radius = 0.87f;
    std::vector<PSBehaviour*> behaviours;
    bool ownDimensions = false;
    uint32_t eventFlags = 0;
    bool frozen = false;
    float timeToLive = 10.0f;
    float totalTimeToLive = 10.0f;
    float timeFraction = 0.0f;
    float mass = 1.0f;
    float textureAnimationStep = 0.1f;
    float textureAnimationTimer = 0.0f;
    uint16_t textureCoordIndex = 0;
    bool textureAnimationForward = true;
    float zRotation = 0.0f;
};

// Hears of the particles a technique emits and of those that expire. Not
// owned by the technique it is added to. Listener and technique each may go
// first: a listener destroyed while registered leaves every technique that
// holds it, and a technique destroyed first is forgotten by its listeners.
class PSListener {
public:
    PSListener() = default;
    PSListener(const PSListener&) = delete;
    PSListener& operator=(const PSListener&) = delete;
    virtual ~PSListener();
    virtual void particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) = 0;
    virtual void particleExpired(PSParticleSystem3D* particleSystem, PSParticle3D* particle) = 0;

protected:
    // Whether system still holds this listener (false once it is destroyed).
    bool isListeningTo(const PSParticleSystem3D* system) const;

private:
    friend class PSParticleSystem3D;
    // The techniques this listener is registered with.
    std::vector<PSParticleSystem3D*> _heardSystems;
};

// What every behaviour gives the system and its particles: the behaviour
// kinds themselves derive from it. A technique clones its templates into
// every particle it makes.
class PSBehaviour : public Ref {
public:
    virtual void notifyRescaled(const Vec3& scale) { _behaviourScale = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateBehaviour(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initParticleForEmission(PSParticle3D* /*particle*/) {}
    virtual void initParticleForExpiration(PSParticle3D* /*particle*/, float /*timeElapsed*/) {}
    // A new autoreleased behaviour of the same kind and settings.
    virtual PSBehaviour* clone() = 0;
    // The system, the type name and the scale.
    virtual void copyAttributesTo(PSBehaviour* behaviour);

    PSParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PSParticleSystem3D* system) { _particleSystem = system; }
    const std::string& getBehaviourType() const { return _behaviourType; }
    void setBehaviourType(const std::string& type) { _behaviourType = type; }
    const Vec3& getBehaviourScale() const { return _behaviourScale; }

protected:
    PSParticleSystem3D* _particleSystem = nullptr;
    std::string _behaviourType;
    Vec3 _behaviourScale{1.0f, 1.0f, 1.0f};
};

} // namespace engine
