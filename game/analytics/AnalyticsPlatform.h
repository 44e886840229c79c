#pragma once

// The outside analytics services as the game sees them: small interfaces
// named by the roles the game uses, and the data source through which the
// analytics read the session and the learner list. The start-up installs
// the implementations (the application's own layer, or a test's); until it
// does, every report goes nowhere.
//
// DEPENDENCIES: the standard library only, so that every layer may name them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorvanta {
namespace analytics {

struct AnalyticsEvent;
struct UserProfile;

// Text properties in key order (event properties, notification payloads).
using TextProperties = std::map<std::string, std::string>;

// One profile property: a text or a bool.
struct ProfileValue {
    enum class Kind { Text, Bool };
    Kind kind = Kind::Text;
    std::string text;
    bool flag = false;

    static ProfileValue ofText(std::string text) { return {Kind::Text, std::move(text), false}; }
    static ProfileValue ofBool(bool flag) { return {Kind::Bool, std::string(), flag}; }
    bool operator==(const ProfileValue& other) const {
        return kind == other.kind && text == other.text && flag == other.flag;
    }
};
using ProfileProperties = std::map<std::string, ProfileValue>;

// The web-analytics client: trackers addressed by tracking identifier, each
// with fields that stay on it and go with its later hits.
class WebAnalyticsClient {
public:
    virtual ~WebAnalyticsClient() = default;
    virtual void setOptOut(bool optOut) = 0;
    virtual void setDispatchInterval(double seconds) = 0;
    virtual void setReportsUncaughtExceptions(bool reports) = 0;
    virtual void createTracker(const std::string& name, const std::string& trackingId) = 0;
    virtual void setField(const std::string& trackingId, const std::string& field,
                          const std::string& value) = 0;
    virtual void setCustomDimension(const std::string& trackingId, int index, const std::string& value) = 0;
    virtual void sendEventHit(const std::string& trackingId, const std::string& category,
                              const std::string& action, const std::string& label) = 0;
    virtual void sendScreenViewHit(const std::string& trackingId) = 0;
    // A hit made only of these fields, in this order.
    virtual void sendHit(const std::string& trackingId,
                         const std::vector<std::pair<std::string, std::string>>& fields) = 0;
};

// The user-engagement and push-notification client.
class EngagementClient {
public:
    virtual ~EngagementClient() = default;
    virtual void setCredentials(const std::string& accountId, const std::string& accessToken) = 0;
    virtual void notifyLaunched() = 0;
    virtual void pushProfile(const ProfileProperties& profile) = 0;
    // The client's own identifier of this device's user.
    virtual std::string getUserId() = 0;
    virtual void addMultiValue(const std::string& value, const std::string& key) = 0;
    virtual void addMultiValues(const std::vector<std::string>& values, const std::string& key) = 0;
    virtual void removeProfileProperty(const std::string& key) = 0;
    virtual void recordEvent(const std::string& name) = 0;
    virtual void recordEvent(const std::string& name, const TextProperties& properties) = 0;
    virtual void setPushToken(const std::vector<uint8_t>& token) = 0;
    virtual void handleNotification(const TextProperties& payload) = 0;
    // `source` is empty when no application was named.
    virtual void handleOpenedUrl(const std::string& url, const std::string& source) = 0;
};

// The product-analytics client.
class ProductAnalyticsClient {
public:
    virtual ~ProductAnalyticsClient() = default;
    virtual void initialize(const std::string& apiKey) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void setUserProperties(const ProfileProperties& properties) = 0;
    // One identify operation: the key set to the values, or one value appended to it.
    virtual void identifySet(const std::string& key, const std::vector<std::string>& values) = 0;
    virtual void identifyAppend(const std::string& key, const std::string& value) = 0;
    virtual void logEvent(const std::string& name) = 0;
    virtual void logEvent(const std::string& name, const TextProperties& properties) = 0;
};

// The platform side of the event pipeline: turns profiles and events into
// the engagement and product-analytics clients' calls.
class PlatformLogger {
public:
    virtual ~PlatformLogger() = default;
    virtual void updateUserProfile(const UserProfile& profile) = 0;
    virtual void updateAppName(const UserProfile& profile) = 0;
    virtual void updateStudentsAndGrades(const UserProfile& profile) = 0;
    virtual void onRaiseEvent(const AnalyticsEvent& event) = 0;
    virtual void onRaiseEventWithName(const std::string& name) = 0;
};

// One learner as the analytics see it; empty texts where it has none.
struct LearnerFacts {
    std::string login;
    std::string gradeCode;
};

// What the analytics read from the session and the learner database, which
// sit in a higher layer.
class AnalyticsDataSource {
public:
    virtual ~AnalyticsDataSource() = default;
    // The parent's e-mail; empty when no real one is known.
    virtual std::string parentEmail() = 0;
    // Every learner, in the database's order.
    virtual std::vector<LearnerFacts> learners() = 0;
};

// What the start-up installs; any member may be null (that road then goes nowhere).
struct AnalyticsPlatform {
    WebAnalyticsClient* web = nullptr;
    EngagementClient* engagement = nullptr;
    ProductAnalyticsClient* product = nullptr;
    PlatformLogger* logger = nullptr;
    AnalyticsDataSource* data = nullptr;

    // Replaces the installed platform; the objects stay owned by the caller.
    static void install(const AnalyticsPlatform& platform);
    static const AnalyticsPlatform& current();
};

} // namespace analytics
} // namespace zorvanta
