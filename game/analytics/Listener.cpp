/*
 * Passes raised game events and profile updates from the notification centre to Logger. A poster
 * gets a dictionary from createEvent, adds text properties and posts it; onRaiseEvent flattens it
 * with dictionaryToMap, splits off the name and hands the result on. _held ties the two ends
 * together: createEvent enters a dictionary with one extra reference, and onRaiseEvent or the
 * destructor gives that reference up. Exceptions derived from std::exception end in the two
 * handlers and don't reach the poster.
 */
#include "game/analytics/Listener.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "game/analytics/AnalyticsPipeline.h"
#include "game/base/AnalyticsConstants.h"
#include "game/base/FrameInstance.h"
#include "game/base/SharedConstants.h"

#include <stdexcept>

namespace zorvanta {
namespace analytics {

Listener* Listener::getInstance() {
    return ProcessInstance<Listener>::get();
}

Listener::~Listener() {
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    // Events made but never posted: the pool takes their last reference.
    for (engine::__Dictionary* event : _held)
        event->autorelease();
    ProcessInstance<Listener>::forget(this);
}

void Listener::startListening() {
    engine::__NotificationCenter* center = engine::__NotificationCenter::getInstance();
    // Cleared first, because a repeated start would otherwise register both handlers again and log
    // each raised event twice.
    center->removeAllObservers(this);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(Listener::onUserIdentifiedByEmail),
                        kNotificationUserIdentifiedByEmail, nullptr);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(Listener::onRaiseEvent), kNotificationRaiseEvent,
                        nullptr);
    _listening = true;
}

void Listener::stopListening() {
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    _listening = false;
    // When this drops the last reference the destructor runs, so no member may be touched after
    // it.
    release();
}

engine::__Dictionary* Listener::createEvent(const std::string& name) {
    engine::__Dictionary* event = engine::__Dictionary::create();
    event->setObject(engine::__String::create(name), kAnalyticsEventNameKey);
    // Without a listener nobody would give the extra reference back.
    if (_listening && _held.insert(event).second) event->retain();
    return event;
}

std::unique_ptr<std::map<std::string, std::string>>
Listener::dictionaryToMap(engine::__Dictionary* dictionary) {
    auto map = std::make_unique<std::map<std::string, std::string>>();
    engine::__Array* keys = dictionary ? dictionary->allKeys() : nullptr;
    for (ssize_t i = 0; keys && i < keys->count(); ++i) {
        auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
        if (!key) continue;
        // A value that isn't a __String keeps its key but gets empty text, whereas a key that
        // isn't one is skipped.
        auto* value = dynamic_cast<engine::__String*>(dictionary->objectForKey(key->getCString()));
        map->emplace(key->getCString(), value ? value->getCString() : "");
    }
    return map;
}

void Listener::onRaiseEvent(engine::Ref* object) {
    auto* dictionary = dynamic_cast<engine::__Dictionary*>(object);
    try {
        AnalyticsEvent event;
        event.properties = dictionaryToMap(dictionary);
        // A dictionary without a name is dropped quietly.
        event.name = event.properties->at(kAnalyticsEventNameKey);
        // Erased only after the name was read, so it isn't reported a second time as a property.
        // With a null dictionary the map is empty, at() throws and this point isn't reached.
        event.properties->erase(kAnalyticsEventNameKey);
        Logger::getInstance()->onRaiseEvent(event);
    } catch (const std::exception&) {
    }
    // The extra reference of createEvent goes on every path, once.
    if (dictionary && _held.erase(dictionary) > 0) dictionary->release();
}

void Listener::onUserIdentifiedByEmail(engine::Ref*) {
    try {
        std::unique_ptr<UserProfile> profile = Builder::getInstance()->build();
        Logger::getInstance()->updateUserProfile(*profile);
    } catch (const std::exception&) {
    }
}

} // namespace analytics
} // namespace zorvanta
