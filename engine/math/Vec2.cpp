/*
 * Euclidean measures, normalisation in place or on a copy, and tolerant equality for two-component
 * vectors.
 */
#include "engine/math/Vec2.h"

#include <cmath>

namespace engine {

float Vec2::distance(const Vec2& other) const {
    const float dx = other.x - x;
    const float dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

void Vec2::normalize() {
    float n = x * x + y * y;
    // Already unit length: leave the bits exactly as they are.
    if (n == 1.0f) return;
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& target) const {
    // The tolerance is absolute: around 1000, neighbouring floats lie further apart than
    // FLT_EPSILON, so only identical components pass. A NaN component makes the result false.
    return std::fabs(x - target.x) < MATH_FLOAT_EPSILON && std::fabs(y - target.y) < MATH_FLOAT_EPSILON;
}

} // namespace engine
