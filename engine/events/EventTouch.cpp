/*
 * Starts a touch event as BEGAN, with an empty list and room reserved for MAX_TOUCHES.
 */
#include "engine/events/EventTouch.h"

namespace engine {

EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) {
    _touches.reserve(MAX_TOUCHES);
}

} // namespace engine
