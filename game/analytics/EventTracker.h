#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/base/FrameInstance.h"

#include <string>
#include <vector>

class ServerSettings;

namespace engine {
class Application;
}

// The game's analytics facade: screen views and (category, action, label)
// events, each sent to the edition's web-analytics tracker and, with the
// edition's analytics name folded into its texts, to the suite tracker
// (LegacyAnalytics); screen views and most events also reach the remote
// settings' hooks. At start-up it brings up the analytics in a fixed order:
// trackers, event pipeline, remote settings, the rating prompt's run count.
// It also keeps the latest calls in memory, in order, for tests to read
// (nothing in the game reads them): at least the last kKeptRecords and never
// twice as many, so that a long session does not grow them without end.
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
    virtual void trackScreen(engine::__String* screen, engine::__String* subScreen,
                             engine::__Dictionary* parameters);
    virtual void trackEvent(engine::__String* category, engine::__String* action, engine::__String* label);
    // An empty screen sends nothing.
    virtual void trackScreenView(const std::string& screen, const std::string& subScreen,
                                 engine::__Dictionary* parameters);
    virtual void trackEventWithStrings(const std::string& category, const std::string& action,
                                       const std::string& label);
    // The start-up entry, once at launch: the tracker runs from then on.
    virtual void initialize(engine::Application* application, engine::__Dictionary* launchOptions);
    virtual void applicationWillEnterForeground();
    // One screen view with extra fields to both trackers, the screen name
    // unchanged; screen and currency must not be null.
    virtual void trackScreenWithCustomDimensions(engine::__Dictionary* dimensions, engine::__String* screen,
                                                 engine::__String* currency);
    virtual void applicationDidEnterBackground();
    // The start-up steps, in order (see initialize).
    virtual void initializeTrackers(engine::Application* application, engine::__Dictionary* launchOptions);
    virtual void initRatingController();
    virtual void initAnalytics();
    virtual void initServerSettings();
    virtual void initLegacyAnalytics();

    // The platform reports the internet as reachable.
    static bool hasInternetConnectivity();
    // On "UserIdentifiedByEmail": the MD5 digest of the parent's e-mail as
    // custom dimension of both trackers.
    void onUserIdentified(engine::Ref* object);

    // The remote settings this tracker reports to and starts (retained);
    // null goes back to ServerSettings::getInstance.
    void setServerSettings(ServerSettings* settings);

    bool isInitialized() const { return _initialized; }
    bool isRunning() const { return _running; }
    // The latest calls, oldest first: the last kKeptRecords at least (all of
    // them while there are fewer), fewer than twice as many.
    const std::vector<Record>& getRecords() const { return _records; }
    void clearRecords() { _records.clear(); }
    static constexpr size_t kKeptRecords = 500;

protected:
    EventTracker() = default;
    template <class T> friend T* createRetained();

private:
    ServerSettings* serverSettings();
    void keep(Record record);

    std::vector<Record> _records;
    ServerSettings* _serverSettings = nullptr;
    bool _initialized = false;
    bool _running = false;
};
