/*
 * Supplies the engagement and product-analytics services with credentials, user profiles and named
 * events. The installed AnalyticsPlatform is a shared set of plain pointers, looked up afresh at
 * each use, and a report whose pointer is null is dropped. Builder gathers a UserProfile through
 * DataProvider, while Logger passes finished profiles and events on to the platform logger.
 * Analytics::start sets the pipeline going, so the platform has to be installed before it: start
 * is where the clients get their credentials.
 */
#include "game/analytics/AnalyticsPipeline.h"

#include "engine/platform/UserDefault.h"
#include "game/analytics/Listener.h"
#include "game/analytics/RunningIdentity.h"
#include "game/base/AnalyticsConstants.h"

namespace zorvanta {
namespace analytics {

namespace {

const AnalyticsPlatform& platform() {
    return AnalyticsPlatform::current();
}

AnalyticsPlatform s_platform;
Logger* s_logger = nullptr;
Analytics* s_analytics = nullptr;

const char* const kUnknown = "Unknown";

} // namespace

void AnalyticsPlatform::install(const AnalyticsPlatform& installed) {
    // Copies the pointers, not the objects behind them, so those objects must outlive their time
    // as the installed platform.
    s_platform = installed;
}

const AnalyticsPlatform& AnalyticsPlatform::current() {
    return s_platform;
}

// --- data ---------------------------------------------------------------------------

std::string DataProvider::getUserId() {
    return platform().data ? platform().data->parentEmail() : std::string();
}

std::unique_ptr<std::map<std::string, std::string>> DataProvider::getStudentsAndGrades() {
    auto map = std::make_unique<std::map<std::string, std::string>>();
    // Without a data source the result is an empty map, not null, because Builder::build
    // dereferences it unchecked.
    if (!platform().data) return map;
    for (const LearnerFacts& learner : platform().data->learners()) {
        // emplace leaves an existing key alone: learners (ana, 3), (ana, 4) and one with neither
        // login nor grade give {Unknown: Unknown, ana: 3}. Several learners without a login
        // therefore shrink to one entry.
        map->emplace(learner.login.empty() ? kUnknown : learner.login,
                     learner.gradeCode.empty() ? kUnknown : learner.gradeCode);
    }
    return map;
}

std::string DataProvider::getAppName() {
    return runningIdentity().analyticsAppName;
}

std::string DataProvider::getAppCode() {
    return runningIdentity().shortName;
}

std::unique_ptr<std::map<std::string, std::string>> DataProvider::getCommonEventProperties() {
    const AppIdentity& identity = runningIdentity();
    // A fresh map on each call, owned by the caller, who can add an event's own properties without
    // changing those of later events.
    return std::make_unique<std::map<std::string, std::string>>(std::map<std::string, std::string>{
        {kAnalyticsProfileApp, identity.analyticsAppName}, {kAnalyticsProfileAppCode, identity.shortName}});
}

Builder* Builder::getInstance() {
    static Builder builder;
    return &builder;
}

std::unique_ptr<UserProfile> Builder::build() {
    DataProvider data;
    auto profile = std::make_unique<UserProfile>();
    profile->userId = data.getUserId();
    profile->appName = data.getAppName();
    profile->appCode = data.getAppCode();
    const std::unique_ptr<std::map<std::string, std::string>> learners = data.getStudentsAndGrades();
    // Students follow the map's key order, so they come out sorted by login, not in the data
    // source's order.
    for (const auto& entry : *learners) {
        profile->students->push_back(std::make_unique<StudentProfile>(entry.first, entry.second));
    }
    return profile;
}

// --- logger ---------------------------------------------------------------------------

const char* const Logger::ENGAGEMENT_ACCOUNT_ID_KEY = "engagementAccountId";
const char* const Logger::ENGAGEMENT_ACCESS_TOKEN_KEY = "engagementAccessToken";
const char* const Logger::PRODUCT_ANALYTICS_API_KEY_KEY = "productAnalyticsApiKey";
const char* const Logger::PLACEHOLDER_ACCOUNT_ID = "ZZZ-ZZZ-0000";
const char* const Logger::PLACEHOLDER_ACCESS_TOKEN = "000-000";
const char* const Logger::PLACEHOLDER_API_KEY = "00000000000000000000000000000000";

Logger* Logger::getInstance() {
    if (s_logger == nullptr) s_logger = new Logger();
    return s_logger;
}

void Logger::destroyInstance() {
    delete s_logger;
    // getInstance tests this pointer; left set, it would hand out the deleted logger.
    s_logger = nullptr;
}

void Logger::start() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Either client may be missing without holding up the other. The credentials go in before the
    // launch is notified, so that the client already has them by then.
    if (EngagementClient* engagement = platform().engagement) {
        engagement->setCredentials(
            settings->getStringForKey(ENGAGEMENT_ACCOUNT_ID_KEY, PLACEHOLDER_ACCOUNT_ID),
            settings->getStringForKey(ENGAGEMENT_ACCESS_TOKEN_KEY, PLACEHOLDER_ACCESS_TOKEN));
        engagement->notifyLaunched();
    }
    if (ProductAnalyticsClient* product = platform().product) {
        product->initialize(settings->getStringForKey(PRODUCT_ANALYTICS_API_KEY_KEY, PLACEHOLDER_API_KEY));
    }
}

void Logger::updateUserProfile(const UserProfile& profile) {
    PlatformLogger* logger = platform().logger;
    if (!logger) return;
    logger->updateUserProfile(profile);
    logger->updateAppName(profile);
    logger->updateStudentsAndGrades(profile);
}

void Logger::onRaiseEvent(const AnalyticsEvent& event) {
    if (PlatformLogger* logger = platform().logger) logger->onRaiseEvent(event);
}

void Logger::onRaiseEventWithName(const std::string& name) {
    if (PlatformLogger* logger = platform().logger) logger->onRaiseEventWithName(name);
}

// --- start ---------------------------------------------------------------------------

Analytics* Analytics::getInstance() {
    if (s_analytics == nullptr) s_analytics = new Analytics();
    return s_analytics;
}

void Analytics::destroyInstance() {
    // The destructor resets s_analytics, and deleting null does nothing, so a second call in a row
    // has no effect.
    delete s_analytics;
}

void Analytics::start() {
    Listener::getInstance()->startListening();
    Logger::getInstance()->start();
    // Raised last, when the clients that the platform logger reports to have their credentials. It
    // goes straight to the logger, not by way of the listener.
    Logger::getInstance()->onRaiseEventWithName(kAnalyticsEventAppLaunched);
}

Analytics::~Analytics() {
    // The check keeps the destruction of some other Analytics object from clearing the shared
    // pointer; the logger and the listener are shut down in either case.
    if (s_analytics == this) s_analytics = nullptr;
    Logger::destroyInstance();
    Listener::getInstance()->stopListening();
}

} // namespace analytics
} // namespace zorvanta
