#include "engine/math/Plane.h"

namespace engine {

Plane::Plane() : _normal(0.0f, 0.0f, 1.0f), _dist(0.0f) {}

Plane::Plane(const Vec3& normal, float dist) : _normal(0.0f, 0.0f, 1.0f) {
    initPlane(normal, dist);
}

void Plane::initPlane(const Vec3& normal, float dist) {
    const float length = normal.length();
    // A zero normal names no plane; keep it as given rather than dividing by zero.
    if (length == 0.0f) {
        _normal = normal;
        _dist = dist;
        return;
    }
    const float scale = 1.0f / length;
    _normal = normal * scale;
    _dist = dist * scale;
}

float Plane::dist2Plane(const Vec3& point) const {
    return _normal.dot(point) - _dist;
}

PointSide Plane::getSide(const Vec3& point) const {
    const float d = dist2Plane(point);
    if (d > 0.0f) {
        return PointSide::IN_FRONT;
    }
    if (d < 0.0f) {
        return PointSide::BEHIND;
    }
    return PointSide::ON_PLANE;
}

} // namespace engine
