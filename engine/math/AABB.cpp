/*
 * Box arithmetic on two corners: the tests compare intervals axis by axis, growing moves min and
 * max outwards independently, and transform rebuilds the box from its eight moved corners. Growing
 * relies on the inverted sentinel left by reset, which lets the first point replace both ends.
 */
#include "engine/math/AABB.h"

namespace engine {

void AABB::getCorners(Vec3* dst) const {
    dst[0].set(min.x, max.y, max.z);
    dst[1].set(min.x, min.y, max.z);
    dst[2].set(max.x, min.y, max.z);
    dst[3].set(max.x, max.y, max.z);
    dst[4].set(max.x, max.y, min.z);
    dst[5].set(max.x, min.y, min.z);
    dst[6].set(min.x, min.y, min.z);
    dst[7].set(min.x, max.y, min.z);
}

namespace {

bool overlaps(float aMin, float aMax, float bMin, float bMax) {
    // Two closed intervals meet when the start of one lies inside the other: 0..5 and 5..9 meet at
    // 5.
    return (aMin >= bMin && aMin <= bMax) || (bMin >= aMin && bMin <= aMax);
}

} // namespace

bool AABB::intersects(const AABB& other) const {
    return overlaps(min.x, max.x, other.min.x, other.max.x) && overlaps(min.y, max.y, other.min.y, other.max.y) &&
           overlaps(min.z, max.z, other.min.z, other.max.z);
}

bool AABB::containPoint(const Vec3& point) const {
    if (point.x < min.x || point.y < min.y || point.z < min.z) {
        return false;
    }
    if (point.x > max.x || point.y > max.y || point.z > max.z) {
        return false;
    }
    return true;
}

void AABB::merge(const AABB& other) {
    if (other.min.x < min.x) min.x = other.min.x;
    if (other.min.y < min.y) min.y = other.min.y;
    if (other.min.z < min.z) min.z = other.min.z;
    if (other.max.x > max.x) max.x = other.max.x;
    if (other.max.y > max.y) max.y = other.max.y;
    if (other.max.z > max.z) max.z = other.max.z;
}

void AABB::updateMinMax(const Vec3* points, std::ptrdiff_t count) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        // Not an else branch: the first point after a reset must set both ends, so x = 3 gives
        // min.x = 3 and max.x = 3.
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) {
        mat.transformPoint(&corner);
    }
    // The corners are already copied out; without the reset the old extents would stay in the
    // result.
    reset();
    updateMinMax(corners, 8);
}

} // namespace engine
