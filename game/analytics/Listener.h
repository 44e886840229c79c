#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"

#include <string>

namespace zorvanta {
namespace analytics {

// Turns "RaiseEvent" notifications into analytics events. Posters build the
// event dictionary with createEvent.
class Listener : public engine::Ref {
public:
    // The process-wide listener, made on first use.
    static Listener* getInstance();

    // A new autoreleased dictionary holding the name under "EventName"; the
    // caller adds text properties and posts it with "RaiseEvent".
    engine::__Dictionary* createEvent(const std::string& name);

private:
    Listener() = default;
};

} // namespace analytics
} // namespace zorvanta
