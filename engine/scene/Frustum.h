#pragma once

#include "engine/math/AABB.h"
#include "engine/math/Plane.h"

namespace engine {

class Camera;

// The six clipping planes of a camera, taken from its view-projection matrix,
// with normals pointing out of the visible volume. The box test is
// conservative: it never rejects a visible box, but may keep a box that lies
// just outside near the frustum's edges.
class Frustum {
public:
    Frustum() = default;

    // Builds the planes from the camera's view-projection; always true.
    bool initFrustum(const Camera* camera);

    // False until initFrustum has run.
    bool isOutOfFrustum(const AABB& aabb) const;

    // With clip-z off only the left, right, bottom and top planes are tested.
    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }

    bool isInitialized() const { return _initialized; }

    enum PlaneIndex { LEFT = 0, RIGHT, BOTTOM, TOP, NEAR_PLANE, FAR_PLANE, PLANE_COUNT };
    const Plane& getPlane(int index) const { return _plane[index]; }

protected:
    void createPlane(const Camera* camera);

    Plane _plane[PLANE_COUNT];
    bool _clipZ = true;
    bool _initialized = false;
};

} // namespace engine
