/*
 * Splits keyboard events into separate press and release callbacks. The wrapper installed by init
 * reads the public callbacks when an event arrives, so they can be assigned after create returns.
 * At least one of them must be set before checkAvailable reports the listener as ready.
 */
#include "engine/events/EventListenerKeyboard.h"

#include <new>

namespace engine {

const std::string EventListenerKeyboard::LISTENER_ID = "__eng_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    auto listener = [this](Event* event) {
        // A custom event sent under the keyboard id carries no key.
        if (event->getType() != Event::Type::KEYBOARD) {
            return;
        }
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed) {
                onKeyPressed(keyboardEvent->getKeyCode(), event);
            }
        } else if (onKeyReleased) {
            // Reached only for a release: a press without a press callback ends in the branch
            // above and is not passed on here.
            onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::checkAvailable() {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        // A new listener's init knows only the wrapper, so the user callbacks are copied
        // separately; without this the clone would fail checkAvailable.
        listener->onKeyPressed = onKeyPressed;
        listener->onKeyReleased = onKeyReleased;
        return listener;
    }
    delete listener;
    return nullptr;
}

} // namespace engine
