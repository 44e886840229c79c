#include "game/analytics/Listener.h"

#include "engine/foundation/__String.h"
#include "game/app/base/AnalyticsConstants.h"
#include "game/app/base/SharedConstants.h"

namespace zorvanta {
namespace analytics {

Listener* Listener::getInstance() {
    static Listener* instance = new Listener();
    return instance;
}

engine::__Dictionary* Listener::createEvent(const std::string& name) {
    engine::__Dictionary* event = engine::__Dictionary::create();
    event->setObject(engine::__String::create(name), kAnalyticsEventNameKey);
    return event;
}

} // namespace analytics
} // namespace zorvanta
