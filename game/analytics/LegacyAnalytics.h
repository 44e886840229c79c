#pragma once

#include "engine/foundation/__Dictionary.h"

#include <string>

// Drives the installed web-analytics client: the edition's own tracker and
// the suite tracker that all of the maker's apps share. The fire-water
// edition has no suite tracker: whatever is addressed to the suite id there
// is dropped. The event tracker is the only user.
class LegacyAnalytics {
public:
    static LegacyAnalytics* getInstance();
    // Destroys the instance; the next getInstance makes a new one.
    static void destroyInstance();
    virtual ~LegacyAnalytics() = default;

    // Once at start-up: consent ("allowTracking", true when absent), the
    // client's settings and the two trackers with their fields.
    void configure();
    // The value is never sent.
    void sendEvent(const std::string& trackingId, const std::string& category, const std::string& action,
                   const std::string& label, int value);
    void sendScreenView(const std::string& trackingId, const std::string& screenName);
    // Null dimensions send a plain screen view; otherwise a hit of the
    // dictionary's text entries, in its order.
    void sendScreenViewWithCustomDimensions(const std::string& trackingId, engine::__Dictionary* dimensions,
                                            const std::string& screenName, const std::string& currency);
    // Custom dimension 1 on the tracker, for all of its later hits.
    void setCustomDimension(const std::string& trackingId, const std::string& value);

    // The suite's tracking identifier: the setting SUITE_TRACKING_ID_KEY, a
    // placeholder of the service's form when that is absent; read once.
    const std::string& suiteTrackingId();
    // This installation's client identifier: a random UUID made on first
    // use and kept in the settings under CLIENT_ID_KEY.
    static std::string clientId();
    // A new random version-4 UUID, upper-case.
    static std::string newUuid();

    static const char* const SUITE_TRACKING_ID_KEY;
    static const char* const PLACEHOLDER_SUITE_TRACKING_ID;
    static const char* const CLIENT_ID_KEY;
    static const char* const ALLOW_TRACKING_KEY;

private:
    // The fire-water rule: true when the call must do nothing.
    bool dropped(const std::string& trackingId);

    // Read from the settings on first use: every report asks for it.
    std::string _suiteTrackingId;
};
