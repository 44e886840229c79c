#pragma once

#include "engine/math/Vec3.h"

namespace engine {

class Mat4;

// Rotation quaternion (x, y, z, w); w is the scalar part.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    // The identity rotation (0, 0, 0, 1).
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Rotation by angle radians about axis (see createFromAxisAngle).
    Quaternion(const Vec3& axis, float angle);

    void set(float xx, float yy, float zz, float ww);
    void set(const Vec3& axis, float angle);

    static const Quaternion& identity();

    bool isZero() const;

    // dst = (axis sin(angle / 2), cos(angle / 2)), the axis normalised first.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    // The rotation part of a matrix (Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // Inverts in place. Returns false, changing nothing, when the squared
    // length is below MATH_EPSILON.
    bool inverse();

    // this = this * q.
    void multiply(const Quaternion& q);
    // Hamilton product dst = q1 * q2; dst may be q1 or q2.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    // Scales to unit length in place; a squared length of exactly 1 or a length
    // below MATH_EPSILON leaves it as it is.
    void normalize();

    // Component-wise linear blend, not renormalised.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Fast approximate spherical blend along the shorter arc, t in [0, 1].
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const {
        Quaternion r(*this);
        r.multiply(q);
        return r;
    }
    Quaternion& operator*=(const Quaternion& q) {
        multiply(q);
        return *this;
    }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

} // namespace engine
