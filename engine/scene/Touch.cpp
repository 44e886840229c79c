/*
 * Keeps a touch's current, previous and first positions as view points and converts them through
 * the engine services only when a GL getter is called. Both setTouchInfo overloads end in moveTo,
 * the one place that changes state.
 */
#include "engine/scene/Touch.h"

#include "engine/renderer/EngineServices.h"

namespace engine {

namespace {

Vec2 viewToGL(const Vec2& point) {
    return startedEngineServices().convertToGL(point);
}

} // namespace

Touch::Touch()
    : _id(0), _startPointCaptured(false), _startPoint(), _point(), _prevPoint(), _curForce(0.0f),
      _maxForce(0.0f) {}

Vec2 Touch::getLocation() const {
    return viewToGL(_point);
}

Vec2 Touch::getPreviousLocation() const {
    return viewToGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const {
    return viewToGL(_startPoint);
}

void Touch::setTouchInfo(int id, float x, float y) {
    moveTo(id, x, y, 0.0f, 0.0f);
}

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce) {
    moveTo(id, x, y, force, maxForce);
}

void Touch::moveTo(int id, float x, float y, float force, float maxForce) {
    _id = id;
    // Saved before _point is overwritten, or the previous position would equal the new one.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    _curForce = force;
    _maxForce = maxForce;
    // On the first update the previous point is also set to the new one, so no jump from the
    // default point shows. After (10, 20) and then (15, 20), start and previous are (10, 20).
    // Nothing here clears the flag, so the start stays fixed.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        _prevPoint = _point;
    }
}

} // namespace engine
