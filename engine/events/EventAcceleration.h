#pragma once

#include "engine/events/Event.h"

namespace engine {

// One accelerometer reading: x, y and z in units of gravity and the device's
// timestamp in seconds.
class Acceleration : public Ref {
public:
    Acceleration() : x(0), y(0), z(0), timestamp(0) {}
    // A copy is a new object with its own reference count.
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }

    double x;
    double y;
    double z;
    double timestamp;
};

// Carries a copy of an accelerometer reading.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
    friend class EventListenerAcceleration;
};

} // namespace engine
