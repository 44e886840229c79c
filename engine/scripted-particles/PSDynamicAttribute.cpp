/*
 * Computes numbers that vary with an argument, and the cubic spline behind one kind of them.
 * Callers go through PSDynamicAttributeHelper::calculate, which falls back to a default without an
 * attribute; the virtual getValue then applies the formula of the kind. Curves need their points
 * added and then processControlPoints called before getValue is asked. Cloning makes a new object
 * of the same kind and fills it through copyAttributesTo.
 */
#include "engine/scripted-particles/PSDynamicAttribute.h"

#include "engine/foundation/Utils.h"
#include "engine/math/Vec4.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Single precision keeps 24 bits, so outputs within 128 of 2^32 round up to it and the result is
// then exactly 1.
float sharedRandomFraction() {
    return static_cast<float>(RandomHelper::getEngine()()) * (1.0f / 4294967296.0f);
}

float cRandomFraction() {
    return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
}

void replaceDynamicAttribute(PSDynamicAttribute*& slot, PSDynamicAttribute* value) {
    // Putting back the attribute already held must not release it, or the slot could be left
    // pointing at a destroyed object.
    if (slot == value) {
        return;
    }
    if (slot) {
        slot->release();
    }
    // No retain here: the caller's reference passes to the slot, and null simply empties it.
    slot = value;
}

float PSDynamicAttributeHelper::calculate(PSDynamicAttribute* attribute, float x, float defaultValue) {
    return attribute ? attribute->getValue(x) : defaultValue;
}

// ---------------------------------------------------------------------------
// Spline

