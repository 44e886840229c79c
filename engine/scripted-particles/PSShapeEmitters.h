#pragma once
// Emitters that place new particles on a simple shape round their derived
// position: a point, a box volume, a sphere surface, a circle and a line.
// The sphere, circle and line can also aim each particle away from the shape.
// Depends on: PSEmitter.

#include "engine/scripted-particles/PSEmitter.h"

namespace engine {

// The shortest rotation that turns from into to; opposite vectors turn by pi
// about fallbackAxis (or an axis perpendicular to from when it is zero).
Quaternion rotationBetweenVectors(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis = Vec3::ZERO);

// "Point": particles start at the derived position.
class PSPointEmitter : public PSEmitter {
public:
    static PSPointEmitter* create();
    PSPointEmitter* clone() override;
};

// "Box": particles anywhere inside a box centred on the derived position.
class PSBoxEmitter : public PSEmitter {
public:
    static PSBoxEmitter* create();
    PSBoxEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void initParticlePosition(PSParticle3D* particle) override;

    void setWidth(float width);
    void setHeight(float height);
    void setDepth(float depth);
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getDepth() const { return _depth; }

private:
    float _height = 100.0f;
    float _width = 100.0f;
    float _depth = 100.0f;
    float _xRange = 50.0f;
    float _yRange = 50.0f;
    float _zRange = 50.0f;
};

// "SphereSurface": particles on a sphere round the derived position.
class PSSphereSurfaceEmitter : public PSEmitter {
public:
    static PSSphereSurfaceEmitter* create();
    PSSphereSurfaceEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

private:
    float _radius = 10.0f;
    Vec3 _randomVector;
};

// "Circle": particles on a circle in the x-z plane (turned by its normal),
// at random angles or stepping round.
class PSCircleEmitter : public PSEmitter {
public:
    static PSCircleEmitter* create();
    PSCircleEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    // Also the angle every start returns to.
    void setCircleAngle(float angle);
    void setStep(float step) { _step = step; }
    void setRandom(bool random) { _random = random; }
    // Turns the circle's plane so that its normal is n.
    void setNormal(const Vec3& normal);
    float getCircleAngle() const { return _circleAngle; }
    const Quaternion& getOrientation() const { return _orientation; }

private:
    float _radius = 100.0f;
    float _circleAngle = 0.0f;
    float _originalCircleAngle = 0.0f;
    float _step = 0.1f;
    float _x = 0.0f;
    float _z = 0.0f;
    bool _random = true;
    Quaternion _orientation;
    Vec3 _normal;
};

// "Line": particles along a line from the derived position to end, at random
// or walking along it in increments, optionally off to the side.
class PSLineEmitter : public PSEmitter {
public:
    static PSLineEmitter* create();
    PSLineEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void notifyRescaled(const Vec3& scale) override;
    // A line walked in increments emits one pass, then nothing until restarted.
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setEnd(const Vec3& end);
    void setMaxIncrement(float maxIncrement) { _maxIncrement = maxIncrement; }
    void setMinIncrement(float minIncrement) { _minIncrement = minIncrement; }
    void setMaxDeviation(float maxDeviation) { _maxDeviation = maxDeviation; }

private:
    void deriveScaledValues();

    Vec3 _end;
    Vec3 _perpendicular;
    float _maxDeviation = 0.0f;
    float _minIncrement = 0.0f;
    float _maxIncrement = 0.0f;
    float _increment = 0.0f;
    float _length = 0.0f;
    bool _withinLine = true;
    bool _firstParticle = true;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation = 0.0f;
    float _scaledMinIncrement = 0.0f;
    float _scaledIncrementRange = 0.0f;
    float _scaledLength = 0.0f;
};

} // namespace engine
