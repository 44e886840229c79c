#pragma once

#include "engine/events/Event.h"

#include <string>

namespace engine {

// An event identified by its name; delivered to the custom listeners of that
// name. The user data is an untyped pointer that the event does not own.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData;
    std::string _eventName;
};

} // namespace engine
