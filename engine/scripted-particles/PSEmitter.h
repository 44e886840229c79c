#pragma once
// The base of every emitter of a scripted technique: how many particles a
// frame brings, and the start values of each (place, direction, speed,
// orientation, mass, colour, texture cell, life, size), mostly from dynamic
// attributes; and the duration / repeat-delay cycle that switches it.
// Depends on: PSParticle3D, PSDynamicAttribute, the 3-D particle base.

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticle3D.h"
#include "engine/three-d/ParticleSystem3D.h"

#include <cstdint>
#include <string>

namespace engine {

class PSParticleSystem3D;

// v x (1, 0, 0), or v x (0, 1, 0) when that is (nearly) zero; normalised.
Vec3 perpendicularVector(const Vec3& v);
// direction turned by angle (radians) about an axis at a random turn round
// it; keeps its length. A zero up vector takes the perpendicular of direction.
Vec3 randomDeviantDirection(const Vec3& direction, float angle, const Vec3& up);

class PSEmitter : public Particle3DEmitter {
public:
    ~PSEmitter() override;

    void updateEmitter(Particle3D* particle, float delta) override;
    void emit(int count) override;
    virtual void notifyStart();
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    virtual void notifyRescaled(const Vec3& scale);
    virtual void prepare();
    virtual void unPrepare();
    virtual void preUpdateEmitter(float /*deltaTime*/) {}
    virtual void postUpdateEmitter(float deltaTime);
    // The particles to emit in a frame of delta seconds (never negative).
    virtual unsigned short calculateRequestedParticles(float timeElapsed);
    // A new autoreleased emitter of the same kind and settings.
    virtual PSEmitter* clone() = 0;
    virtual void copyAttributesTo(PSEmitter* emitter);

    virtual void initParticlePosition(PSParticle3D* particle);
    virtual void initParticleDirection(PSParticle3D* particle);
    virtual void initParticleOrientation(PSParticle3D* particle);
    virtual void initParticleVelocity(PSParticle3D* particle);
    virtual void initParticleMass(PSParticle3D* particle);
    virtual void initParticleColor(PSParticle3D* particle);
    virtual void initParticleTextureCoords(PSParticle3D* particle);
    virtual float initParticleTimeToLive();
    virtual void initParticleDimensions(PSParticle3D* particle);
    virtual void initParticleForEmission(PSParticle3D* particle);

    // Also runs the duration / repeat-delay cycle; the first call fixes the
    // state every start restores.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _isEnabled; }
    // Disabled with no repeat delay to switch it on again.
    bool isEmitterDone() const;

    PSParticleSystem3D* getParticleSystem() const;
    void setParticleSystem(PSParticleSystem3D* system);

