/*
 * Stores points in a vector behind an autoreleased object whose factory turns a failed reservation
 * into null, so a caller that keeps a created or cloned array must retain it.
 */
#include "engine/actions/PointArray.h"

#include <new>
#include <stdexcept>

namespace engine {

PointArray* PointArray::create(uint64_t capacity) {
    auto* points = new (std::nothrow) PointArray();
    if (points == nullptr) {
        return nullptr;
    }
    if (!points->initWithCapacity(capacity)) {
        delete points;
        return nullptr;
    }
    points->autorelease();
    return points;
}

PointArray::~PointArray() = default;

bool PointArray::initWithCapacity(uint64_t capacity) {
    // An absurd reservation must fail cleanly rather than throw out of create.
    if (capacity > _points.max_size()) {
        return false;
    }
    try {
        _points.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void PointArray::addPoint(const Vec2& point) {
    _points.push_back(point);
}

const Vec2& PointArray::getPointAt(ssize_t index) const {
    if (_points.empty()) {
        return Vec2::ZERO;
    }
    // Computed as signed so that it compares correctly with a negative index. With 3 points last
    // is 2, so index 7 reads element 2. The returned reference points into the vector and may
    // dangle after a later addPoint.
    const auto last = static_cast<ssize_t>(_points.size()) - 1;
    if (index < 0) {
        index = 0;
    } else if (index > last) {
        index = last;
    }
    return _points[static_cast<size_t>(index)];
}

PointArray* PointArray::clone() const {
    PointArray* copy = PointArray::create(10);
    if (copy == nullptr) {
        return nullptr;
    }
    // The 10 slots reserved above are no limit: this assignment grows the storage as needed.
    copy->_points = _points;
    return copy;
}

} // namespace engine
