/*
 * Builds a named event whose user data starts out null.
 */
#include "engine/events/EventCustom.h"

namespace engine {

EventCustom::EventCustom(const std::string& eventName)
    : Event(Type::CUSTOM), _userData(nullptr), _eventName(eventName) {}

} // namespace engine
