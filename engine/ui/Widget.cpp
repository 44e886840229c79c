/*
 * Provides the behaviour that interactive screen elements share: reacting to touches, taking
 * focus, and keeping size and position in step with a parent. A touch listener feeds the touch
 * handlers, which hit-test the point, set the highlight, let parent widgets intercept the event
 * and then run the callbacks. A size change flows the other way, from a widget down to its child
 * widgets, which resolve their own size and position against the new content size. Absolute values
 * and their fractions of the parent are both stored, and each is derived from the other depending
 * on the size or position type. When a layout component is in use, most of that arithmetic is
 * handed to it. Focus is one static pointer shared by all widgets.
 */
#include "engine/ui/Widget.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventFocus.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Touch.h"
#include "engine/shell/GLView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutComponent.h"

#include <algorithm>
#include <functional>
#include <new>

namespace engine {
namespace ui {

// Not retained, so it must never outlive the widget it points to; cleanupWidget clears it when
// that widget is destroyed.
Widget* Widget::_focusedWidget = nullptr;

namespace {

// part / whole per dimension, 0 where the whole is not positive.
Vec2 fractionOf(const Vec2& part, const Size& whole) {
    return Vec2(whole.width > 0.0f ? part.x / whole.width : 0.0f,
                whole.height > 0.0f ? part.y / whole.height : 0.0f);
}

} // namespace

Widget::Widget() = default;

Widget::~Widget() {
    cleanupWidget();
    // Each stored parameter carries one reference, taken in setLayoutParameter, which is given
    // back here.
    for (auto& entry : _layoutParameterDictionary) {
        entry.second->release();
    }
    _layoutParameterDictionary.clear();
}

void Widget::cleanupWidget() {
    // The listener's callbacks capture this, so it has to leave the dispatcher before the widget
    // goes away. The release pairs with the retain in setTouchEnabled, and setting the pointer to
    // null makes a second call harmless.
    if (_touchListener) {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (_focusedWidget == this) {
        _focusedWidget = nullptr;
    }
}

Widget* Widget::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Widget(),
                                     [](Widget* widget) { return widget->init(); });
}

// Order matters here: initRenderer comes before setBright because setBright calls a press state
// hook at once. The focus callback is installed by default so that focus changes reach
// onFocusChange, which keeps the focus flags and the static pointer; replacing onFocusChanged on a
// widget drops that step for its side of the change.
bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    initRenderer();
    setBright(true);
    onFocusChanged = [this](Widget* losing, Widget* getting) { onFocusChange(losing, getting); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setIgnoreSize(true);
    return true;
}

std::string Widget::getDescription() const {
    return "Widget";
}

void Widget::onEnter() {
    // Sizes and positions set while the widget was not running are resolved against the parent
    // now, before the base class enters. With a layout component in use, this step is skipped.
    if (!_usingLayoutComponent) {
        updateSizeAndPosition();
    }
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible widget returns before adaptRenderers, so any pending renderer adjustment waits
    // until the first visit after it is shown again.
    if (!_visible) {
        return;
    }
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// --- state -------------------------------------------------------------------

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // Clearing the style first forces setBrightStyle past its check for an unchanged style. A
        // widget that was NORMAL when it was dimmed still has NORMAL stored, so without this line
        // brightening it would return early and leave the disabled look in place.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL: onPressStateChangedToNormal(); break;
    case BrightStyle::HIGHLIGHT: onPressStateChangedToPressed(); break;
    // NONE only marks that no style has been applied yet, so it triggers no hook.
    default: break;
    }
}

// Besides the look, the flag decides how a touch ends: onTouchEnded reads it to tell a release
// from a cancel. It is therefore kept up to date even when the widget is not bright and can only
// show its disabled look.
void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) {
        return;
    }
    _highlight = highlight;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// --- touches -----------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
    // Beyond saving work, this check ensures that a listener exists only while the flag is true.
    // Enabling twice would otherwise overwrite the retained pointer, and disabling twice would
    // release a null one.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        if (!_touchListener) {
            // Puts the flag back so that it still agrees with the missing listener, and a later
            // call can try again.
            _touchEnabled = false;
            return;
        }
        // Holds the widget's own reference, independent of the dispatcher. It is released when
        // touch is disabled or in cleanupWidget.
        _touchListener->retain();
        // Each enable makes a new listener that swallows touches. A different choice must be made
        // through setSwallowTouches after touch is enabled, since that call does nothing without a
        // listener and is not remembered across a disable.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        if (_eventDispatcher) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
        }
    } else {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    if (_touchListener) {
        _touchListener->setSwallowTouches(swallow);
    }
}

