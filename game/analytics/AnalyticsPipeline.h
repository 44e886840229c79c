#pragma once

// Named events with properties and the user profile, from the listener to
// the platform side of the pipeline (PlatformLogger): the records, the data
// they are built from, and the start of the pipeline.

#include "game/analytics/AnalyticsPlatform.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorvanta {
namespace analytics {

// One named event; properties in byte-wise key order.
struct AnalyticsEvent {
    std::string name;
    std::unique_ptr<std::map<std::string, std::string>> properties;
};

struct StudentProfile {
    StudentProfile(std::string name, std::string grade) : name(std::move(name)), grade(std::move(grade)) {}
    std::string name;  // the learner's login
    std::string grade; // the code of its grade
};

struct UserProfile {
    std::string userId; // the parent's e-mail, or empty
    std::unique_ptr<std::vector<std::unique_ptr<StudentProfile>>> students =
        std::make_unique<std::vector<std::unique_ptr<StudentProfile>>>();
    std::string appName;
    std::string appCode;
};

// Reads what profiles and events are made of: the session and the learners
// through the installed data source, the names from the running edition.
// Stateless: whoever needs a value makes one on the spot.
class DataProvider {
public:
    std::string getUserId();
    // Learner login to grade code; "Unknown" for a missing login or grade,
    // and the first learner wins when two share a login.
    std::unique_ptr<std::map<std::string, std::string>> getStudentsAndGrades();
    std::string getAppName();
    std::string getAppCode();
    // {"App": app name, "AppCode": app code}.
    std::unique_ptr<std::map<std::string, std::string>> getCommonEventProperties();
};

class Builder {
public:
    static Builder* getInstance();
    virtual std::unique_ptr<UserProfile> build();
    virtual ~Builder() = default;
};

// Hands profiles and events to the installed platform logger and gives the
// engagement and product-analytics clients their credentials.
class Logger {
public:
    static Logger* getInstance();
    // Destroys the instance; the next getInstance makes a new one.
    static void destroyInstance();

    virtual void start();
    virtual ~Logger() = default;

    void updateUserProfile(const UserProfile& profile);
    void onRaiseEvent(const AnalyticsEvent& event);
    void onRaiseEventWithName(const std::string& name);

    // Settings that hold the clients' credentials. Their defaults are
    // placeholders of the services' forms; no log or file shows them.
    static const char* const ENGAGEMENT_ACCOUNT_ID_KEY;
    static const char* const ENGAGEMENT_ACCESS_TOKEN_KEY;
    static const char* const PRODUCT_ANALYTICS_API_KEY_KEY;
    static const char* const PLACEHOLDER_ACCOUNT_ID;
    static const char* const PLACEHOLDER_ACCESS_TOKEN;
    static const char* const PLACEHOLDER_API_KEY;
};

// The pipeline's start: listener, logger, then "App Launched".
class Analytics {
public:
    static Analytics* getInstance();
    // Destroys the instance with the logger and stops the listener.
    static void destroyInstance();

    virtual void start();
    virtual ~Analytics();
};

} // namespace analytics
} // namespace zorvanta
