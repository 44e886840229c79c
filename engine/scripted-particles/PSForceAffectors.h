#pragma once
// Affectors that change a particle's direction by a force each frame, or
// turn particles about the affector: constant and sine forces, gravity
// towards the affector, a vortex and a jet along the particle's heading.
// Depends on: PSAffector, PSDynamicAttribute.

#include "engine/math/Quaternion.h"
#include "engine/scripted-particles/PSAffector.h"

namespace engine {

class PSDynamicAttribute;

// What the constant and the sine force share; it has no effect of its own.
class PSBaseForceAffector : public PSAffector {
public:
    enum ForceApplication {
        FA_AVERAGE = 0,
        FA_ADD = 1,
    };

    void copyAttributesTo(PSAffector* affector) override;

    void setForceVector(const Vec3& forceVector) { _forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceVector; }
    void setForceApplication(ForceApplication application) { _forceApplication = application; }
    ForceApplication getForceApplication() const { return _forceApplication; }

protected:
    PSBaseForceAffector() = default;

    // The force as the particle feels it: added (weighted by factor), or
    // averaged with the unscaled force.
    void applyForce(PSParticle3D* particle, float factor) const;

    Vec3 _forceVector;
    Vec3 _scaledVector;
    ForceApplication _forceApplication = FA_ADD;
};

class PSLinearForceAffector : public PSBaseForceAffector {
public:
    static PSLinearForceAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
};

class PSSineForceAffector : public PSBaseForceAffector {
public:
    static PSSineForceAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Also the current frequency when it exceeds the maximum.
    void setFrequencyMin(float frequency);
    // Also the current frequency.
    void setFrequencyMax(float frequency);
    float getFrequencyMin() const { return _frequencyMin; }
    float getFrequencyMax() const { return _frequencyMax; }
    float getFrequency() const { return _frequency; }
    float getAngle() const { return _angle; }

private:
    // The phase starts past a full turn, so the first frame resets it.
    float _angle = 361.0f;
    float _frequencyMin = 1.0f;
    float _frequencyMax = 1.0f;
    float _frequency = 1.0f;
};

class PSGravityAffector : public PSAffector {
public:
    static PSGravityAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setGravity(float gravity) { _gravity = gravity; }
    float getGravity() const { return _gravity; }

private:
    float _gravity = 1.0f;
};

class PSVortexAffector : public PSAffector {
public:
    static PSVortexAffector* create();
    ~PSVortexAffector() override;

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setRotationVector(const Vec3& rotationVector) { _rotationVector = rotationVector; }
    const Vec3& getRotationVector() const { return _rotationVector; }
    // Takes ownership; the attribute held before is released.
    void setRotationSpeed(PSDynamicAttribute* speed);
    PSDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }

    PSVortexAffector();

private:
    Vec3 _rotationVector;
    Quaternion _rotation;
    PSDynamicAttribute* _rotationSpeed = nullptr;
};

class PSJetAffector : public PSAffector {
public:
    static PSJetAffector* create();
    ~PSJetAffector() override;

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Takes ownership; the attribute held before is released. Without an
    // attribute the jet accelerates by 0.
    void setDynAcceleration(PSDynamicAttribute* acceleration);
    PSDynamicAttribute* getDynAcceleration() const { return _acceleration; }

    PSJetAffector();

private:
    float _scaledAcceleration = 0.0f;
    PSDynamicAttribute* _acceleration = nullptr;
};

} // namespace engine