bool Widget::isSwallowTouches() const {
    return _touchListener && _touchListener->isSwallowTouches();
}

namespace {

// One setting for every widget, measured in window pixels. Zero turns the growth of touch areas
// off, and the setter clamps negative values to it.
float smallestTouchPixels = 0.0f;

} // namespace

void Widget::setSmallestTouchPixels(float pixels) { smallestTouchPixels = std::max(0.0f, pixels); }

float Widget::getSmallestTouchPixels() { return smallestTouchPixels; }

// Enlarges a small touch area towards the minimum size without taking room that belongs to
// neighbours. With 80 pixels and a view scale of 2 the minimum is 40 units, so an unscaled node 20
// wide wants 10 more on each side. If a sibling lies 8 units to the left, the left side gets 4 and
// the right side takes up the rest, 16, giving 4 + 20 + 16 = 40. The result is in the node's own
// space, like the area passed in.
Rect growTouchArea(const Node* node, const Rect& area, const std::function<Rect(Node*)>& siblingArea) {
    const float pixels = Widget::getSmallestTouchPixels();
    const Node* parent = node ? node->getParent() : nullptr;
    // Growth needs a parent to look for siblings in and a view with a positive scale, which is
    // also the divisor below. Without them the area is returned unchanged.
    if (pixels <= 0.0f || !parent || !hasEngineServices() || !services().glView ||
        services().glView->getScaleY() <= 0.0f) {
        return area;
    }
    // In design units: the view draws scaleY window pixels a unit.
    const float smallest = pixels / services().glView->getScaleY();
    // In the parent's space, where the siblings lie (no rotation is assumed).
    const Rect box = RectApplyTransform(area, node->getNodeToParentTransform());
    const Rect world = RectApplyTransform(area, node->getNodeToWorldTransform());
    // Converts design units into the parent's units. Under a parent scaled by 2, a box 20 wide
    // covers 40 in the world, so the ratio is 0.5 and a minimum of 40 design units becomes 20
    // parent units: the box is already large enough. A world size of zero falls back to 1 to avoid
    // dividing by it.
    const float unitsX = world.size.width > 0 ? box.size.width / world.size.width : 1.0f;
    const float unitsY = world.size.height > 0 ? box.size.height / world.size.height : 1.0f;
    const float wantX = std::max(0.0f, (smallest * unitsX - box.size.width) / 2);
    const float wantY = std::max(0.0f, (smallest * unitsY - box.size.height) / 2);
    if (wantX <= 0.0f && wantY <= 0.0f) return area;
    // The room on each side: up to the window's edge (an area past it takes
    // no touch), and half the gap to the nearest sibling beside it.
    const Rect window = services().visibleRect ? RectApplyTransform(services().visibleRect(),
                                                                    parent->getWorldToNodeTransform())
                                               : box;
    // A box that already sticks out past the window gets no room on that side rather than a
    // negative amount. When there is no visible rectangle, window equals box, so all four rooms
    // are zero and nothing grows.
    float roomLeft = std::max(0.0f, box.getMinX() - window.getMinX());
    float roomRight = std::max(0.0f, window.getMaxX() - box.getMaxX());
    float roomBottom = std::max(0.0f, box.getMinY() - window.getMinY());
    float roomTop = std::max(0.0f, window.getMaxY() - box.getMaxY());
    for (Node* sibling : parent->getChildren()) {
        if (sibling == node || !sibling->isVisible()) continue;
        const Rect other = siblingArea(sibling);
        // An empty rectangle is how siblingArea says that a sibling should not limit the growth.
        // Siblings already overlapping the box are left out too, as there is no gap between them
        // to divide.
        if (other.size.width <= 0 || other.size.height <= 0 || other.intersectsRect(box)) continue;
        // A sibling limits the left or right side only if it lies within the band the box would
        // cover after growing up and down by wantY, and likewise for the other axis. One placed
        // diagonally can pass both tests and then limits one side on each axis.
        const bool level = other.getMinY() < box.getMaxY() + wantY && other.getMaxY() > box.getMinY() - wantY;
        const bool aligned = other.getMinX() < box.getMaxX() + wantX && other.getMaxX() > box.getMinX() - wantX;
        // Only half the gap is taken, leaving the other half for the sibling's own growth. The
        // minimum makes the nearest sibling on each side decide, whatever the order of the
        // children.
        const auto room = [](float& side, float gap) { side = std::min(side, gap / 2); };
        if (level && other.getMaxX() <= box.getMinX()) room(roomLeft, box.getMinX() - other.getMaxX());
        if (level && other.getMinX() >= box.getMaxX()) room(roomRight, other.getMinX() - box.getMaxX());
        if (aligned && other.getMaxY() <= box.getMinY()) room(roomBottom, box.getMinY() - other.getMaxY());
        if (aligned && other.getMinY() >= box.getMaxY()) room(roomTop, other.getMinY() - box.getMaxY());
    }
    float left = std::min(wantX, roomLeft), right = std::min(wantX, roomRight);
    float bottom = std::min(wantY, roomBottom), top = std::min(wantY, roomTop);
    // A side held back by a neighbour leaves the rest of its growth to the
    // other side, where there is room.
    const auto share = [](float want, float& near, float& far, float nearRoom, float farRoom) {
        // What the two sides still lack of the full growth. The near side is topped up first and
        // the far side takes the remainder, neither going past its room, so the area may stay
        // below the minimum when both sides are tight.
        const float shortfall = 2 * want - near - far;
        if (shortfall <= 0) return;
        const float toNear = std::min(shortfall, nearRoom - near);
        near += toNear;
        far += std::min(shortfall - toNear, farRoom - far);
    };
    share(wantX, left, right, roomLeft, roomRight);
    share(wantY, bottom, top, roomBottom, roomTop);
    const Rect grown(box.getMinX() - left, box.getMinY() - bottom, box.size.width + left + right,
                     box.size.height + bottom + top);
    // The growth was worked out in the parent's space, but hitTest compares points in the node's
    // own space, so the rectangle is converted back.
    return RectApplyTransform(grown, node->getParentToNodeTransform());
}

