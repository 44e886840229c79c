#pragma once

#include "engine/math/Vec3.h"

namespace engine {

// Which side of a plane a point lies on.
enum class PointSide {
    ON_PLANE = 0,
    IN_FRONT = 1,
    BEHIND = 2,
};

// A plane as a unit normal and a signed distance: the points p with
// normal . p == distance.
class Plane {
public:
    // The plane z = 0 facing +z.
    Plane();
    Plane(const Vec3& normal, float dist);

    // Normalises the normal and scales the distance by the same factor, so a
    // plane given by any multiple of its equation ends up the same.
    void initPlane(const Vec3& normal, float dist);

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }

    // normal . point - distance: positive in front, negative behind.
    float dist2Plane(const Vec3& point) const;
    PointSide getSide(const Vec3& point) const;

private:
    Vec3 _normal;
    float _dist = 0.0f;
};

} // namespace engine
