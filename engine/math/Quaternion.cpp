/*
 * Rotation arithmetic on four floats: building from an axis and angle, inverting, composing and
 * blending. The constructor and the axis setter both go through createFromAxisAngle, and in-place
 * multiplication goes through the static product. Results are not renormalised after a product or
 * a lerp, so callers that chain them must call normalize themselves.
 */
#include "engine/math/Quaternion.h"

#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

Quaternion::Quaternion(const Vec3& axis, float angle) {
    set(axis, angle);
}

void Quaternion::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

void Quaternion::set(const Vec3& axis, float angle) {
    createFromAxisAngle(axis, angle, this);
}

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

bool Quaternion::isZero() const {
    return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float sinHalfAngle = std::sin(halfAngle);
    // Works on a copy because axis is read-only. A zero axis stays zero, leaving (0, 0, 0,
    // cos(angle / 2)), which is generally not unit length.
    Vec3 normal(axis);
    normal.normalize();
    dst->x = normal.x * sinHalfAngle;
    dst->y = normal.y * sinHalfAngle;
    dst->z = normal.z * sinHalfAngle;
    dst->w = std::cos(halfAngle);
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

bool Quaternion::inverse() {
    float n = x * x + y * y + z * z + w * w;
    // For unit length the conjugate is already the inverse; otherwise it is divided by the squared
    // length, so (0, 0, 0, 2) has n = 4 and becomes (0, 0, 0, 0.5).
    if (n == 1.0f) {
        x = -x;
        y = -y;
        z = -z;
        return true;
    }
    // Deliberately the squared length against the tolerance.
    if (n < MATH_EPSILON) return false;
    n = 1.0f / n;
    x = -x * n;
    y = -y * n;
    z = -z * n;
    w = w * n;
    return true;
}

void Quaternion::multiply(const Quaternion& q) {
    multiply(*this, q, this);
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    const float x = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float y = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float z = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float w = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->x = x;
    dst->y = y;
    dst->z = z;
    dst->w = w;
}

void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) return;
    n = std::sqrt(n);
    // Here the length itself is compared, unlike in inverse: a quaternion of length 0.0005 is
    // normalised, yet inverse rejects it.
    if (n < MATH_EPSILON) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    // Signs are taken as given: blending q with -q, the same rotation, gives zero at t = 0.5.
    const float t1 = 1.0f - t;
    const float x = t1 * q1.x + t * q2.x;
    const float y = t1 * q1.y + t * q2.y;
    const float z = t1 * q1.z + t * q2.z;
    const float w = t1 * q1.w + t * q2.w;
    dst->set(x, y, z, w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    // Polynomial approximation of the spherical blend: no division, no
    // trigonometry and no square root, and it pulls slightly-off-unit inputs
    // back to unit length.
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    if (q1.x == q2.x && q1.y == q2.y && q1.z == q2.z && q1.w == q2.w) {
        *dst = q1;
        return;
    }

    const float cosTheta = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    // q and -q are the same rotation, so a negative dot product flips q1's weight to take the
    // shorter arc. For unit inputs this keeps halfY within 1 to 2.
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alpha * cosTheta;

    // Splits t around the midpoint: f1 weights the sum of both inputs, f2a or f2b the nearer end.
    // For t = 0.25, f1 = 0.5, f2a = 0.5 and f2b = 0.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // A quadratic guess and one Newton step approximate 1 / sqrt(2 * halfY); halfY = 2 gives about
    // 0.4983, then 0.49999.
    float halfSecHalfTheta = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    halfSecHalfTheta *= 1.5f - halfY * halfSecHalfTheta * halfSecHalfTheta;
    const float versHalfTheta = 1.0f - halfY * halfSecHalfTheta;

    // Both ratios are nested series for sin(f * a) / (f * sin(a)), with a half the angle between
    // the inputs and f either f1 or u. They tend to 1 as the angle vanishes, where dividing sines
    // would give 0 / 0.
    const float sqNotU = f1 * f1;
    const float r2 = 0.0000440917108f * versHalfTheta;
    float ratio1 = -0.00158730159f + (sqNotU - 16.0f) * r2;
    ratio1 = 0.0333333333f + ratio1 * (sqNotU - 9.0f) * versHalfTheta;
    ratio1 = -0.333333333f + ratio1 * (sqNotU - 4.0f) * versHalfTheta;
    ratio1 = 1.0f + ratio1 * (sqNotU - 1.0f) * versHalfTheta;

    const float sqU = u * u;
    float ratio2 = -0.00158730159f + (sqU - 16.0f) * r2;
    ratio2 = 0.0333333333f + ratio2 * (sqU - 9.0f) * versHalfTheta;
    ratio2 = -0.333333333f + ratio2 * (sqU - 4.0f) * versHalfTheta;
    ratio2 = 1.0f + ratio2 * (sqU - 1.0f) * versHalfTheta;

    f1 *= ratio1 * halfSecHalfTheta;
    f2a *= ratio2;
    f2b *= ratio2;
    alpha *= f1 + f2a;
    const float beta = f1 + f2b;

    const float w = alpha * q1.w + beta * q2.w;
    const float x = alpha * q1.x + beta * q2.x;
    const float y = alpha * q1.y + beta * q2.y;
    const float z = alpha * q1.z + beta * q2.z;

    // One Newton step towards 1 / length, accurate only near unit length: a squared length of 1.02
    // gives k = 0.99.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    dst->w = w * k;
    dst->x = x * k;
    dst->y = y * k;
    dst->z = z * k;
}

} // namespace engine
