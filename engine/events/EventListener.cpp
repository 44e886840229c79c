#include "engine/events/EventListener.h"

namespace engine {

EventListener::EventListener()
    : _type(Type::UNKNOWN), _isRegistered(false), _fixedPriority(0), _node(nullptr), _paused(false),
      _isEnabled(true) {}

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = false;
    _isEnabled = true;
    return true;
}

// The plain check shared by kinds whose only requirement is the base callback.
bool EventListener::checkAvailable() {
    return static_cast<bool>(_onEvent);
}

} // namespace engine
