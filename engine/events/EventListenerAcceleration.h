/*
 * Declares a listener that unpacks the reading from a generic event and hands it to a typed
 * callback.
 */
#pragma once

#include "engine/events/EventAcceleration.h"
#include "engine/events/EventListener.h"

#include <functional>

namespace engine {

// Receives accelerometer readings.
class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    // True only when the callback is set.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    // Read at each event rather than copied into the base callback, so a replacement takes effect
    // at once.
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

} // namespace engine
