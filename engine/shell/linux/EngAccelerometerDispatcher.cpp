/*
 * Turns raw accelerometer readings into acceleration events, with the axes turned to match the
 * stored orientation, and sends them through the director's dispatcher.
 */
#include "engine/shell/linux/EngAccelerometerDispatcher.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"

#include "engine/foundation/Log.h"

namespace engine {

// Created on first use and not deleted here, so the pointer stays valid until the process ends.
EngAccelerometerDispatcher* EngAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    static EngAccelerometerDispatcher* instance = new EngAccelerometerDispatcher();
    return instance;
}

void EngAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    _enabled = isEnabled;
}

void EngAccelerometerDispatcher::setAccelerometerInterval(float interval) {
    _interval = interval;
}

void EngAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    _acceleration.x = x;
    _acceleration.y = y;
    _acceleration.z = z;
    _acceleration.timestamp = timestamp;

    // Each case computes from the parameters, since _acceleration.x is overwritten first. A
    // reading of (0.1, -0.9) becomes (0.9, 0.1) for LANDSCAPE_RIGHT and (-0.9, -0.1) for
    // LANDSCAPE_LEFT.
    switch (_orientation) {
    case PORTRAIT:
        break;
    case PORTRAIT_UPSIDE_DOWN:
        // Swapped as well as negated: this is how the axes have always been
        // reported upside down, and games tuned to it expect it.
        _acceleration.x = -y;
        _acceleration.y = -x;
        break;
    case LANDSCAPE_RIGHT:
        _acceleration.x = -y;
        _acceleration.y = x;
        break;
    case LANDSCAPE_LEFT:
        _acceleration.x = y;
        _acceleration.y = -x;
        break;
    default:
        // The event still goes out, with unturned axes.
        log("unknown orientation");
        break;
    }

    EventAcceleration event(_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace engine
