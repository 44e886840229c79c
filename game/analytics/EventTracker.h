#pragma once

#include "engine/foundation/__Dictionary.h"

namespace engine {
class Application;
}

// The analytics facade: started once at launch, told when the application
// leaves and re-enters the foreground.
class EventTracker {
public:
    static EventTracker* getInstance();
    virtual ~EventTracker() = default;

    // The start-up entry; the launch options are an empty dictionary here.
    virtual void initialize(engine::Application* application, engine::__Dictionary* launchOptions);
    // Clear and set the running flag.
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();

    bool isRunning() const { return _running; }

protected:
    EventTracker() = default;

private:
    bool _running = false;
};