Rect Widget::getTouchArea() const {
    const Rect content(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    // A layout keeps its exact content rectangle and is not grown, however small it is.
    if (dynamic_cast<const Layout*>(this)) return content;
    // Only siblings that can take touches themselves, and are not layouts, hold back the growth.
    // Their plain bounding box is used instead of their grown area, since asking for the latter
    // would make two siblings call each other without end.
    return growTouchArea(this, content, [](Node* sibling) {
        auto* widget = dynamic_cast<Widget*>(sibling);
        const bool touchable = widget && widget->isEnabled() && widget->isTouchEnabled() && !dynamic_cast<Layout*>(sibling);
        return touchable ? sibling->getBoundingBox() : Rect::ZERO;
    });
}

bool Widget::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), getTouchArea(), p);
}

// Climbs from one clipping layout to the next, because a point may lie inside the nearest one and
// still be cut off by one further out. It succeeds once no clipping layout is left above, which
// includes a widget that has none.
bool Widget::isClippingParentContainsPoint(const Vec2& pt) {
    Widget* searcher = this;
    for (;;) {
        Layout* clipping = nullptr;
        for (Node* parent = searcher->getParent(); parent; parent = parent->getParent()) {
            auto* layout = dynamic_cast<Layout*>(parent);
            if (layout && layout->isClippingEnabled()) {
                clipping = layout;
                break;
            }
        }
        if (!clipping) {
            return true;
        }
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera) {
            // Outside a camera's visit there is no visiting camera, so the one stored on the
            // widget being climbed from is used.
            camera = searcher->_hittedByCamera;
        }
        if (!clipping->hitTest(pt, camera, nullptr)) {
            return false;
        }
        searcher = clipping;
    }
}

