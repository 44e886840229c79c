#include "engine/scene/Frustum.h"

#include "engine/scene/Camera.h"

namespace engine {

bool Frustum::initFrustum(const Camera* camera) {
    _initialized = true;
    createPlane(camera);
    return true;
}

void Frustum::createPlane(const Camera* camera) {
    const float* m = camera->getViewProjectionMatrix().m;
    // Rows of the column-major matrix combined as in the usual clip-space
    // extraction; the normals are negated so that "in front" means outside.
    _plane[LEFT].initPlane(-Vec3(m[3] + m[0], m[7] + m[4], m[11] + m[8]), m[15] + m[12]);
    _plane[RIGHT].initPlane(-Vec3(m[3] - m[0], m[7] - m[4], m[11] - m[8]), m[15] - m[12]);
    _plane[BOTTOM].initPlane(-Vec3(m[3] + m[1], m[7] + m[5], m[11] + m[9]), m[15] + m[13]);
    _plane[TOP].initPlane(-Vec3(m[3] - m[1], m[7] - m[5], m[11] - m[9]), m[15] - m[13]);
    _plane[NEAR_PLANE].initPlane(-Vec3(m[3] + m[2], m[7] + m[6], m[11] + m[10]), m[15] + m[14]);
    _plane[FAR_PLANE].initPlane(-Vec3(m[3] - m[2], m[7] - m[6], m[11] - m[10]), m[15] - m[14]);
}

bool Frustum::isOutOfFrustum(const AABB& aabb) const {
    if (!_initialized) {
        return false;
    }
    const int planeCount = _clipZ ? PLANE_COUNT : 4;
    for (int i = 0; i < planeCount; ++i) {
        const Vec3& normal = _plane[i].getNormal();
        // The corner deepest behind the plane: if even that one is in front,
        // the whole box is.
        const Vec3 corner(normal.x < 0.0f ? aabb.max.x : aabb.min.x,
                          normal.y < 0.0f ? aabb.max.y : aabb.min.y,
                          normal.z < 0.0f ? aabb.max.z : aabb.min.z);
        if (_plane[i].getSide(corner) == PointSide::IN_FRONT) {
            return true;
        }
    }
    return false;
}

} // namespace engine
