/*
 * Products, lengths and normalisation for three-component vectors. The in-place cross product and
 * the copying normalisation are thin wrappers over the static and in-place forms.
 */
#include "engine/math/Vec3.h"

#include "engine/math/MathUtil.h"

#include <cmath>

namespace engine {

float Vec3::dot(const Vec3& b) const {
    return x * b.x + y * b.y + z * b.z;
}

float Vec3::dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    const float va[3] = {a.x, a.y, a.z};
    const float vb[3] = {b.x, b.y, b.z};
    // The result is complete before dst is written, so dst may be a or b; the in-place overload
    // relies on this.
    float out[3];
    MathUtil::crossVec3(va, vb, out);
    dst->set(out[0], out[1], out[2]);
}

void Vec3::cross(const Vec3& v) {
    cross(*this, v, this);
}

float Vec3::distance(const Vec3& b) const {
    const float dx = b.x - x;
    const float dy = b.y - y;
    const float dz = b.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Vec3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

void Vec3::normalize() {
    float n = x * x + y * y + z * z;
    if (n == 1.0f) return;
    n = std::sqrt(n);
    // A zero vector is left unchanged instead of being divided by zero, so callers cannot assume
    // unit length afterwards.
    if (n < MATH_TOLERANCE) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace engine
