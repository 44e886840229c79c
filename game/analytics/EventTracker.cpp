#include "game/analytics/EventTracker.h"

EventTracker* EventTracker::getInstance() {
    static EventTracker* instance = new EventTracker();
    return instance;
}

void EventTracker::initialize(engine::Application*, engine::__Dictionary*) {
    _running = true;
}

void EventTracker::applicationDidEnterBackground() {
    _running = false;
}

void EventTracker::applicationWillEnterForeground() {
    _running = true;
}
