/*
 * Two parallel sets of 2-D helpers, one for six-float affine transforms and one for 4x4 matrices.
 * Both handle a rectangle in the same way: its four corners go through the point function, and
 * boundingRect encloses the results. affineTransformFromMat4 leads from the matrix form to the
 * affine one. The two concat functions take their arguments in opposite orders of application, so
 * a call cannot be moved from one to the other unchanged.
 */
#include "engine/math/AffineTransform.h"

#include <algorithm>

namespace engine {

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

namespace {

Rect boundingRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4) {
    const float minX = std::min(std::min(p1.x, p2.x), std::min(p3.x, p4.x));
    const float maxX = std::max(std::max(p1.x, p2.x), std::max(p3.x, p4.x));
    const float minY = std::min(std::min(p1.y, p2.y), std::min(p3.y, p4.y));
    const float maxY = std::max(std::max(p1.y, p2.y), std::max(p3.y, p4.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

// All four corners are needed, since a rotation can make any of them the extreme one. With a = 0,
// b = 1, c = -1, d = 0 and no translation, the rectangle (0, 0, 2, 1) becomes (-1, 0, 1, 2).
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float minX = rect.getMinX();
    const float minY = rect.getMinY();
    const float maxX = rect.getMaxX();
    const float maxY = rect.getMaxY();
    return boundingRect(
        PointApplyAffineTransform(Vec2(minX, minY), t), PointApplyAffineTransform(Vec2(maxX, minY), t),
        PointApplyAffineTransform(Vec2(minX, maxY), t), PointApplyAffineTransform(Vec2(maxX, maxY), t));
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // The variable holds the reciprocal of a d - b c. For a = d = 2, b = c = 0, tx = 10 it is
    // 0.25, so the inverse gets a = 0.5 and tx = 0.25 * (0 - 20) = -5.
    const float determinant = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{determinant * t.d,
                           -determinant * t.b,
                           -determinant * t.c,
                           determinant * t.a,
                           determinant * (t.c * t.ty - t.d * t.tx),
                           determinant * (t.b * t.tx - t.a * t.ty)};
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform) {
    Vec3 v(point.x, point.y, 0.0f);
    transform.transformPoint(&v);
    return Vec2(v.x, v.y);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
    const float minX = rect.getMinX();
    const float minY = rect.getMinY();
    const float maxX = rect.getMaxX();
    const float maxY = rect.getMaxY();
    return boundingRect(
        PointApplyTransform(Vec2(minX, minY), transform), PointApplyTransform(Vec2(maxX, minY), transform),
        PointApplyTransform(Vec2(minX, maxY), transform), PointApplyTransform(Vec2(maxX, maxY), transform));
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
    // On a column vector m2 acts first and m1 second, whereas AffineTransformConcat applies its
    // first argument first.
    return m1 * m2;
}

void affineTransformFromMat4(const Mat4& m, AffineTransform* t) {
    // The z terms and the bottom row are dropped, so only a flat, non-perspective matrix survives
    // the conversion without loss.
    t->a = m.m[0];
    t->b = m.m[1];
    t->c = m.m[4];
    t->d = m.m[5];
    t->tx = m.m[12];
    t->ty = m.m[13];
}

} // namespace engine