// Looks only at ancestors, so callers test the widget's own state separately. Ancestors that are
// not widgets have no enabled state here and are passed over, though the climb goes on above them.
bool Widget::isAncestorsEnabled() {
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* widget = dynamic_cast<Widget*>(parent);
        if (widget && !widget->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::isAncestorsVisible() {
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // Reset for every touch, so that a hit from an earlier touch cannot carry over when the checks
    // below fail.
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible()) {
        _touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition)) {
            // Kept for onTouchMoved, so that the whole touch is tested against the camera it
            // started with.
            _hittedByCamera = camera;
            _hitted = true;
        }
    }
    if (!_hitted) {
        return false;
    }
    setHighlighted(true);
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger: sliding off the widget clears it and sliding back restores
    // it. Only the touch area is tested here, not the clipping layouts.
    setHighlighted(hitTest(_touchMovePosition, _hittedByCamera, nullptr));
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    }
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Must be read before the highlight is cleared, as it tells whether the finger was last over
    // the widget. It is read after propagation, so a parent that drops the highlight while
    // intercepting turns the release into a cancel.
    const bool releasedInside = _highlight;
    setHighlighted(false);
    if (releasedInside) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    }
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (Widget* parent = parentWidget()) {
        // Lends the parent this touch's camera for the duration of the call, so that hit tests
        // inside an override can use it, then clears it again.
        parent->_hittedByCamera = _hittedByCamera;
        parent->interceptTouchEvent(event, sender, touch);
        parent->_hittedByCamera = nullptr;
    }
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default passes the event one level up, with the original sender unchanged. The chain ends
    // at the first widget whose direct parent is not a widget, or at an override that does not
    // pass it on.
    propagateTouchEvent(event, sender, touch);
}

// Each event holds the widget so that a callback may remove it.
void Widget::pushDownEvent() {
    retain();
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::BEGAN);
    }
    release();
}

void Widget::moveEvent() {
    retain();
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::MOVED);
    }
    release();
}

void Widget::releaseUpEvent() {
    retain();
    // Focus moves before the callbacks run, so they already see the new state. The touch callback
    // comes next and the click listener last.
    if (_focusedWidget != this) {
        dispatchFocusEvent(_focusedWidget, this);
    }
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::ENDED);
    }
    if (_clickEventListener) {
        _clickEventListener(this);
    }
    release();
}

void Widget::cancelUpEvent() {
    retain();
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::CANCELED);
    }
    release();
}

// --- focus -------------------------------------------------------------------

void Widget::requestFocus() {
    if (this == _focusedWidget) {
        return;
    }
    dispatchFocusEvent(_focusedWidget, this);
}

// Tells both sides and then any event listeners. The widget gaining focus is told first; with the
// default callbacks each side performs the same update, so it holds even if only one of them has a
// callback.
void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) {
        // A caller may name a widget that does not have focus; the actual holder is then used as
        // the loser. If that turns out to be the widget gaining focus, nothing is sent.
        widgetLoseFocus = _focusedWidget;
    }
    if (widgetGetFocus == widgetLoseFocus) {
        return;
    }
    if (widgetGetFocus && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (_eventDispatcher) {
        // The event lives on the stack, so a listener must not keep a pointer to it after the
        // dispatch.
        EventFocus event(widgetLoseFocus, widgetGetFocus);
        _eventDispatcher->dispatchEvent(&event);
    }
}

// Acts on the two widgets passed in, not on this, which is why it can run from either one's
// callback, and running twice for one change has the same result as once.
void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus) {
        widgetLostFocus->_focused = false;
    }
    if (widgetGetFocus) {
        widgetGetFocus->_focused = true;
        _focusedWidget = widgetGetFocus;
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // A custom callback takes precedence over the layout search. It is called once as a test and
    // again for the result, so it has to give the same answer both times.
    if (onNextFocusedWidget && onNextFocusedWidget(direction)) {
        Widget* next = onNextFocusedWidget(direction);
        dispatchFocusEvent(this, next);
        return next;
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    if (!isFocused() && !currentLayout) {
        return current;
    }
    // The search is handed upwards to the enclosing layout, which knows the siblings. Only a
    // layout with no layout above it searches among its own contents, and a lone widget keeps the
    // focus where it is.
    if (auto* parent = dynamic_cast<Layout*>(getParent())) {
        return parent->findNextFocusedWidget(direction, current);
    }
    if (currentLayout) {
        return currentLayout->findNextFocusedWidget(direction, current);
    }
    return current;
}

// --- size and position -------------------------------------------------------

Widget* Widget::parentWidget() const {
    return dynamic_cast<Widget*>(_parent);
}

Size Widget::parentContentSize() const {
    return _parent ? _parent->getContentSize() : Size::ZERO;
}

void Widget::setContentSize(const Size& contentSize) {
    // Compares with the size in effect, not with _customSize. A request matching the current size
    // therefore leaves _customSize as it was, and it also stops the update from running down
    // through children that would not change.
    if (contentSize.equals(_contentSize)) {
        return;
    }
    ProtectedNode::setContentSize(contentSize);
    // Remembers the requested size even if the next step replaces it with the renderer's natural
    // size.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (!_usingLayoutComponent && _running) {
        // Keeps the fraction current so that a later switch to percent sizing starts from the same
        // size: 50 by 20 in a 200 by 100 parent gives 0.25 and 0.2.
        _sizePercent = fractionOf(Vec2(_customSize.width, _customSize.height), parentContentSize());
    }
    onSizeChanged();
}

