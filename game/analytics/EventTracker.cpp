#include "game/analytics/EventTracker.h"

namespace {

std::string textOf(engine::__String* text) { return text ? text->getCString() : ""; }

} // namespace

EventTracker* EventTracker::getInstance() { return ProcessInstance<EventTracker>::get(); }

EventTracker::~EventTracker() { ProcessInstance<EventTracker>::forget(this); }

bool EventTracker::init() { return true; }

void EventTracker::trackScreen(engine::__String* screen, engine::__String* subScreen,
                               engine::__Dictionary* parameters) {
    trackScreenView(textOf(screen), textOf(subScreen), parameters);
}

void EventTracker::trackEvent(engine::__String* category, engine::__String* action, engine::__String* label) {
    trackEventWithStrings(textOf(category), textOf(action), textOf(label));
}

void EventTracker::trackScreenView(const std::string& screen, const std::string& subScreen, engine::__Dictionary*) {
    _records.push_back("screen " + screen + (subScreen.empty() ? "" : "/" + subScreen));
}

void EventTracker::trackEventWithStrings(const std::string& category, const std::string& action,
                                         const std::string& label) {
    _records.push_back("event " + category + "/" + action + "/" + label);
}

void EventTracker::initialize(engine::Application*, engine::__Dictionary*) {
    _initialized = true;
    _running = true;
}

void EventTracker::applicationWillEnterForeground() { _running = true; }

void EventTracker::applicationDidEnterBackground() { _running = false; }
