/*
 * Keeps a control's flags, routes its touches and calls the target-action pairs registered with
 * it. init hooks a one-by-one touch listener to the virtual touch handlers; a subclass claims
 * touches there and reports results through sendActionsForControlEvents. Pairs are stored in one
 * list per event bit, so a mask of several bits is split the same way when adding, removing and
 * sending. Each flag setter ends in needsLayout, through which a subclass redraws itself.
 */
#include "engine/ui/extension/Control.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Touch.h"

#include <vector>

namespace engine {
namespace extension {

namespace {

// The event bits a control handles, 1 << 0 to 1 << 8.
constexpr int kEventBits = 9;

// For a mask of 5, bits 0 and 2 give true and bit 1 gives false.
bool hasBit(ControlEvent events, int bit) {
    return (static_cast<int32_t>(events) & (1 << bit)) != 0;
}

} // namespace

Control::~Control() {
    _dispatchTable.clear();
}

bool Control::init() {
    if (!Layer::init()) {
        return false;
    }
    _state = State::NORMAL;
    // These setters are virtual and call needsLayout, so a subclass's overrides run here before
    // its own init has gone on to create or store anything; they must cope with fields that are
    // still null.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener) {
        return false;
    }
    listener->setSwallowTouches(true);
    // The lambdas call virtual methods on the raw this pointer, so a subclass only has to override
    // the handlers and registers no listener of its own.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    return true;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    _state = _enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

// Looking up a bit that has no list inserts an empty one, so sending or removing also adds entries
// to the table.
Vector<Invocation*>& Control::dispatchListforControlEvent(ControlEvent controlEvent) {
    return _dispatchTable[static_cast<int32_t>(controlEvent)];
}

void Control::sendActionsForControlEvents(ControlEvent controlEvents) {
    // An action may drop the last outside reference to this control; the extra reference keeps it
    // alive until the loops are done.
    retain();
    for (int i = 0; i < kEventBits; ++i) {
        if (!hasBit(controlEvents, i)) {
            continue;
        }
        // A copy, so that an action may register or remove pairs.
        const Vector<Invocation*> invocations = dispatchListforControlEvent(static_cast<ControlEvent>(1 << i));
        // The copy is taken bit by bit: a pair removed by an action is still called for the
        // current bit, but no longer for a later one.
        for (Invocation* invocation : invocations) {
            invocation->invoke(this);
        }
    }
    release();
}

// Each bit gets an invocation of its own, so a pair added for two bits can later be removed from
// one and stay on the other.
void Control::addTargetWithActionForControlEvents(Ref* target, ControlHandler action, ControlEvent controlEvents) {
    for (int i = 0; i < kEventBits; ++i) {
        if (!hasBit(controlEvents, i)) {
            continue;
        }
        const auto event = static_cast<ControlEvent>(1 << i);
        if (Invocation* invocation = Invocation::create(target, action, event)) {
            dispatchListforControlEvent(event).pushBack(invocation);
        }
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, ControlHandler action,
                                                     ControlEvent controlEvents) {
    for (int i = 0; i < kEventBits; ++i) {
        if (!hasBit(controlEvents, i)) {
            continue;
        }
        Vector<Invocation*>& list = dispatchListforControlEvent(static_cast<ControlEvent>(1 << i));
        if (!target && !action) {
            list.clear();
            continue;
        }
        // Matches are gathered first and erased afterwards, because erasing from the list while
        // looping over it would invalidate the loop's iterators.
        std::vector<Invocation*> selected;
        for (Invocation* invocation : list) {
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches) {
                selected.push_back(invocation);
            }
        }
        for (Invocation* invocation : selected) {
            list.eraseObject(invocation);
        }
    }
}

Vec2 Control::getTouchLocation(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    // getBoundingBox is in the parent's space, so the touch is converted to that space too;
    // without a parent the world point is used as it is.
    const Vec2 touchLocation = getParent() ? getParent()->convertToNodeSpace(touch->getLocation())
                                           : touch->getLocation();
    const Rect box = getBoundingBox();
    return touchLocation.x >= box.getMinX() && touchLocation.x <= box.getMaxX() &&
           touchLocation.y >= box.getMinY() && touchLocation.y <= box.getMaxY();
}

void Control::setOpacityModifyRGB(bool opacityModifyRGB) {
    _isOpacityModifyRGB = opacityModifyRGB;
    for (Node* child : _children) {
        child->setOpacityModifyRGB(opacityModifyRGB);
    }
}

bool Control::onTouchBegan(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    // The base claims no touch, so the later phases do not arrive unless a subclass returns true
    // here.
    return false;
}

void Control::onTouchMoved(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

void Control::onTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

void Control::onTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

} // namespace extension
} // namespace engine