void Widget::setIgnoreSize(bool ignore) {
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) {
        return;
    }
    // Must be set before the calls below, because setContentSize reads it to choose between the
    // requested and the renderer's size.
    _ignoreSize = ignore;
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(_customSize);
    }
}

void Widget::updateContentSizeWithTextureSize(const Size& size) {
    if (_unifySize || _ignoreSize) {
        setContentSize(size);
    } else {
        setContentSize(_customSize);
    }
}

void Widget::setSizeType(SizeType type) {
    // Without a layout component this only records the type; the size itself changes at the next
    // updateSizeAndPosition.
    _sizeType = type;
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        const bool percent = _sizeType == SizeType::PERCENT;
        component->setPercentWidthEnabled(percent);
        component->setPercentHeightEnabled(percent);
    }
}

void Widget::setSizePercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // Before the widget is running, the fraction is only stored and the present custom size stays
    // in use; onEnter applies it later for a percent-sized widget.
    if (_running) {
        const Size parent = parentContentSize();
        size = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // setContentSize has just stored whatever it was given. With a 200 by 100 parent, fractions of
    // 0.5 and a renderer of 30 by 30 whose size is in use, it may have stored 30 by 30, and this
    // line puts back the intended 100 by 50.
    _customSize = size;
}

void Widget::setPosition(const Vec2& position) {
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = parentWidget()) {
            const Size size = parent->getContentSize();
            // Position (50, 25) in a 200 by 100 parent is stored as 0.25 and 0.25. Unlike
            // fractionOf alone, one empty dimension of the parent zeroes both fractions.
            _positionPercent =
                (size.width <= 0.0f || size.height <= 0.0f) ? Vec2::ZERO : fractionOf(position, size);
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        const bool percent = _positionType != PositionType::ABSOLUTE;
        component->setPositionPercentXEnabled(percent);
        component->setPositionPercentYEnabled(percent);
    }
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    _positionPercent = percent;
    if (_running) {
        if (Widget* parent = parentWidget()) {
            const Size size = parent->getContentSize();
            // Goes through setPosition, which derives the fraction again: 0.5 and 0.5 in a 200 by
            // 100 parent give (100, 50) and back to 0.5 and 0.5.
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_usingLayoutComponent) {
        LayoutComponent* component = getOrCreateLayoutComponent();
        // Refreshes the cached copy from the component. The method returns a reference to this
        // member, so a held reference changes with later updates.
        _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

float Widget::getLeftBoundary() const {
    return getBoundingBox().origin.x;
}

float Widget::getBottomBoundary() const {
    return getBoundingBox().origin.y;
}

float Widget::getRightBoundary() const {
    const Rect box = getBoundingBox();
    return box.origin.x + box.size.width;
}

float Widget::getTopBoundary() const {
    const Rect box = getBoundingBox();
    return box.origin.y + box.size.height;
}

void Widget::updateSizeAndPosition() {
    if (_parent) {
        updateSizeAndPosition(_parent->getContentSize());
    }
}

// Settles the size before the position. An absolute value is kept and its fraction recomputed from
// the new parent size, while a percent value is the reverse, with the fraction fixed. If the size
// changes, setContentSize calls onSizeChanged, so the child widgets are updated in turn before
// this widget is positioned.
void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(Vec2(_customSize.width, _customSize.height), parentSize);
        break;
    case SizeType::PERCENT: {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // Restored after setContentSize, which may have recorded the renderer's size in its place.
        _customSize = size;
        break;
    }
    }
    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        _positionPercent = (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
                               ? Vec2::ZERO
                               : fractionOf(position, parentSize);
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::onSizeChanged() {
    if (_usingLayoutComponent) {
        return;
    }
    forEachChild(_children, [](Node* child) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->updateSizeAndPosition();
        }
    });
}

