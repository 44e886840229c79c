/*
 * Adapts the generic event callback of the base listener to one that takes a custom event. The
 * wrapper installed by init checks the event type, downcasts and forwards to the stored callback.
 * Both create and clone run init on a new object, so each listener has a wrapper of its own.
 */
#include "engine/events/EventListenerCustom.h"

#include <new>

namespace engine {

EventListenerCustom::EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerId,
                               const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    // Captures this, so the wrapper is tied to one object; copying it to another listener would
    // still call this one's callback.
    auto listener = [this](Event* event) {
        // Only custom events carry a name and user data.
        if (_onCustomEvent && event->getType() == Event::Type::CUSTOM) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::checkAvailable() {
    // The base callback is the wrapper and is set even when the user callback is empty, so both
    // are tested.
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone() {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(_listenerID, _onCustomEvent)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

} // namespace engine
