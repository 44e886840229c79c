#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>

namespace engine {

class Event;
class Node;

// Receives events of one kind from the event dispatcher. The dispatcher files
// a listener under its listener id and orders it either by a fixed priority or
// by the draw order of the node it is bound to.
class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Whether the listener is complete enough to be registered.
    virtual bool checkAvailable() = 0;
    // A fresh, unregistered listener of the same kind with the same callbacks
    // (autoreleased), or null on failure.
    virtual EventListener* clone() = 0;

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    // A disabled listener is skipped by dispatch.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // The setters below are for the dispatcher.
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }

    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }

    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }

    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

    // What the dispatcher calls for every event kind except touches.
    const std::function<void(Event*)>& getOnEvent() const { return _onEvent; }

protected:
    EventListener();
    ~EventListener() override;

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;
    Type _type;
    ListenerID _listenerID;
    bool _isRegistered;
    int _fixedPriority;
    Node* _node;
    bool _paused;
    bool _isEnabled;
};

} // namespace engine
