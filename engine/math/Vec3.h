#pragma once

#include "engine/math/MathBase.h"

namespace engine {

// Three-component float vector.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // a.x b.x + a.y b.y + a.z b.z; the member form uses this vector as a.
    float dot(const Vec3& b) const;
    static float dot(const Vec3& a, const Vec3& b);

    // dst = a x b. dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    // this = this x v.
    void cross(const Vec3& v);

    float distance(const Vec3& b) const;
    float distanceSquared(const Vec3& b) const {
        const float dx = b.x - x;
        const float dy = b.y - y;
        const float dz = b.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    float length() const;
    float lengthSquared() const { return x * x + y * y + z * z; }

    // Scales to unit length in place; a squared length of exactly 1 or a
    // length below MATH_TOLERANCE leaves the vector as it is.
    void normalize();
    Vec3 getNormalized() const;

    // dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

inline Vec3 operator*(float s, const Vec3& v) {
    return Vec3(v.x * s, v.y * s, v.z * s);
}

} // namespace engine
