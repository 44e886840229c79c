/*
 * Holds the settings of three affectors, while the progress of an animation, such as the cell,
 * angle or orientation reached, lives in the particle. One affector object can therefore serve
 * many particles, and the running values kept here are a clock they share or scratch overwritten
 * for each particle. A setting read at emission reaches only particles emitted afterwards; one
 * read during updates takes effect at once.
 */
#pragma once
// Affectors that animate a particle's look rather than move it: texture atlas
// cells stepped through, the billboard spun about the view axis, the 3-D
// orientation turned about an axis.
// Depends on: PSAffector, PSDynamicAttribute.

#include "engine/math/Quaternion.h"
#include "engine/scripted-particles/PSAffector.h"

#include <cstdint>

namespace engine {

// Without a time step of its own, the animator gives each particle a step length worked out from
// its life at emission; with one, particles emitted at different moments still change cells in the
// same frame.
class PSTextureAnimator : public PSAffector {
public:
    enum TextureAnimationType {
        TAT_LOOP = 0,
        TAT_UP_DOWN = 1,
        TAT_RANDOM = 2,
    };

    static PSTextureAnimator* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PSParticle3D* particle) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Once set, all particles step together at this interval.
    void setAnimationTimeStep(float step) {
        _animationTimeStep = step;
        _animationTimeStepSet = true;
    }
    float getAnimationTimeStep() const { return _animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _animationTimeStepSet; }
    // A value outside TextureAnimationType leaves the cell as emission set it, because the
    // switches that read it fall to their default.
    void setTextureAnimationType(int type) { _textureAnimationType = type; }
    int getTextureAnimationType() const { return _textureAnimationType; }
    void setTextureCoordsStart(uint16_t start) { _textureCoordsStart = start; }
    uint16_t getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsEnd(uint16_t end) { _textureCoordsEnd = end; }
    uint16_t getTextureCoordsEnd() const { return _textureCoordsEnd; }
    void setTextureStartRandom(bool random) { _textureStartRandom = random; }
    bool isTextureStartRandom() const { return _textureStartRandom; }

private:
    uint16_t randomIndex() const;
    void advance(PSParticle3D* particle) const;

    float _animationTimeStep = 0.0f;
    // Time gathered towards the next shared step, including what the last one left over.
    float _animationTimeStepCount = 0.0f;
    bool _textureStartRandom = true;
    bool _animationTimeStepSet = false;
    // Set by preUpdateAffector and read by every particle update until the next call, so all of
    // them see the same answer.
    bool _nextIndex = false;
    int _textureAnimationType = TAT_LOOP;
    uint16_t _textureCoordsStart = 0;
    uint16_t _textureCoordsEnd = 0;
};

// With _useOwnRotationSpeed off, the speed attribute is evaluated anew in each update, so a curve
// can change the spin during a particle's life; with it on, the value from emission holds.
class PSTextureRotator : public PSAffector {
public:
    static PSTextureRotator* create();
    PSTextureRotator();
    ~PSTextureRotator() override;

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PSParticle3D* particle) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setUseOwnRotationSpeed(bool useOwn) { _useOwnRotationSpeed = useOwn; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }
    // Both take ownership and release the attribute they replace.
    void setRotation(PSDynamicAttribute* rotation);
    void setRotationSpeed(PSDynamicAttribute* speed);
    // The rotator stays the owner: rely on the pointer only until the attribute is replaced or the
    // rotator is destroyed.
    PSDynamicAttribute* getRotation() const { return _rotation; }
    PSDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }

private:
    bool _useOwnRotationSpeed = false;
    float _scaledRotationSpeed = 0.0f;
    float _twoPiRad = 6.2831855f;
    PSDynamicAttribute* _rotation = nullptr;
    PSDynamicAttribute* _rotationSpeed = nullptr;
};

// Unless an axis is set, each particle gets a random orientation and a random axis at emission.
// With one set, emission leaves the particle's orientation as it finds it.
class PSGeometryRotator : public PSAffector {
public:
    static PSGeometryRotator* create();
    PSGeometryRotator();
    ~PSGeometryRotator() override;

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PSParticle3D* particle) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setUseOwnRotationSpeed(bool useOwn) { _useOwnRotationSpeed = useOwn; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }
    // Takes ownership; the attribute held before is released.
    void setRotationSpeed(PSDynamicAttribute* speed);
    PSDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }
    // One axis for every particle from now on.
    void setRotationAxis(const Vec3& axis) {
        _rotationAxis = axis;
        _rotationAxisSet = true;
    }
    const Vec3& getRotationAxis() const { return _rotationAxis; }
    bool isRotationAxisSet() const { return _rotationAxisSet; }

private:
    float speedOf(const PSParticle3D* particle) const;

    float _scaledRotationSpeed = 0.0f;
    bool _useOwnRotationSpeed = false;
    PSDynamicAttribute* _rotationSpeed = nullptr;
    // Scratch for the turn of the particle being updated; it carries nothing over to the next.
    Quaternion _rotationQuaternion;
    Vec3 _rotationAxis;
    // Updates check this too, so setting an axis also redirects particles already alive.
    bool _rotationAxisSet = false;
};

} // namespace engine
