#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"

namespace engine {

// 2-D affine transform: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

inline AffineTransform AffineTransformMakeIdentity() {
    return AffineTransform::IDENTITY;
}

// Each coordinate evaluated in double precision, rounded to float once.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// Axis-aligned bounding rectangle of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// The transform that applies t1 first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// Inverse through 1 / (a d - b c); a singular transform gives infinities or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// (x, y, 0, 1) through the matrix; returns (x', y').
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
// Bounding rectangle of the four corners transformed through the matrix.
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);
// m1 x m2 by value.
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);

// The 2-D part of a column-major matrix: elements 0, 1, 4, 5, 12 and 13.
void affineTransformFromMat4(const Mat4& m, AffineTransform* t);

} // namespace engine
