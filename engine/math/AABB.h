#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"

#include <cstddef>

namespace engine {

// An axis-aligned box given by its minimum and maximum corners: mesh parts
// keep one each, and the camera's frustum and picking test against them.
//
// The empty box is the finite sentinel min = (99999, 99999, 99999), max =
// (-99999, -99999, -99999), not a flag: growing it by any point inside
// +-99999 replaces it, so there is no emptiness test.
class AABB {
public:
    static constexpr float kEmptyExtent = 99999.0f;

    // The empty sentinel box.
    AABB() { reset(); }
    // Both corners as given: no reordering, no validation.
    AABB(const Vec3& minimum, const Vec3& maximum) : min(minimum), max(maximum) {}

    void set(const Vec3& minimum, const Vec3& maximum) {
        min = minimum;
        max = maximum;
    }
    // Back to the empty sentinel.
    void reset() {
        min.set(kEmptyExtent, kEmptyExtent, kEmptyExtent);
        max.set(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
    }

    // The 8 corners: 0 to 3 on the max-z face (left-top, left-bottom,
    // right-bottom, right-top), 4 to 7 on the min-z face (right-top,
    // right-bottom, left-bottom, left-top).
    void getCorners(Vec3* dst) const;

    // Overlapping or touching on all three axes.
    bool intersects(const AABB& other) const;
    // Inside or on the boundary.
    bool containPoint(const Vec3& point) const;

    // Grows this box to enclose the other (ties keep this box's value).
    void merge(const AABB& other);
    // Grows this box to enclose each point; a count of 0 or less does nothing.
    void updateMinMax(const Vec3* points, std::ptrdiff_t count);
    // The axis-aligned box of the 8 corners transformed as points (w = 1, no
    // division). The empty sentinel is transformed like any box: with the
    // identity it becomes the cube of +-99999.
    void transform(const Mat4& mat);

    Vec3 min;
    Vec3 max;
};

} // namespace engine
