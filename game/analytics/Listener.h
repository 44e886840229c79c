#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"
#include "game/base/FrameInstance.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace zorvanta {
namespace analytics {

// Turns "RaiseEvent" notifications into analytics events and
// "UserIdentifiedByEmail" into a profile update. Posters build the event
// dictionary with createEvent.
class Listener : public engine::Ref {
public:
    // The process-wide listener, made on first use.
    static Listener* getInstance();
    ~Listener() override;

    // Observes the two notifications; a second call leaves one registration of each.
    virtual void startListening();
    virtual bool init() { return true; }
    virtual void onUserIdentifiedByEmail(engine::Ref* object);
    virtual void onRaiseEvent(engine::Ref* object);

    // A new autoreleased dictionary holding the name under "EventName"; the
    // caller adds text properties and posts it once with "RaiseEvent". While
    // the listener listens it holds one more reference, which it gives up
    // when it has handled the dictionary, or to the autorelease pool when it
    // stops listening first.
    engine::__Dictionary* createEvent(const std::string& name);
    // Every entry of the dictionary (none for null), values as text.
    std::unique_ptr<std::map<std::string, std::string>> dictionaryToMap(engine::__Dictionary* dictionary);
    // Stops observing and destroys the listener.
    void stopListening();

    bool isListening() const { return _listening; }

protected:
    Listener() = default;
    template <class T> friend T* ::createRetained();

private:
    bool _listening = false;
    // Dictionaries made while listening whose extra reference is still held.
    std::set<engine::__Dictionary*> _held;
};

} // namespace analytics
} // namespace zorvanta
