#pragma once

#include "engine/events/EventCustom.h"
#include "engine/events/EventListener.h"

#include <functional>
#include <string>

namespace engine {

// Receives the custom events of one name; the name is the listener id.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace engine
