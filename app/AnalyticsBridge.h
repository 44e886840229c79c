#pragma once

// The platform side of the analytics: `Logger_Linux` turns the pipeline's
// profiles and events into the engagement and product-analytics clients'
// calls; `EventTracker_Linux` is what the application's life-cycle
// callbacks call; `AppAnalytics` owns the clients, their file and both, and
// installs them for the game's analytics.
//
// DEPENDENCIES: the clients (AnalyticsClients.h); the session and the
// learner database, read by the data source the game's analytics are given.

#include "app/AnalyticsClients.h"
#include "game/analytics/AnalyticsPipeline.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Application;
class __Dictionary;
} // namespace engine

class Logger_Linux : public zorvanta::analytics::PlatformLogger {
public:
    Logger_Linux(zorvanta::analytics::EngagementClient& engagement,
                 zorvanta::analytics::ProductAnalyticsClient& product)
        : _engagement(engagement), _product(product) {}

    void updateUserProfile(const zorvanta::analytics::UserProfile& profile) override;
    void updateAppName(const zorvanta::analytics::UserProfile& profile) override;
    void updateStudentsAndGrades(const zorvanta::analytics::UserProfile& profile) override;
    void onRaiseEvent(const zorvanta::analytics::AnalyticsEvent& event) override;
    void onRaiseEventWithName(const std::string& name) override;

    // The event (may be null) with "App" and "AppCode" under its own properties.
    void onRaiseEvent(const zorvanta::analytics::AnalyticsEvent* event, const std::string& name);
    zorvanta::analytics::TextProperties
    buildEventProperties(const zorvanta::analytics::AnalyticsEvent* event);

    // Keeps the token ("dt") and hands it to the engagement client.
    void setPushToken(const std::vector<uint8_t>& token);
    // The stored token, when none is cached yet.
    void readDeviceTokenIfNeeded();
    // Two upper-case hexadecimal digits a byte.
    static std::string dataToString(const std::vector<uint8_t>& bytes);
    const std::string& cachedToken() const { return _token; }

    void didReceiveNotification(const zorvanta::analytics::TextProperties& payload);
    void openURL(const std::string& url, const std::string& sourceApplication);
    // A badge on the icon raises "NotificationBadge".
    void applicationDidBecomeActive();

private:
    zorvanta::analytics::EngagementClient& _engagement;
    zorvanta::analytics::ProductAnalyticsClient& _product;
    std::string _token;
};

class EventTracker_Linux {
public:
    EventTracker_Linux(Logger_Linux& logger, appanalytics::CrashReportingRecorder& crashReporting)
        : _logger(logger), _crashReporting(crashReporting) {}

    // The program's one, over the clients of AppAnalytics::shared.
    static EventTracker_Linux* sharedInstance();

    // First of the launch: the crash reporter starts.
    void configureSDKs(engine::Application* application, engine::__Dictionary* launchOptions);
    // This platform delivers no opened URL, notification or push token;
    // these entries are there for the shell's callbacks and the tests.
    void openURL(const std::string& url, const std::string& sourceApplication);
    void didReceiveNotification(const zorvanta::analytics::TextProperties& payload);
    void setDeviceToken(const std::vector<uint8_t>& token);
    // Launch and the window's return.
    void applicationDidBecomeActive();
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}

private:
    Logger_Linux& _logger;
    appanalytics::CrashReportingRecorder& _crashReporting;
};

// The session and the learner database as the game's analytics read them.
class GameAnalyticsData : public zorvanta::analytics::AnalyticsDataSource {
public:
    std::string parentEmail() override;
    std::vector<zorvanta::analytics::LearnerFacts> learners() override;
};

// The clients, their file, the bridge and the data source of one run.
class AppAnalytics {
public:
    // Files go to `folder` (empty: the writable folder).
    explicit AppAnalytics(const std::string& folder = std::string());
    ~AppAnalytics();
    AppAnalytics(const AppAnalytics&) = delete;
    AppAnalytics& operator=(const AppAnalytics&) = delete;

    // The program's one, made on first use.
    static AppAnalytics& shared();

    // Makes these the clients the game's analytics report to; the file
    // follows its setting as it stands now.
    void install();

    appanalytics::AnalyticsFileSink sink;
    appanalytics::WebAnalyticsRecorder web;
    appanalytics::EngagementRecorder engagement;
    appanalytics::ProductAnalyticsRecorder product;
    appanalytics::CrashReportingRecorder crashReporting;
    Logger_Linux logger;
    EventTracker_Linux tracker;
    GameAnalyticsData data;
};
