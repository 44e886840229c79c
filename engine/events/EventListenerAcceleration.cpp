#include "engine/events/EventListenerAcceleration.h"

#include <new>

namespace engine {

const std::string EventListenerAcceleration::LISTENER_ID = "__eng_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    auto listener = [this](Event* event) {
        // The callback may have been cleared after registration, and a custom
        // event sent under this id carries no reading.
        if (onAccelerationEvent && event->getType() == Event::Type::ACCELERATION) {
            onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
        }
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, listener)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

EventListenerAcceleration*
EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::checkAvailable() {
    // A listener without a callback has nothing to do with a reading.
    return static_cast<bool>(onAccelerationEvent);
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(onAccelerationEvent)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

} // namespace engine
