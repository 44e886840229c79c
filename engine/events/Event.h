#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

class Node;

// Something that happened, handed by the event dispatcher to the listeners
// registered for its kind. Events are usually built on the sender's stack and
// only live for the length of one dispatch.
class Event : public Ref {
public:
    enum class Type {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Ends the dispatch: no further listener is offered this event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called, or null for listeners that are
    // not bound to a node. Only meaningful inside a listener callback.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped;
    Node* _currentTarget;

private:
    // The dispatcher starts every dispatch with a fresh stopped flag, so an
    // event object that is sent again (the director reuses its own events
    // every frame) reaches its listeners again.
    friend class EventDispatcher;
    void resetStopped() { _isStopped = false; }
};

} // namespace engine
