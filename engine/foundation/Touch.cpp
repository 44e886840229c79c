#include "engine/foundation/Touch.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec4.h"

namespace engine {

namespace {

// View point (design units, origin top-left) to GL coordinates: unproject the
// point through the director's current projection and model-view onto the
// plane z = 0. The design resolution is the director's window size in points.
// Without a window size there is nothing to map against and the point is
// returned unchanged.
Vec2 viewToGL(const Vec2& point) {
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    if (size.width == 0.0f || size.height == 0.0f) {
        return point;
    }
    Mat4 projection;
    if (director->getProjectionMatrixStackSize() > 0) {
        projection = director->getProjectionMatrix(0);
    }
    const Mat4 transform = projection * director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    const float zClip = transform.m[14] / transform.m[15];
    const Vec4 clip(2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, zClip, 1.0f);
    Vec4 glPoint;
    transform.getInversed().transformVector(clip, &glPoint);
    const float invW = 1.0f / glPoint.w;
    return Vec2(glPoint.x * invW, glPoint.y * invW);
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
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    _curForce = force;
    _maxForce = maxForce;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        _prevPoint = _point;
    }
}

} // namespace engine
