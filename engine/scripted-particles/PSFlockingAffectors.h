#pragma once
// Affectors named after flocking rules. Flock centering steers particles to
// the centre of last frame's particles; velocity matching and collision
// avoidance carry a neighbourhood radius only and change no particle.
// Depends on: PSAffector.

#include "engine/scripted-particles/PSAffector.h"

namespace engine {

class PSFlockCenteringAffector : public PSAffector {
public:
    static PSFlockCenteringAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    const Vec3& getAverage() const { return _average; }

private:
    Vec3 _sum;
    Vec3 _average;
    float _count = 0.0f;
};

class PSVelocityMatchingAffector : public PSAffector {
public:
    static PSVelocityMatchingAffector* create();

    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

private:
    float _radius = 100.0f;
};

class PSCollisionAvoidanceAffector : public PSAffector {
public:
    static PSCollisionAvoidanceAffector* create();

    void copyAttributesTo(PSAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

private:
    float _radius = 100.0f;
};

} // namespace engine
