#pragma once

#include "engine/math/MathBase.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace engine {

// 4x4 float matrix in column-major order: the element in row r, column c is
// m[c * 4 + r], and a translation lives in m[12], m[13], m[14]. Vectors are
// columns multiplied on the right, so A x B applies B first. The in-place
// forms post-multiply: multiply(b) makes this = this x b.
class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Sixteen values written as the matrix reads, row by row: m11 is row 1,
    // column 1; m14 is row 1, column 4 (the x translation).
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    // Sixteen floats already in column-major storage order.
    explicit Mat4(const float* mat);

    void set(const Mat4& mat);
    void set(const float* mat);
    void setIdentity();

    static const Mat4 IDENTITY;

    // View matrix looking from eye towards target.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees. A field of view that is a multiple of 180
    // degrees (0 included) leaves dst untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);
    // Rotation matrix of a quaternion (used as given, not normalised).
    static void createRotation(const Quaternion& quat, Mat4* dst);
    // Rotation by angle radians about axis.
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);

    // Splits into scale, rotation and translation; any output may be null.
    // Returns false (rotation not written) when an axis has zero length.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    float determinant() const;

    // Inverts in place. Returns false, leaving the matrix unchanged, when
    // |determinant| <= MATH_TOLERANCE.
    bool inverse();
    // Inverted copy; a singular matrix comes back unchanged.
    Mat4 getInversed() const;

    // this = this x mat.
    void multiply(const Mat4& mat);
    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // this = this x R(q), or dst = this x R(q).
    void rotate(const Quaternion& q);
    void rotate(const Quaternion& q, Mat4* dst) const;
    // this = this x S.
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);
    // this = this x T.
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    // dst = first three components of this x (x, y, z, w); no division by w.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const {
        float out[3];
        MathUtil::transformVec4(m, x, y, z, w, out);
        dst->set(out[0], out[1], out[2]);
    }
    // Direction (w = 0): the translation is ignored.
    void transformVector(const Vec3& vector, Vec3* dst) const;
    void transformVector(Vec3* vector) const {
        transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
    }
    // Full four-component product, in place or into dst.
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const {
        const float in[4] = {vector.x, vector.y, vector.z, vector.w};
        float out[4];
        MathUtil::transformVec4(m, in, out);
        dst->set(out[0], out[1], out[2], out[3]);
    }
    // Point (w = 1), written back into the point or into dst.
    void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const {
        transformVector(point.x, point.y, point.z, 1.0f, dst);
    }

    void transpose();

    Mat4 operator*(const Mat4& mat) const {
        Mat4 r;
        multiply(*this, mat, &r);
        return r;
    }
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const {
        Vec4 r;
        transformVector(v, &r);
        return r;
    }
    // Element-wise exact comparison.
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }
};

inline constexpr Mat4 Mat4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Records of the 3-D physics back end. Its rigid transform is four rows of
// four floats: the three rows of the rotation basis, then the origin.
struct PhysicsVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct PhysicsTransform {
    PhysicsVector basis[3];
    PhysicsVector origin;
};

// Basis row r = row r of the upper-left 3x3 block (w 0); origin = the
// translation (w 0). The bottom row of m is not read; nothing is normalised.
PhysicsTransform mat4ToPhysicsTransform(const Mat4& m);
// (v.x, v.y, v.z); the fourth float is not read.
Vec3 physicsVectorToVec3(const PhysicsVector& v);

} // namespace engine
