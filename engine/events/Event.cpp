/*
 * Starts an event of the given type, not stopped and without target.
 */
#include "engine/events/Event.h"

namespace engine {

Event::Event(Type type) : _type(type), _isStopped(false), _currentTarget(nullptr) {}

Event::~Event() = default;

} // namespace engine
