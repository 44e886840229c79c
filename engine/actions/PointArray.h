#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Vec2.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace engine {

// A reference-counted list of 2-D points kept in insertion order: control
// points of a path, or a list of layout positions read back by index.
class PointArray : public Ref, public Clonable {
public:
    // An empty array with room reserved for capacity points (a reservation
    // only: more points may be added). Null when the room cannot be had.
    static PointArray* create(uint64_t capacity);

    ~PointArray() override;

    // Appends a copy of the point.
    void addPoint(const Vec2& point);

    // The point at index, with the index clamped into the array: a negative
    // index gives the first point, one past the end the last. An empty array
    // has no point to give and answers the zero point.
    const Vec2& getPointAt(ssize_t index) const;

    // A new autoreleased array holding copies of all points in the same order.
    PointArray* clone() const override;

protected:
    PointArray() = default;
    bool initWithCapacity(uint64_t capacity);

    std::vector<Vec2> _points;
};

} // namespace engine
