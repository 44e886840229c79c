#pragma once
// Numbers that vary with an argument: a fixed value, a random value between
// two bounds, a curve through control points, or an oscillation; and the
// cubic spline that curves, paths and beams share.
// Depends on: the foundation row (Ref, math, the shared random engine).

#include "engine/foundation/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstdint>
#include <vector>

namespace engine {

// A Catmull-Rom style Hermite spline through points; tangents follow every
// added point unless automatic calculation is switched off.
class PSSpline {
public:
    PSSpline();

    void addPoint(const Vec3& point);
    // index must be below getNumPoints.
    const Vec3& getPoint(unsigned short index) const { return _points[index]; }
    unsigned short getNumPoints() const { return static_cast<unsigned short>(_points.size()); }
    void clear();
    void recalcTangents();
    // t from 0 to 1 over the whole spline.
    Vec3 interpolate(float t) const;
    // t from 0 to 1 within the segment that starts at point index.
    Vec3 interpolate(unsigned int fromIndex, float t) const;
    void setAutoCalculate(bool autoCalculate) { _autoCalc = autoCalculate; }

private:
    bool _autoCalc = true;
    std::vector<Vec3> _points;
    std::vector<Vec3> _tangents;
    // The cubic Hermite basis.
    Mat4 _coeffs;
};

// Created with one reference and never autoreleased (clone too): the
// component that holds an attribute owns it and releases it when it replaces
// it or is destroyed.
class PSDynamicAttribute : public Ref {
public:
    enum DynamicAttributeType {
        DAT_FIXED = 0,
        DAT_RANDOM = 1,
        DAT_CURVED = 2,
        DAT_OSCILLATE = 3,
    };

    virtual float getValue(float x = 0.0f) = 0;
    // Copies the settings into other when it is of the same kind; otherwise nothing.
    virtual void copyAttributesTo(PSDynamicAttribute* other) = 0;
    virtual PSDynamicAttribute* clone() = 0;

    DynamicAttributeType getType() const { return _type; }

protected:
    explicit PSDynamicAttribute(DynamicAttributeType type) : _type(type) {}

    DynamicAttributeType _type;
};

class PSDynamicAttributeFixed : public PSDynamicAttribute {
public:
    PSDynamicAttributeFixed();
    explicit PSDynamicAttributeFixed(float value);

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* other) override;
    PSDynamicAttributeFixed* clone() override;
    virtual void setValue(float value) { _value = value; }

private:
    float _value = 0.0f;
};

// A new number from the shared random engine on every call; x is ignored.
class PSDynamicAttributeRandom : public PSDynamicAttribute {
public:
    PSDynamicAttributeRandom();

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* other) override;
    PSDynamicAttributeRandom* clone() override;
    void setMin(float min) { _min = min; }
    void setMax(float max) { _max = max; }
    float getMin() const { return _min; }
    float getMax() const { return _max; }

private:
    float _min = 0.0f;
    float _max = 0.0f;
};

class PSDynamicAttributeCurved : public PSDynamicAttribute {
public:
    enum InterpolationType {
        IT_LINEAR = 0,
        IT_SPLINE = 1,
    };

    explicit PSDynamicAttributeCurved(InterpolationType interpolation = IT_LINEAR);

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* other) override;
    PSDynamicAttributeCurved* clone() override;
    virtual void addControlPoint(float x, float y);
    // Sorts the points by x and, for splines, lays the spline through them.
    void processControlPoints();

    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    InterpolationType getInterpolationType() const { return _interpolationType; }

private:
    float _range = 0.0f;
    PSSpline _spline;
    InterpolationType _interpolationType;
    std::vector<Vec2> _controlPoints;
};

class PSDynamicAttributeOscillate : public PSDynamicAttribute {
public:
    enum OscillationType {
        OSCT_SINE = 0,
        OSCT_SQUARE = 1,
    };

    PSDynamicAttributeOscillate();

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* other) override;
    PSDynamicAttributeOscillate* clone() override;
    void setOscillationType(OscillationType type) { _oscillationType = type; }
    void setFrequency(float frequency) { _frequency = frequency; }
    void setPhase(float phase) { _phase = phase; }
    void setBase(float base) { _base = base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }

private:
    OscillationType _oscillationType = OSCT_SINE;
    float _frequency = 1.0f;
    float _phase = 0.0f;
    float _base = 0.0f;
    float _amplitude = 1.0f;
};

class PSDynamicAttributeHelper {
public:
    // The attribute's value at x, or defaultValue without an attribute.
    static float calculate(PSDynamicAttribute* attribute, float x, float defaultValue);
};

// Replaces an owned attribute: the old one is released, the new one kept
// with the reference it came with.
void replaceDynamicAttribute(PSDynamicAttribute*& slot, PSDynamicAttribute* value);

// A fraction in [0, 1] from the shared random engine: the next 32-bit output
// in single precision times 2^-32.
float sharedRandomFraction();
// A fraction in [0, 1] from the C library: rand() in single precision times 2^-31.
float cRandomFraction();

} // namespace engine
