#pragma once

#include "engine/events/EventAcceleration.h"

namespace engine {

// The accelerometer service. A desktop has no motion sensor, so enabling it
// only records the request; samples come from whoever calls accelerometer()
// (tests, or a future sensor driver) and are turned to the interface
// orientation.
class EngAccelerometerDispatcher {
public:
    // Interface orientations, as the device reports them.
    enum Orientation : int {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };


    // The one dispatcher, created on first use.
    static EngAccelerometerDispatcher* sharedAccelerometerDispatcher();

    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);
    bool isAccelerometerEnabled() const { return _enabled; }
    // Seconds between samples; 0.02 (50 per second) until changed.
    float getAccelerometerInterval() const { return _interval; }

    // The orientation samples are mapped to; the game runs in landscape.
    void setInterfaceOrientation(int orientation) { _orientation = orientation; }
    int getInterfaceOrientation() const { return _orientation; }

    // Takes one raw sample, maps its axes to the interface orientation and
    // dispatches it as an acceleration event through the director's event
    // dispatcher. An unknown orientation is logged and leaves the axes as they came.
    void accelerometer(double x, double y, double z, double timestamp);
    // The last sample, after mapping.
    const Acceleration& getAcceleration() const { return _acceleration; }

private:
    EngAccelerometerDispatcher() = default;

    Acceleration _acceleration;
    bool _enabled = false;
    float _interval = 0.02f;
    int _orientation = LANDSCAPE_RIGHT;
};

} // namespace engine