PSSpline::PSSpline() {
    static const float kHermite[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    std::copy(kHermite, kHermite + 16, _coeffs.m);
}

void PSSpline::addPoint(const Vec3& point) {
    _points.push_back(point);
    if (_autoCalc) {
        recalcTangents();
    }
}

void PSSpline::clear() {
    _points.clear();
    _tangents.clear();
}

void PSSpline::recalcTangents() {
    const size_t n = _points.size();
    if (n < 2) {
        return;
    }
    const std::vector<Vec3>& p = _points;
    const bool closed = p[0] == p[n - 1];
    _tangents.resize(n);
    // On a closed loop the last point repeats the first, so the neighbours of the seam are p[1]
    // and p[n - 2]. An open end uses half its single step: x values 0, 1 and 3 get tangents 0.5,
    // 1.5 and 1.
    _tangents[0] = closed ? (p[1] - p[n - 2]) * 0.5f : (p[1] - p[0]) * 0.5f;
    _tangents[n - 1] = closed ? _tangents[0] : (p[n - 1] - p[n - 2]) * 0.5f;
    for (size_t i = 1; i + 1 < n; ++i) {
        _tangents[i] = (p[i + 1] - p[i - 1]) * 0.5f;
    }
}

Vec3 PSSpline::interpolate(float t) const {
    if (_points.empty()) {
        return Vec3::ZERO;
    }
    // Segments share t equally, whatever their length: with 5 points, t = 0.3 gives 1.2, which is
    // segment 1 at 0.2. At t = 1 the index is the last point, which the other overload returns as
    // it is.
    const float s = t * static_cast<float>(_points.size() - 1);
    // Negative (and undefined) positions start at the first segment.
    const auto index = s > 0.0f ? static_cast<unsigned int>(s) : 0u;
    return interpolate(index, s - static_cast<float>(index));
}

Vec3 PSSpline::interpolate(unsigned int fromIndex, float t) const {
    const size_t n = _points.size();
    if (n == 0) {
        return Vec3::ZERO;
    }
    if (fromIndex + 1 >= n) {
        return _points[std::min<size_t>(fromIndex, n - 1)];
    }
    const Vec3& p1 = _points[fromIndex];
    const Vec3& p2 = _points[fromIndex + 1];
    if (t == 0.0f) {
        return p1;
    }
    if (t == 1.0f) {
        return p2;
    }
    // Tangents exist for every point once there are two, unless automatic
    // calculation was switched off before they were made.
    const Vec3 tan1 = fromIndex < _tangents.size() ? _tangents[fromIndex] : Vec3::ZERO;
    const Vec3 tan2 = fromIndex + 1 < _tangents.size() ? _tangents[fromIndex + 1] : Vec3::ZERO;
    const float t2 = t * t;
    const float t3 = t2 * t;
    Vec4 basis;
    // Gives the weights of the two points and two tangents; at t = 0.5 they are 0.5, 0.5, 0.125
    // and -0.125.
    _coeffs.transformVector(Vec4(t3, t2, t, 1.0f), &basis);
    return p1 * basis.x + p2 * basis.y + tan1 * basis.z + tan2 * basis.w;
}

// ---------------------------------------------------------------------------
// Kinds

PSDynamicAttributeFixed::PSDynamicAttributeFixed() : PSDynamicAttribute(DAT_FIXED) {}

PSDynamicAttributeFixed::PSDynamicAttributeFixed(float value) : PSDynamicAttribute(DAT_FIXED), _value(value) {}

float PSDynamicAttributeFixed::getValue(float /*x*/) {
    return _value;
}

void PSDynamicAttributeFixed::copyAttributesTo(PSDynamicAttribute* other) {
    if (auto* fixed = dynamic_cast<PSDynamicAttributeFixed*>(other)) {
        fixed->_value = _value;
    }
}

PSDynamicAttributeFixed* PSDynamicAttributeFixed::clone() {
    auto* copy = new PSDynamicAttributeFixed();
    copyAttributesTo(copy);
    return copy;
}

PSDynamicAttributeRandom::PSDynamicAttributeRandom() : PSDynamicAttribute(DAT_RANDOM) {}

float PSDynamicAttributeRandom::getValue(float /*x*/) {
    // The bounds may come in either order: from 5 to 2 still yields numbers between 2 and 5.
    return _min + (_max - _min) * sharedRandomFraction();
}

void PSDynamicAttributeRandom::copyAttributesTo(PSDynamicAttribute* other) {
    if (auto* random = dynamic_cast<PSDynamicAttributeRandom*>(other)) {
        random->_min = _min;
        random->_max = _max;
    }
}

PSDynamicAttributeRandom* PSDynamicAttributeRandom::clone() {
    auto* copy = new PSDynamicAttributeRandom();
    copyAttributesTo(copy);
    return copy;
}

PSDynamicAttributeCurved::PSDynamicAttributeCurved(InterpolationType interpolation)
    : PSDynamicAttribute(DAT_CURVED), _interpolationType(interpolation) {}

float PSDynamicAttributeCurved::getValue(float x) {
    if (_interpolationType == IT_SPLINE) {
        if (_spline.getNumPoints() == 0) {
            return 0.0f;
        }
        // Points that all share one x have no range to divide by: they give
        // the first one's value.
        if (_range == 0.0f) {
            return _spline.getPoint(0).y;
        }
        // The position counts points, not their x: with points at x 0, 1 and 10, x = 5 gives 0.5,
        // which is the middle point.
        return _spline.interpolate(std::min(x / _range, 1.0f)).y;
    }
    if (_controlPoints.empty()) {
        return 0.0f;
    }
    // Finds the first point beyond x, which relies on sorted points. Past the last point its y is
    // held; before the first, the first segment is extended: (1, 10) and (2, 20) give 0 at x = 0.
    auto k = std::find_if(_controlPoints.begin(), _controlPoints.end(), [x](const Vec2& p) { return p.x > x; });
    size_t start;
    if (k == _controlPoints.begin()) {
        start = 0;
    } else if (k == _controlPoints.end()) {
        start = _controlPoints.size() - 1;
    } else {
        start = static_cast<size_t>(k - _controlPoints.begin()) - 1;
    }
    const Vec2& a = _controlPoints[start];
    if (start + 1 == _controlPoints.size()) {
        return a.y;
    }
    const Vec2& b = _controlPoints[start + 1];
    // Happens only before the first point, when the first two share an x; elsewhere b.x is above x
    // and a.x is not.
    if (b.x == a.x) {
        return a.y;
    }
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

void PSDynamicAttributeCurved::addControlPoint(float x, float y) {
    _controlPoints.emplace_back(x, y);
}

void PSDynamicAttributeCurved::processControlPoints() {
    if (_controlPoints.empty()) {
        return;
    }
    // Stable, so points with equal x keep the order they were added in and can form a step: after
    // (1, 0) and (1, 5), a linear curve gives 5 at x = 1.
    std::stable_sort(_controlPoints.begin(), _controlPoints.end(),
                     [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    _range = _controlPoints.back().x - _controlPoints.front().x;
    if (_interpolationType == IT_SPLINE) {
        _spline.clear();
        for (const Vec2& point : _controlPoints) {
            _spline.addPoint(Vec3(point.x, point.y, 0.0f));
        }
    }
}

void PSDynamicAttributeCurved::copyAttributesTo(PSDynamicAttribute* other) {
    auto* curved = dynamic_cast<PSDynamicAttributeCurved*>(other);
    if (!curved) {
        return;
    }
    curved->_interpolationType = _interpolationType;
    curved->_spline = _spline;
    curved->_range = _range;
    // Points are appended, so copying into a curve that already has some merges both sets; the
    // range and spline are then rebuilt from the combined list.
    curved->_controlPoints.insert(curved->_controlPoints.end(), _controlPoints.begin(), _controlPoints.end());
    curved->processControlPoints();
}

PSDynamicAttributeCurved* PSDynamicAttributeCurved::clone() {
    auto* copy = new PSDynamicAttributeCurved(_interpolationType);
    copyAttributesTo(copy);
    return copy;
}

PSDynamicAttributeOscillate::PSDynamicAttributeOscillate() : PSDynamicAttribute(DAT_OSCILLATE) {}

float PSDynamicAttributeOscillate::getValue(float x) {
    // Frequency counts full cycles per unit of x and phase is in radians: frequency 1, phase 0 and
    // x = 0.25 make a quarter turn, where the sine is 1.
    const double angle = static_cast<double>(_frequency * x) * kPi * 2.0 + static_cast<double>(_phase);
    switch (_oscillationType) {
    case OSCT_SINE:
        return static_cast<float>(_base + _amplitude * std::sin(angle));
    case OSCT_SQUARE: {
        float s = static_cast<float>(std::sin(angle));
        if (std::fabs(s) < 0.00001f) {
            s = s > 0.0f ? 1.0f : -1.0f;
        }
        return _base + _amplitude * s;
    }
    }
    return 0.0f;
}

void PSDynamicAttributeOscillate::copyAttributesTo(PSDynamicAttribute* other) {
    if (auto* oscillate = dynamic_cast<PSDynamicAttributeOscillate*>(other)) {
        oscillate->_oscillationType = _oscillationType;
        oscillate->_frequency = _frequency;
        oscillate->_phase = _phase;
        oscillate->_base = _base;
        oscillate->_amplitude = _amplitude;
    }
}

PSDynamicAttributeOscillate* PSDynamicAttributeOscillate::clone() {
    auto* copy = new PSDynamicAttributeOscillate();
    copyAttributesTo(copy);
    return copy;
}

} // namespace engine