    const Vec3& getLocalPosition() const { return _position; }
    void setLocalPosition(const Vec3& position) { _position = position; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getEmitterType() const { return _emitterType; }
    void setEmitterType(const std::string& type) { _emitterType = type; }

    void setParticleDirection(const Vec3& direction);
    const Vec3& getParticleDirection() const { return _particleDirection; }
    const Vec3& getOriginalParticleDirection() const { return _originalParticleDirection; }
    const Vec3& getUpVector() const { return _upVector; }
    void setParticleOrientation(const Quaternion& orientation) { _particleOrientation = orientation; }
    void setParticleOrientationRangeStart(const Quaternion& orientation);
    void setParticleOrientationRangeEnd(const Quaternion& orientation);

    // Each setter takes the attribute's reference and releases the one it replaces.
    void setEmissionRate(PSDynamicAttribute* rate) { replaceDynamicAttribute(_dynEmissionRate, rate); }
    void setTotalTimeToLive(PSDynamicAttribute* life) { replaceDynamicAttribute(_dynTotalTimeToLive, life); }
    void setParticleMass(PSDynamicAttribute* mass) { replaceDynamicAttribute(_dynParticleMass, mass); }
    void setVelocity(PSDynamicAttribute* velocity) { replaceDynamicAttribute(_dynVelocity, velocity); }
    void setAngle(PSDynamicAttribute* angle) { replaceDynamicAttribute(_dynAngle, angle); }
    void setParticleAllDimensions(PSDynamicAttribute* size);
    void setParticleWidth(PSDynamicAttribute* width);
    void setParticleHeight(PSDynamicAttribute* height);
    void setParticleDepth(PSDynamicAttribute* depth);
    void setDuration(PSDynamicAttribute* duration);
    void setRepeatDelay(PSDynamicAttribute* delay);
    PSDynamicAttribute* getEmissionRate() const { return _dynEmissionRate; }
    PSDynamicAttribute* getVelocity() const { return _dynVelocity; }

    void setParticleColor(const Vec4& colour) { _particleColor = colour; }
    void setParticleColorRangeStart(const Vec4& colour);
    void setParticleColorRangeEnd(const Vec4& colour);
    void setParticleTextureCoords(unsigned short index) { _particleTextureCoords = index; }
    void setParticleTextureCoordsRangeStart(unsigned short index);
    void setParticleTextureCoordsRangeEnd(unsigned short index);

    void setEmitsType(ParticleKind kind) { _emitsType = kind; }
    ParticleKind getEmitsType() const { return _emitsType; }
    // Also forgets the entity found for the old name.
    void setEmitsName(const std::string& name);
    const std::string& getEmitsName() const { return _emitsName; }
    Ref* getEmitsEntity() const { return _emitsEntity; }
    void setMarkedForEmission(bool marked) { _isMarkedForEmission = marked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setAutoDirection(bool autoDirection) { _autoDirection = autoDirection; }
    bool isAutoDirection() const { return _autoDirection; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    void setForceEmission(bool forceEmission);
    bool isForceEmission() const { return _forceEmission; }
    float getEmissionRemainder() const { return _remainder; }

    // The local position scaled, turned by the technique and put at its place.
    const Vec3& getDerivedPosition();
    // Moves the particle with the emitter when the emitter keeps its particles local.
    bool makeParticleLocal(PSParticle3D* particle);
    const Vec3& getEmitterScale() const { return _emitterScale; }

protected:
    PSEmitter();

    // A random angle up to the angle attribute (fixed), or its value, in radians.
    float generateAngle();
    // The technique's rotation, as a matrix applied to directions.
    Mat4 techniqueRotation() const;
    // The value of an attribute at the technique's time since start.
    float attributeValue(PSDynamicAttribute* attribute, float defaultValue) const;

    Vec3 _position;
    Vec3 _latestPosition;
    Vec3 _latestPositionDiff;
    Vec3 _derivedPosition;
    Vec3 _emitterScale{1.0f, 1.0f, 1.0f};
    std::string _emitterType;
    std::string _name;
    Vec3 _particleDirection{0.0f, 1.0f, 0.0f};
    Vec3 _originalParticleDirection{0.0f, 1.0f, 0.0f};
    Quaternion _particleOrientation;
    Quaternion _particleOrientationRangeStart;
    Quaternion _particleOrientationRangeEnd;
    bool _particleOrientationRangeSet = false;
    PSDynamicAttribute* _dynAngle = nullptr;
    PSDynamicAttribute* _dynEmissionRate = nullptr;
    std::string _emitsName;
    PSDynamicAttribute* _dynTotalTimeToLive = nullptr;
    PSDynamicAttribute* _dynParticleMass = nullptr;
    PSDynamicAttribute* _dynVelocity = nullptr;
    PSDynamicAttribute* _dynDuration = nullptr;
    PSDynamicAttribute* _dynRepeatDelay = nullptr;
    PSDynamicAttribute* _dynParticleAllDimensions = nullptr;
    bool _dynParticleAllDimensionsSet = false;
    PSDynamicAttribute* _dynParticleWidth = nullptr;
    bool _dynParticleWidthSet = false;
    PSDynamicAttribute* _dynParticleHeight = nullptr;
    bool _dynParticleHeightSet = false;
    PSDynamicAttribute* _dynParticleDepth = nullptr;
    bool _dynParticleDepthSet = false;
    Vec3 _upVector;
    float _remainder = 0.0f;
    float _durationRemain = 0.0f;
    bool _dynDurationSet = false;
    float _repeatDelayRemain = 0.0f;
    bool _dynRepeatDelaySet = false;
    bool _autoDirection = false;
    bool _forceEmission = false;
    bool _originalForceEmission = false;
    bool _forceEmissionExecuted = false;
    bool _originalForceEmissionExecuted = false;
    Vec4 _particleColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _particleColorRangeStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 _particleColorRangeEnd{1.0f, 1.0f, 1.0f, 1.0f};
    bool _particleColorRangeSet = false;
    bool _keepLocal = false;
    unsigned short _particleTextureCoords = 0;
    unsigned short _particleTextureCoordsRangeStart = 0;
    unsigned short _particleTextureCoordsRangeEnd = 0;
    bool _particleTextureCoordsRangeSet = false;
    bool _originEnabled = true;
    bool _originEnabledSet = false;
    ParticleKind _emitsType = ParticleKind::VISUAL;
    Ref* _emitsEntity = nullptr;
    bool _isMarkedForEmission = false;
};

} // namespace engine
