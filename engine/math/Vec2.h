#pragma once

#include "engine/math/MathBase.h"

namespace engine {

// Two-component float vector (points, directions, anchor points). Same memory
// layout as Size.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void setZero() { x = y = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    // Euclidean distance to another point.
    float distance(const Vec2& other) const;
    float distanceSquared(const Vec2& other) const {
        const float dx = other.x - x;
        const float dy = other.y - y;
        return dx * dx + dy * dy;
    }
    float length() const;
    float lengthSquared() const { return x * x + y * y; }

    // Scales to unit length in place. A vector whose squared length is exactly
    // 1, or whose length is below MATH_TOLERANCE, is left as it is.
    void normalize();
    Vec2 getNormalized() const;

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // z component of the 3-D cross product.
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // The vector turned 90 degrees counter-clockwise.
    Vec2 getPerp() const { return Vec2(-y, x); }

    // True when both components differ by less than FLT_EPSILON.
    bool equals(const Vec2& target) const;

    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s) {
        scale(s);
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    // Exact comparisons; use equals() for the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Orders by x, then y (for sorted containers).
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

    static const Vec2 ZERO;
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};

inline Vec2 operator*(float s, const Vec2& v) {
    return Vec2(v.x * s, v.y * s);
}

} // namespace engine
