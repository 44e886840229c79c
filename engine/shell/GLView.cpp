/*
 * Fits the game's design area onto a frame of pixels and turns platform touch reports into touch
 * events. The fit runs from a stored frame size and design size through
 * updateDesignResolutionSize, which sets the two scales and the viewport rectangle; the visible
 * area, viewport, scissor and touch conversions all read these, so they reflect a design
 * resolution only once it has been fitted to a sized frame. Touches pass through a table shared by
 * all views: a begin fills a slot, moves look it up by platform id, and an end or cancel empties
 * it. The table has no lock, so reports have to arrive on one thread.
 */
#include "engine/shell/GLView.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

namespace engine {

namespace {

GLContextAttrs g_glContextAttrs = {8, 8, 8, 8, 24, 8, 0};

// The touch table, shared by every view of the process. Slot i holds the live
// touch whose engine id is i; the table owns one reference to each.
constexpr int kMaxTouches = EventTouch::MAX_TOUCHES;

// The default frame buffer takes its size from the view it wraps.
[[maybe_unused]] const bool g_frameSizeHookRegistered = experimental::FrameBuffer::setViewFrameSizeHook(
    [](const GLView* view) { return view->getFrameSize(); });

// These three change together: for a live touch in slot i, g_touches[i] is set, bit i of the mask
// is set, and the map leads from the platform's id to i. Platform ids may be any number, while
// engine ids stay below kMaxTouches.
Touch* g_touches[kMaxTouches] = {};
uint32_t g_indexBitsUsed = 0;
std::map<intptr_t, int> g_touchIdReorderMap;

// The lowest free slot, now taken, or -1 when all are in use.
int takeUnusedIndex() {
    // With slots 0, 1 and 3 taken the mask is binary 1011; bit 2 is the first clear one, so 2 is
    // returned and the mask becomes 1111. The 32-bit mask limits kMaxTouches to 32.
    for (int i = 0; i < kMaxTouches; ++i) {
        const uint32_t bit = 1u << i;
        if ((g_indexBitsUsed & bit) == 0) {
            g_indexBitsUsed |= bit;
            return i;
        }
    }
    return -1;
}

// The range check keeps the shift defined. Releasing a slot that is already free changes nothing.
void releaseIndex(int index) {
    if (index >= 0 && index < kMaxTouches) {
        g_indexBitsUsed &= ~(1u << index);
    }
}

// Truncation toward zero for GL's integer arguments; out-of-range values and
// NaN are pinned instead of overflowing.
GLint truncateToGLint(float value) {
    // Only NaN differs from itself.
    if (!(value == value)) {
        return 0;
    }
    // 2147483520 is 2^31 - 128, the largest float below 2^31, so whatever passes both limits fits
    // a GLint. Inside them -3.7 becomes -3.
    if (value >= 2147483520.0f) {
        return 2147483520;
    }
    if (value <= -2147483520.0f) {
        return -2147483520;
    }
    return static_cast<GLint>(value);
}

// Looks for an existing director and does not create one. Without it the event is dropped, but the
// table keeps its changes: a touch begun then still holds its slot until it ends.
void dispatchTouchEvent(EventTouch* event) {
    Director* director = Director::getInstanceIfExists();
    if (!director) {
        return;
    }
    if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
        dispatcher->dispatchEvent(event);
    }
}

// Dispatches the touches of a report that leaves them in the table. They are
// held for the dispatch, so a listener that ends a touch of the event (which
// drops the table's reference) leaves the dispatcher a live touch.
void dispatchHeld(EventTouch* event) {
    for (Touch* touch : event->_touches) {
        touch->retain();
    }
    dispatchTouchEvent(event);
    // Walks the same list as the retain loop, so listeners must not add or remove touches in the
    // event, or the reference counts go out of balance.
    for (Touch* touch : event->_touches) {
        touch->release();
    }
}

} // namespace

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) {
    g_glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return g_glContextAttrs;
}

void GLView::setIMEKeyboardState(bool open) {
    (void)open;
}

void GLView::pollInputEvents() {
    pollEvents();
}

bool GLView::setContentScaleFactor(float scaleFactor) {
    (void)scaleFactor;
    return false;
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    // Only a design size with both sides still zero is replaced; one that has been set survives
    // later frame changes.
    if (std::fabs(_designResolutionSize.width) < FLT_EPSILON &&
        std::fabs(_designResolutionSize.height) < FLT_EPSILON) {
        _designResolutionSize = _screenSize;
    }
}