LayoutComponent* Widget::getOrCreateLayoutComponent() {
    return LayoutComponent::bindLayoutComponent(this);
}

// --- flipping and scale ------------------------------------------------------

void Widget::setFlippedX(bool flippedX) {
    // The scale has to be read before the flag changes, since getScaleX depends on it. A scale of
    // 2 is read as 2, then stored as -2 once flipped. Read after the change, it would come back as
    // -2 and be stored as 2, and the widget would not flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// The base class holds the scale with the flip's sign included, while callers see it without. The
// getter and setter must apply the sign in the same way or the two would drift apart.
void Widget::setScaleX(float scaleX) {
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) {
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale) {
    // Uses the setters of this class so that a flipped widget stays flipped. Depth has no flip and
    // passes straight through.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScale() const {
    // Stands for both axes, so it is only meaningful while they have the same scale.
    return getScaleX();
}

// --- layout parameters -------------------------------------------------------

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) {
        return;
    }
    const LayoutParameter::Type type = parameter->getLayoutType();
    // Holds one parameter for each type. The index creates an empty slot for a new type, which is
    // why the old value is tested for null before its release.
    LayoutParameter*& slot = _layoutParameterDictionary[type];
    if (slot != parameter) {
        parameter->retain();
        if (slot) {
            slot->release();
        }
        slot = parameter;
    }
    // Set even when the same parameter is passed again, so calling this also selects which type
    // getLayoutParameter returns.
    _layoutParameterType = type;
}

LayoutParameter* Widget::getLayoutParameter() const {
    auto it = _layoutParameterDictionary.find(_layoutParameterType);
    return it == _layoutParameterDictionary.end() ? nullptr : it->second;
}

// --- copying -------------------------------------------------------------------

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (copy) {
        // The children are copied after the properties, so they join a parent that already has its
        // final size.
        copy->copyProperties(this);
        copy->copyClonedWidgetChildren(this);
    }
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* node : model->getChildren()) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) {
            // Children that are not widgets cannot be cloned this way and are absent from the
            // copy.
            continue;
        }
        Widget* copy = child->createCloneInstance();
        if (!copy) {
            continue;
        }
        copy->copyProperties(child);
        copy->copyClonedWidgetChildren(child);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* model) {
    if (!model) {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // setEnabled has just set the brightness to match, so the model's own value must come
    // afterwards for a widget that is enabled but dimmed, or the reverse.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    _actionTag = model->_actionTag;
    // Assigned directly, since setIgnoreSize would also resize the widget. It comes before
    // setContentSize, which reads it, while the custom size and the fractions come after because
    // that call may overwrite them.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    // The scale copied above excludes the sign of any flip, and the flip setters keep it while
    // applying the sign.
    setFlippedX(model->_flippedX);
    setFlippedY(model->_flippedY);
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    // The callbacks are handed the widget that raised the event, so those copied here receive the
    // copy and not the model.
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _propagateTouchEvents = model->_propagateTouchEvents;
    copySpecialProperties(model);
    for (const auto& entry : model->_layoutParameterDictionary) {
        // Each parameter is cloned so that changing the copy's layout does not alter the model's.
        // Every call also makes its type the current one, leaving the last one visited selected
        // until the check below.
        setLayoutParameter(entry.second->clone());
    }
    // The model's current kind stays current, whatever order the kinds are filed in.
    if (model->_layoutParameterDictionary.count(model->_layoutParameterType)) {
        _layoutParameterType = model->_layoutParameterType;
    }
}

// --- looks -------------------------------------------------------------------

GLProgramState* Widget::getNormalGLProgramState(Texture2D* texture) {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                                                        texture);
}

GLProgramState* Widget::getGrayGLProgramState(Texture2D* texture) {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE, texture);
}

void Widget::updateChildrenDisplayedRGBA() {
    // The values stay the same; the purpose is to run both setters again, along with whatever they
    // do beyond storing the value.
    setColor(getColor());
    setOpacity(getOpacity());
}

} // namespace ui
} // namespace engine
