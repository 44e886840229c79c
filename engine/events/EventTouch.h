#pragma once

#include "engine/events/Event.h"

#include <vector>

namespace engine {

class Touch;

// One step of one or more touches. The sender sets the code and fills the
// touch list before dispatching; the event does not retain the touches.
class EventTouch : public Event {
public:
    static const int MAX_TOUCHES = 15;

    enum class EventCode {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

    // Filled in directly by the sender.
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

} // namespace engine
