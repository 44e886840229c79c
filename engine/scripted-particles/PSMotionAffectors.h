#pragma once
// Affectors that move particles or line them up: align each particle with the
// one before it, follow a spline over the particle's life, keep a chain of
// particles at a spacing, scatter particles about a line, and jitter them at
// a time step.
// Depends on: PSAffector, PSDynamicAttribute (the spline).

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"

namespace engine {

class PSAlignAffector : public PSAffector {
public:
    static PSAlignAffector* create();

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setResize(bool resize) { _resize = resize; }
    bool isResize() const { return _resize; }

private:
    bool _resize = false;
    PSParticle3D* _previousParticle = nullptr;
};

class PSPathFollower : public PSAffector {
public:
    static PSPathFollower* create();

    // A particle with no life to spread the path over does not move.
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void addPoint(const Vec3& point) { _spline.addPoint(point); }
    void clearPoints() { _spline.clear(); }
    const PSSpline& getPath() const { return _spline; }

private:
    PSSpline _spline;
};

class PSParticleFollower : public PSAffector {
public:
    static PSParticleFollower* create();

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setMinDistance(float distance) { _minDistance = distance; }
    float getMinDistance() const { return _minDistance; }
    void setMaxDistance(float distance) { _maxDistance = distance; }
    float getMaxDistance() const { return _maxDistance; }

private:
    float _minDistance = 10.0f;
    float _maxDistance = 3.40282e38f;
    Vec3 _positionPreviousParticle;
    bool _first = false;
};

class PSLineAffector : public PSAffector {
public:
    static PSLineAffector* create();

    // Recomputes the scaled deviation; the affector's own scale is not changed.
    void notifyRescaled(const Vec3& scale) override;
    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void firstParticleUpdate(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Also the scaled deviation: d times the length of the affector's scale.
    void setMaxDeviation(float deviation);
    float getMaxDeviation() const { return _maxDeviation; }
    float getScaledMaxDeviation() const { return _scaledMaxDeviation; }
    void setEnd(const Vec3& end) { _end = end; }
    const Vec3& getEnd() const { return _end; }
    void setTimeStep(float timeStep) { _timeStep = timeStep; }
    float getTimeStep() const { return _timeStep; }
    // Also one minus the drift.
    void setDrift(float drift) {
        _drift = drift;
        _oneMinusDrift = 1.0f - drift;
    }
    float getDrift() const { return _drift; }

private:
    float _maxDeviation = 1.0f;
    float _scaledMaxDeviation = 1.0f;
    Vec3 _end;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.1f;
    float _drift = 0.0f;
    float _oneMinusDrift = 1.0f;
    bool _update = true;
    bool _first = true;
};

class PSRandomiser : public PSAffector {
public:
    static PSRandomiser* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setMaxDeviationX(float deviation) { _maxDeviationX = deviation; }
    void setMaxDeviationY(float deviation) { _maxDeviationY = deviation; }
    void setMaxDeviationZ(float deviation) { _maxDeviationZ = deviation; }
    float getMaxDeviationX() const { return _maxDeviationX; }
    float getMaxDeviationY() const { return _maxDeviationY; }
    float getMaxDeviationZ() const { return _maxDeviationZ; }
    // Also primes the time gathered with the same value.
    void setTimeStep(float timeStep) {
        _timeStep = timeStep;
        _timeSinceLastUpdate = timeStep;
    }
    float getTimeStep() const { return _timeStep; }
    void setRandomDirection(bool randomDirection) { _randomDirection = randomDirection; }
    bool isRandomDirection() const { return _randomDirection; }

private:
    float _maxDeviationX = 0.0f;
    float _maxDeviationY = 0.0f;
    float _maxDeviationZ = 0.0f;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.0f;
    bool _randomDirection = true;
    bool _update = true;
};

} // namespace engine
