#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>

namespace engine {
namespace extension {

// The control event bits; one control may send several at once.
enum class ControlEvent : int32_t {
    TOUCH_DOWN = 1 << 0,
    DRAG_INSIDE = 1 << 1,
    DRAG_OUTSIDE = 1 << 2,
    DRAG_ENTER = 1 << 3,
    DRAG_EXIT = 1 << 4,
    TOUCH_UP_INSIDE = 1 << 5,
    TOUCH_UP_OUTSIDE = 1 << 6,
    TOUCH_CANCEL = 1 << 7,
    VALUE_CHANGED = 1 << 8,
};

inline ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// A member function of the target, called with (sender control, event).
using ControlHandler = void (Ref::*)(Ref* sender, ControlEvent controlEvent);

// One registered target-action pair for one event bit. The target is not
// retained.
class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, ControlHandler action, ControlEvent controlEvent);

    // Calls the action on the target; nothing without either.
    void invoke(Ref* sender);

    virtual ControlHandler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual ControlEvent getControlEvent() const { return _controlEvent; }

protected:
    Invocation(Ref* target, ControlHandler action, ControlEvent controlEvent)
        : _action(action), _target(target), _controlEvent(controlEvent) {}

    ControlHandler _action;
    Ref* _target;
    ControlEvent _controlEvent;
};

} // namespace extension
} // namespace engine
