/*
 * Maps a design resolution onto the frame in pixels. The design size and policy are stored first,
 * then the refit derives the two scale factors, adjusts them to the policy and centres the
 * resulting viewport in the frame. The visible area, the default camera viewport and the
 * director's window are all worked out from those shared values, so they are only as current as
 * the last refit.
 */
#include "engine/platform/GLView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

GLView::GLView() = default;

GLView::~GLView() = default;

// Leaves the scales and viewport as they are; updateDesignResolutionSize has to run before they
// match the new frame.
void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    if (std::fabs(_designResolutionSize.width) < FLT_EPSILON &&
        std::fabs(_designResolutionSize.height) < FLT_EPSILON) {
        _designResolutionSize = _screenSize;
    }
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // With a 1000 x 500 frame and a 400 x 300 design the scale is max(2.5, 1.67) = 2.5, so 400
        // x 200 design units are visible, starting at (0, 50).
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) * 0.5f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) * 0.5f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // Written as a negated "all positive" test so that a NaN side is refused too, and no division
    // by zero follows.
    if (!(_screenSize.width > 0.0f && _screenSize.height > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f)) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Rounding up avoids a gap at the edge: a 1334 x 750 frame with design height 320 gives
        // scale 2.34375 and width 569.17, stored as 570. The viewport is then slightly wider than
        // the frame and starts just left of it.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_screenSize.width - viewPortW) * 0.5f, (_screenSize.height - viewPortH) * 0.5f,
                         viewPortW, viewPortH);

    // Asks only for an existing director, so sizing a view never creates one.
    if (Director* director = Director::getInstanceIfExists()) {
        director->_winSizeInPoints = getDesignResolutionSize();
        director->_isStatusLabelUpdated = true;
        director->setProjection(director->getProjection());
    }
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // Adds the viewport's origin, which is negative when the design overflows the frame: at scale
    // 2 and origin -50, y = 10 lands on pixel -30.
    const experimental::Viewport viewport(x * _scaleX + _viewPortRect.origin.x,
                                          y * _scaleY + _viewPortRect.origin.y, w * _scaleX, h * _scaleY);
    Camera::setDefaultViewport(viewport);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    (void)num;
    (void)ids;
    (void)xs;
    (void)ys;
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]) {
    (void)num;
    (void)ids;
    (void)xs;
    (void)ys;
    (void)fs;
    (void)ms;
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    (void)num;
    (void)ids;
    (void)xs;
    (void)ys;
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    (void)num;
    (void)ids;
    (void)xs;
    (void)ys;
}

void GLView::renderScene(Scene* scene, Renderer* renderer) {
    if (scene) {
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
}

} // namespace engine
