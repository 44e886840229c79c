/*
 * Creates autoreleased target-action pairs and calls them back with the event they were registered
 * for.
 */
#include "engine/ui/extension/Invocation.h"

#include <new>

namespace engine {
namespace extension {

Invocation* Invocation::create(Ref* target, ControlHandler action, ControlEvent controlEvent) {
    // The nothrow form gives null when memory runs out, so callers can receive null.
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation) {
        invocation->autorelease();
    }
    return invocation;
}

void Invocation::invoke(Ref* sender) {
    if (_target && _action) {
        (_target->*_action)(sender, _controlEvent);
    }
}

} // namespace extension
} // namespace engine
