/*
 * Arithmetic on 4x4 matrices stored by columns: row r of column c is m[4 * c + r], and the
 * translation sits in 12 to 14. The create functions fill a caller's dst. The rotate, scale and
 * translate members build such a matrix and multiply it on the right, so the newest step acts on a
 * point before the earlier ones. determinant and inverse share computeMinors, and decompose uses
 * the determinant's sign to detect mirroring. Products and transposes are delegated to MathUtil,
 * and the last functions convert to and from the physics types.
 */
#include "engine/math/Mat4.h"

#include "engine/math/MathUtil.h"

#include <cmath>
#include <cstring>

namespace engine {

Mat4::Mat4(const float* mat) {
    set(mat);
}

void Mat4::set(const Mat4& mat) {
    std::memcpy(m, mat.m, sizeof(m));
}

void Mat4::set(const float* mat) {
    // The pointer must lead to 16 readable floats in column order; nothing checks it.
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::setIdentity() {
    std::memcpy(m, IDENTITY.m, sizeof(m));
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    const Vec3 target(targetX, targetY, targetZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    // The axis runs from the target towards the eye, so the view looks along negative z.
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    // up need not be perpendicular to the view direction, so the true y axis is derived from the
    // other two. The operand order of both cross products keeps the basis right-handed.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    // The axes are laid out as rows, not columns: this is the transpose, and so the inverse, of
    // the camera's own rotation.
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;

    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;

    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;

    // These terms move the eye to the origin. With the eye at (0, 0, 5), the target at the origin
    // and up (0, 1, 0), d[14] is -5, so the target lands at z = -5.
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst) {
    // The field of view is the full angle in degrees; the projection needs half of it in radians.
    // For 90 degrees theta is pi / 4 and f below is 1.
    const float theta = fieldOfView * MATH_DEG_TO_RAD_FACTOR * 0.5f;
    // tan would be 0 or undefined: keep whatever dst held.
    if (std::fabs(std::fmod(theta, MATH_PIOVER2)) < MATH_EPSILON) return;

    const float f = 1.0f / std::tan(theta);
    const float f_n = 1.0f / (zFarPlane - zNearPlane);

    // Clearing also leaves m[15] at 0. Together with m[11] = -1 this makes the resulting w equal
    // to -z, which later divides by depth.
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = (1.0f / aspectRatio) * f;
    dst->m[5] = f;
    // With m[14] this maps depth after the division by w: z = -zNearPlane gives -1 and z =
    // -zFarPlane gives 1. Equal planes would divide by zero in f_n.
    dst->m[10] = -(zFarPlane + zNearPlane) * f_n;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * f_n;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    // Each axis is scaled to a length of 2, and elements 12 to 14 then centre it. For left = 0 and
    // right = 800, m[0] is 0.0025 and m[12] is -1, so x = 0 gives -1 and x = 800 gives 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    dst->setIdentity();
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    dst->setIdentity();
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    // These products give a pure rotation only for a unit quaternion; q is not normalized here. A
    // quarter turn about z has z = w = 0.7071, so zz2 and wz2 are 1, d[0] is 0, d[1] is 1 and d[4]
    // is -1.
    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;

    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;

    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    float n = x * x + y * y + z * z;
    // An axis of exactly unit length skips the square root and the division.
    if (n != 1.0f) {
        n = std::sqrt(n);
        // A (near) zero axis is used as given rather than blown up.
        if (n > MATH_EPSILON) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    // The angle is in radians. For a quarter turn about z, c is 0 and s and t are 1, so d[1] = 1
    // and d[4] = -1: the x axis turns onto the y axis.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* d = dst->m;
    d[0] = c + tx * x;
    d[1] = txy + sz;
    d[2] = txz - sy;
    d[3] = 0.0f;

    d[4] = txy - sz;
    d[5] = c + ty * y;
    d[6] = tyz + sx;
    d[7] = 0.0f;

    d[8] = txz + sy;
    d[9] = tyz - sx;
    d[10] = c + tz * z;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    // Each output may be null. Translation and scale are written before the rotation can fail, so
    // they are filled in even when the result is false.
    if (translation) translation->set(m[12], m[13], m[14]);

    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    const float scaleX = xaxis.length();
    Vec3 yaxis(m[4], m[5], m[6]);
    const float scaleY = yaxis.length();
    Vec3 zaxis(m[8], m[9], m[10]);
    float scaleZ = zaxis.length();

    // A mirroring matrix keeps its handedness in the z scale.
    if (determinant() < 0.0f) scaleZ = -scaleZ;

    if (scale) scale->set(scaleX, scaleY, scaleZ);

    if (!rotation) return true;

    // Dividing by a vanishing length would give meaningless axes, so rotation is left untouched. A
    // caller asking for scale alone gets true even for a flattened matrix.
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE)
        return false;

    xaxis /= scaleX;
    yaxis /= scaleY;
    // A negative scaleZ flips this axis back, turning a mirrored basis into a proper rotation that
    // a quaternion can express.
    zaxis /= scaleZ;

    // For a rotation this sum is 4 * w * w. The identity gives 4, so s is 0.25 and w = 0.25 / s =
    // 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;

    if (trace > MATH_EPSILON) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // With w near zero, the largest diagonal entry picks the component to divide by, which
        // keeps the root away from zero. A half turn about x has the diagonal 1, -1, -1: the sum
        // above is 0, the root here is 2, s is 0.25 and x is 1.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

namespace {

// The twelve 2x2 minors shared by the determinant and the inverse.
struct Minors {
    // The a values come from columns 0 and 1, the b values from columns 2 and 3.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;
};

Minors computeMinors(const float* m) {
    Minors r;
    r.a0 = m[0] * m[5] - m[1] * m[4];
    r.a1 = m[0] * m[6] - m[2] * m[4];
    r.a2 = m[0] * m[7] - m[3] * m[4];
    r.a3 = m[1] * m[6] - m[2] * m[5];
    r.a4 = m[1] * m[7] - m[3] * m[5];
    r.a5 = m[2] * m[7] - m[3] * m[6];
    r.b0 = m[8] * m[13] - m[9] * m[12];
    r.b1 = m[8] * m[14] - m[10] * m[12];
    r.b2 = m[8] * m[15] - m[11] * m[12];
    r.b3 = m[9] * m[14] - m[10] * m[13];
    r.b4 = m[9] * m[15] - m[11] * m[13];
    r.b5 = m[10] * m[15] - m[11] * m[14];
    return r;
}

float determinantOf(const Minors& k) {
    // Expansion over pairs of columns: each a minor is multiplied by the b minor of the two
    // remaining rows, with alternating signs from the row order.
    return k.a0 * k.b5 - k.a1 * k.b4 + k.a2 * k.b3 + k.a3 * k.b2 - k.a4 * k.b1 + k.a5 * k.b0;
}

} // namespace

float Mat4::determinant() const {
    return determinantOf(computeMinors(m));
}

bool Mat4::inverse() {
    const Minors k = computeMinors(m);
    const float det = determinantOf(k);
    // A nearly singular matrix is reported before anything is written, so m keeps its old
    // contents.
    if (std::fabs(det) <= MATH_TOLERANCE) return false;

    // Classical adjugate (transposed cofactors), built from the minors.
    float adj[16];
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    // The adjugate needs its own array because each formula reads the original m; m is overwritten
    // only now.
    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 mat(*this);
    // The result flag is dropped: for a singular matrix the returned copy equals this one.
    mat.inverse();
    return mat;
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // dst may be one of the operands, as in the member multiply, so multiplyMatrix must not write
    // dst while it still reads them.
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::rotate(const Quaternion& q) {
    rotate(q, this);
}

void Mat4::rotate(const Quaternion& q, Mat4* dst) const {
    Mat4 r;
    createRotation(q, &r);
    // dst receives the product while this matrix stays as it is, unless dst points to it.
    multiply(*this, r, dst);
}

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(*this, s, this);
}

void Mat4::scale(const Vec3& s) {
    scale(s.x, s.y, s.z);
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    // The offset is taken in the matrix's local space. After scale(2, 2, 2) on an identity matrix,
    // translate(1, 0, 0) puts 2, not 1, into m[12].
    multiply(*this, t, this);
}

void Mat4::translate(const Vec3& t) {
    translate(t.x, t.y, t.z);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    // A w of 0 cancels the translation column, so directions are rotated and scaled but not moved.
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transpose() {
    // Source and destination are the same array, so transposeMatrix has to cope with working in
    // place.
    MathUtil::transposeMatrix(m, m);
}

bool Mat4::operator==(const Mat4& mat) const {
    for (int i = 0; i < 16; ++i) {
        // Exact comparison: 0 and -0 match, while a NaN element makes a matrix unequal even to
        // itself.
        if (m[i] != mat.m[i]) return false;
    }
    return true;
}

PhysicsTransform mat4ToPhysicsTransform(const Mat4& m) {
    PhysicsTransform t;
    for (int r = 0; r < 3; ++r) {
        // The basis is stored by rows, so row r is gathered across the columns: row 0 takes
        // elements 0, 4 and 8. Scale in m stays in the basis, and the bottom row is ignored.
        t.basis[r].x = m.m[r];
        t.basis[r].y = m.m[4 + r];
        t.basis[r].z = m.m[8 + r];
        t.basis[r].w = 0.0f;
    }
    t.origin.x = m.m[12];
    t.origin.y = m.m[13];
    t.origin.z = m.m[14];
    t.origin.w = 0.0f;
    return t;
}

Vec3 physicsVectorToVec3(const PhysicsVector& v) {
    // The fourth component, which the conversion above sets to 0, is dropped.
    return Vec3(v.x, v.y, v.z);
}

} // namespace engine