Size GLView::getVisibleSize() const {
    // Only this policy crops the design area. A 480x320 design on a 1024x768 frame has scale 2.4,
    // so 426.67x320 units are visible, starting at x = (480 - 426.67) / 2 = 26.67 and y = 0.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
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

Rect GLView::getSafeAreaRect() const {
    // A desktop window has no screen insets: the whole visible area is safe.
    return getVisibleRect();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    // Stored before the refit, which reads both. Since setFrameSize does not refit, the frame size
    // has to be known before this call for the scales to change.
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // Guards the divisions below. Written as a negated "all positive" so that NaN also returns
    // early, leaving the previous fit in place.
    if (!(_screenSize.width > 0.0f && _screenSize.height > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f)) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    // For a 480x320 design on a 1024x768 frame the raw scales are 2.133 and 2.4. NO_BORDER takes
    // 2.4, giving a 1152x768 viewport at x = -64; SHOW_ALL takes 2.133, giving 1024x682.67 at y =
    // 42.67.
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Replaces the requested width: in the same example 1024 / 2.4 = 426.67 becomes 427.
        // Rounding up keeps the frame covered, so the viewport may overhang it by less than one
        // design unit.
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

    // The director learns the new window size before its current projection is set again, so the
    // projection is set against the new size. A view without a director can still be fitted.
    if (Director* director = Director::getInstanceIfExists()) {
        director->setWinSizeInPoints(getDesignResolutionSize());
        director->_isStatusLabelUpdated = true;
        director->setProjection(director->getProjection());
    }

    // The whole frame rather than _viewPortRect, whose offset is added in setViewPortInPoints and
    // setScissorInPoints instead.
    glViewport(0, 0, truncateToGLint(_screenSize.width), truncateToGLint(_screenSize.height));
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    const experimental::Viewport viewport(x * _scaleX + _viewPortRect.origin.x,
                                          y * _scaleY + _viewPortRect.origin.y, w * _scaleX, h * _scaleY);
    Camera::setDefaultViewport(viewport);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // The same pixel rectangle as the viewport for these points.
    glScissor(truncateToGLint(x * _scaleX + _viewPortRect.origin.x),
              truncateToGLint(y * _scaleY + _viewPortRect.origin.y), truncateToGLint(w * _scaleX),
              truncateToGLint(h * _scaleY));
}

bool GLView::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

// Inverts setScissorInPoints, except for the fractions lost to truncation: with SHOW_ALL as above,
// y = 0 is stored as pixel 42 and comes back as (42 - 42.67) / 2.133, about -0.31.
Rect GLView::getScissorRect() const {
    GLfloat params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, params);
    const float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    const float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    const float w = params[2] / _scaleX;
    const float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

// Subtracts the viewport offset before dividing by the scale. In the SHOW_ALL example pixel (512,
// 384) is (240, 160), and (512, 0), in the border, is (240, -20): results are not clamped to the
// design area.
Vec2 GLView::viewToDesign(float x, float y) const {
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    if (num <= 0 || !ids || !xs || !ys) {
        return;
    }
    EventTouch touchEvent;
    for (int k = 0; k < num; ++k) {
        const intptr_t id = ids[k];
        // A touch that is still live never gets a second slot.
        if (g_touchIdReorderMap.find(id) != g_touchIdReorderMap.end()) {
            continue;
        }
        const int unusedIndex = takeUnusedIndex();
        if (unusedIndex < 0) {
            // All slots taken: this touch is never reported.
            continue;
        }
        Touch* touch = new Touch();
        g_touches[unusedIndex] = touch;
        const Vec2 point = viewToDesign(xs[k], ys[k]);
        touch->setTouchInfo(unusedIndex, point.x, point.y);
        // Entered inside the loop, so an id repeated within one report is skipped as well.
        g_touchIdReorderMap.emplace(id, unusedIndex);
        touchEvent._touches.push_back(touch);
    }
    if (touchEvent._touches.empty()) {
        return;
    }
    touchEvent._eventCode = EventTouch::EventCode::BEGAN;
    dispatchHeld(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]) {
    if (num <= 0 || !ids || !xs || !ys) {
        return;
    }
    EventTouch touchEvent;
    for (int k = 0; k < num; ++k) {
        const auto found = g_touchIdReorderMap.find(ids[k]);
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = g_touches[index];
        // Happens only if the map and the slots disagree. The whole report is abandoned without an
        // event, though touches handled before this one keep their new positions.
        if (!touch) {
            return;
        }
        const Vec2 point = viewToDesign(xs[k], ys[k]);
        const float force = fs ? fs[k] : 0.0f;
        const float maxForce = ms ? ms[k] : 0.0f;
        touch->setTouchInfo(index, point.x, point.y, force, maxForce);
        touchEvent._touches.push_back(touch);
    }
    if (touchEvent._touches.empty()) {
        return;
    }
    touchEvent._eventCode = EventTouch::EventCode::MOVED;
    dispatchHeld(&touchEvent);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                        float ys[]) {
    if (num <= 0 || !ids || !xs || !ys) {
        return;
    }
    EventTouch touchEvent;
    bool tableBroken = false;
    for (int k = 0; k < num; ++k) {
        const auto found = g_touchIdReorderMap.find(ids[k]);
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = g_touches[index];
        if (!touch) {
            tableBroken = true;
            break;
        }
        const Vec2 point = viewToDesign(xs[k], ys[k]);
        touch->setTouchInfo(index, point.x, point.y);
        touchEvent._touches.push_back(touch);
        // The slot, its bit and the map entry are cleared before the dispatch, so a listener that
        // causes a new begin can reuse them. The table's reference now belongs to this function's
        // list. An id repeated in the report is no longer found and cannot be released twice.
        g_touches[index] = nullptr;
        releaseIndex(index);
        g_touchIdReorderMap.erase(found);
    }
    // Needs no dispatchHeld: the references taken over from the table keep the touches alive until
    // the loop below. After a broken entry no event goes out, but the touches already removed are
    // still released.
    if (!tableBroken && !touchEvent._touches.empty()) {
        touchEvent._eventCode = eventCode;
        dispatchTouchEvent(&touchEvent);
    }
    // The touches have left the table: its references go, dispatched or not.
    for (Touch* touch : touchEvent._touches) {
        touch->release();
    }
}

void GLView::renderScene(Scene* scene, Renderer* renderer) {
    if (scene) {
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
}

} // namespace engine
