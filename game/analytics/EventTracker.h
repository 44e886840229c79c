#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/app/base/FrameInstance.h"

#include <string>
#include <vector>

namespace engine {
class Application;
}

// The game's analytics facade: screen views and (category, action, label)
// events. This form keeps what it is told in memory, in order, for whoever
// reads it (nothing leaves the machine).
class EventTracker : public engine::Ref {
public:
    // One call as kept: "screen <name>[/<sub-screen>]" or
    // "event <category>/<action>/<label>".
    using Record = std::string;

    // The one tracker, made on the first call.
    static EventTracker* getInstance();

    ~EventTracker() override;

    virtual bool init();
    // Null texts count as empty.
    virtual void trackScreen(engine::__String* screen, engine::__String* subScreen, engine::__Dictionary* parameters);
    virtual void trackEvent(engine::__String* category, engine::__String* action, engine::__String* label);
    virtual void trackScreenView(const std::string& screen, const std::string& subScreen,
                                 engine::__Dictionary* parameters);
    virtual void trackEventWithStrings(const std::string& category, const std::string& action,
                                       const std::string& label);
    // The start-up entry, once at launch: the tracker runs from then on.
    virtual void initialize(engine::Application* application, engine::__Dictionary* launchOptions);
    virtual void applicationWillEnterForeground();
    virtual void applicationDidEnterBackground();

    bool isInitialized() const { return _initialized; }
    bool isRunning() const { return _running; }
    // The calls so far, oldest first.
    const std::vector<Record>& getRecords() const { return _records; }
    void clearRecords() { _records.clear(); }

protected:
    EventTracker() = default;
    template <class T> friend T* createRetained();

private:
    std::vector<Record> _records;
    bool _initialized = false;
    bool _running = false;
};
