/*
 * Creates, checks and clones the two kinds of touch listener. Both pass a null base callback to
 * init and keep their own public callbacks, which the caller assigns after create. As the base
 * check would therefore fail, each class overrides checkAvailable to look at its own callbacks
 * instead. Cloning builds a fresh listener through init and then copies the callbacks across.
 */
#include "engine/events/EventListenerTouch.h"

#include <new>

namespace engine {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__eng_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__eng_touch_all_at_once";

// Swallowing is off until asked for, so a claimed touch is still offered to later listeners by
// default.
EventListenerTouchOneByOne::EventListenerTouchOneByOne() : _needSwallow(false) {}

bool EventListenerTouchOneByOne::init() {
    // Touches never go through the base callback: the dispatcher calls the
    // touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    // Reached when allocation or init failed; the object has not been autoreleased yet, so it is
    // deleted directly, and deleting null does nothing.
    delete listener;
    return nullptr;
}

bool EventListenerTouchOneByOne::checkAvailable() {
    // Without a began callback no touch could ever be claimed.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        listener->onTouchBegan = onTouchBegan;
        listener->onTouchMoved = onTouchMoved;
        listener->onTouchEnded = onTouchEnded;
        listener->onTouchCancelled = onTouchCancelled;
        // The claim list is copied as plain pointers, without retaining the touches, and the two
        // lists are independent from then on.
        listener->_claimedTouches = _claimedTouches;
        listener->_needSwallow = _needSwallow;
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    // Any one callback is enough, because no touch has to be claimed first: a listener with only
    // onTouchesEnded set is accepted.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        listener->onTouchesBegan = onTouchesBegan;
        listener->onTouchesMoved = onTouchesMoved;
        listener->onTouchesEnded = onTouchesEnded;
        listener->onTouchesCancelled = onTouchesCancelled;
        return listener;
    }
    delete listener;
    return nullptr;
}

} // namespace engine
