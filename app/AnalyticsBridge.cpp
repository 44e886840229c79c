/*
 * Turns profile updates and events into matching calls on the engagement and product-analytics
 * clients, using the user defaults to remember what has already been reported and which identifier
 * this device has. Life-cycle callbacks enter through the tracker, which forwards to the logger;
 * the logger holds references to the two clients and caches the push token. The last part builds
 * clients, logger and tracker as one object and installs them as the current platform. A push
 * token must be set or stored before the app-name update can report it.
 */
#include "app/AnalyticsBridge.h"

#include "engine/foundation/__Array.h"
#include "engine/platform/UserDefault.h"
#include "game/analytics/LegacyAnalytics.h"
#include "game/base/AnalyticsConstants.h"
#include "game/base/ApplicationBadge.h"
#include "game/base/GameLog.h"
#include "game/base/TimeZone.h"
#include "game/data/GradeModel.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"

#include <algorithm>

using namespace zorvanta::analytics;

namespace {

engine::UserDefault* settings() {
    return engine::UserDefault::getInstance();
}

// The key under which the profile keeps this app's push token.
std::string tokenKey(const UserProfile& profile) {
    // The result names both the profile property and the settings flag that marks it as sent. With
    // app code "AB C" and the key "dt" it is "AB_C_dt"; the "_dt" ending is what isPersonalKey
    // looks for when it redacts the file.
    std::string key = profile.appCode + "_" + kAnalyticsDateKey;
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

std::string keysOf(const TextProperties& properties) {
    std::string keys;
    for (const auto& entry : properties)
        keys += (keys.empty() ? "" : ", ") + entry.first;
    return keys;
}

} // namespace

// --- Logger_Linux -----------------------------------------------------------------------

void Logger_Linux::updateUserProfile(const UserProfile& profile) {
    const std::string& email = profile.userId;
    ProfileProperties properties;
    properties[kAnalyticsProfileMessagePush] = ProfileValue::ofBool(true);
    // Read before the branch, since it is the product client's user identifier outside India and
    // is stored and reported in both cases.
    const std::string id = _engagement.getUserId();
    if (isIndiaTimeZone()) {
        properties[kAnalyticsPropertyEmail] = ProfileValue::ofText(email);
        properties[kAnalyticsProfileMessageEmail] = ProfileValue::ofBool(true);
        // With an empty e-mail the product client gets no setUserId call, so an identifier it
        // already has is not replaced by an empty one.
        if (!email.empty()) _product.setUserId(email);
    } else {
        // The empty text and the false flag are sent rather than left out, so both branches push
        // the same set of keys.
        properties[kAnalyticsPropertyEmail] = ProfileValue::ofText("");
        properties[kAnalyticsProfileMessageEmail] = ProfileValue::ofBool(false);
        _product.setUserId(id);
    }
    _engagement.pushProfile(properties);
    // engagementUserId reads this setting at the next start; without it every run would make up a
    // new identifier.
    settings()->setStringForKey(kAnalyticsUserIdKey.c_str(), id);
    settings()->flush();
    // Added after pushProfile, so only the product client receives the identifier as a property.
    properties[kAnalyticsUserIdKey] = ProfileValue::ofText(id);
    _product.setUserProperties(properties);
}

void Logger_Linux::updateAppName(const UserProfile& profile) {
    const std::string& name = profile.appName;
    // The app name itself is the settings key. Once it is true, later calls skip both clients, so
    // the name is not appended again on every profile update.
    if (!settings()->getBoolForKey(name.c_str(), false)) {
        _engagement.addMultiValue(name, kAnalyticsProfileApps);
        _product.identifyAppend(kAnalyticsProfileApps, name);
        settings()->setBoolForKey(name.c_str(), true);
        settings()->flush();
    }
    readDeviceTokenIfNeeded();
    // Leaves the token flag unset, so a later call can still report the token once there is one.
    if (_token.empty()) return;
    const std::string key = tokenKey(profile);
    if (!settings()->getBoolForKey(key.c_str(), false)) {
        _engagement.addMultiValue(_token, key);
        _product.identifyAppend(key, _token);
        settings()->setBoolForKey(key.c_str(), true);
        settings()->flush();
    }
}

void Logger_Linux::updateStudentsAndGrades(const UserProfile& profile) {
    std::vector<std::string> names;
    std::vector<std::string> grades;
    // The list pointer and each entry are dereferenced unchecked: the caller must supply a list,
    // though it may be empty.
    for (const auto& student : *profile.students) {
        names.push_back(student->name);
        grades.push_back(student->grade);
    }
    // Names go out only in the India time zone. In any other zone, or with no names, the
    // engagement profile's property is removed instead; grades below do not depend on the zone.
    if (isIndiaTimeZone() && !names.empty()) {
        _engagement.addMultiValues(names, kAnalyticsProfileStudents);
        _product.identifySet(kAnalyticsProfileStudents, names);
    } else {
        _engagement.removeProfileProperty(kAnalyticsProfileStudents);
    }
    if (!grades.empty()) {
        _engagement.addMultiValues(grades, kAnalyticsProfileGrades);
        _product.identifySet(kAnalyticsProfileGrades, grades);
    }
}

TextProperties Logger_Linux::buildEventProperties(const AnalyticsEvent* event) {
    // Copies the common properties, so the event's own entries can be laid over them without
    // changing the source. On a shared key the event wins: common "App" = "A" and event "App" =
    // "B" give "B".
    TextProperties properties = *DataProvider().getCommonEventProperties();
    if (event && event->properties) {
        for (const auto& entry : *event->properties)
            properties[entry.first] = entry.second;
    }
    return properties;
}

void Logger_Linux::onRaiseEvent(const AnalyticsEvent& event) {
    onRaiseEvent(&event, event.name);
}

void Logger_Linux::onRaiseEvent(const AnalyticsEvent* event, const std::string& name) {
    const TextProperties properties = buildEventProperties(event);
    // The property values may be personal: the log names the keys only.
    gameLog("Raising Event: %s With Properties: %s", name.c_str(), keysOf(properties).c_str());
    _engagement.recordEvent(name, properties);
    _product.logEvent(name, properties);
}

void Logger_Linux::onRaiseEventWithName(const std::string& name) {
    // The launch event reaches the product client alone; the engagement client has its own
    // notifyLaunched call for a launch.
    if (name != kAnalyticsEventAppLaunched) _engagement.recordEvent(name);
    _product.logEvent(name);
}

std::string Logger_Linux::dataToString(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // The high half comes first and leading zeros stay: byte 0x0A gives "0A" and 0xF3 gives
        // "F3".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

void Logger_Linux::setPushToken(const std::vector<uint8_t>& token) {
    const std::string text = dataToString(token);
    // The token identifies the device: the log says only that one came.
    gameLog("The device token was set");
    // The text form is cached and stored for updateAppName, in this run and later ones, while the
    // client receives the raw bytes.
    _token = text;
    settings()->setStringForKey(kAnalyticsDateKey.c_str(), text);
    settings()->flush();
    _engagement.setPushToken(token);
}

void Logger_Linux::readDeviceTokenIfNeeded() {
    // An empty cache counts as "not read yet", so the setting is looked up again on each call
    // until a token turns up.
    if (_token.empty()) _token = settings()->getStringForKey(kAnalyticsDateKey.c_str(), "");
}

void Logger_Linux::didReceiveNotification(const TextProperties& payload) {
    _engagement.handleNotification(payload);
}

void Logger_Linux::openURL(const std::string& url, const std::string& sourceApplication) {
    _engagement.handleOpenedUrl(url, sourceApplication);
}

void Logger_Linux::applicationDidBecomeActive() {
    // There is no event object here, so the properties sent are just the common ones.
    if (ApplicationBadge::getNumber() > 0) onRaiseEvent(nullptr, kAnalyticsEventNotificationBadge);
}

// --- EventTracker_Linux -----------------------------------------------------------------

EventTracker_Linux* EventTracker_Linux::sharedInstance() {
    return &AppAnalytics::shared().tracker;
}

void EventTracker_Linux::configureSDKs(engine::Application*, engine::__Dictionary*) {
    _crashReporting.start();
}

void EventTracker_Linux::openURL(const std::string& url, const std::string& sourceApplication) {
    _logger.openURL(url, sourceApplication);
}

void EventTracker_Linux::didReceiveNotification(const TextProperties& payload) {
    _logger.didReceiveNotification(payload);
}

void EventTracker_Linux::setDeviceToken(const std::vector<uint8_t>& token) {
    _logger.setPushToken(token);
}

void EventTracker_Linux::applicationDidBecomeActive() {
    // The logger must go first: it reads the badge number, which the next line clears.
    _logger.applicationDidBecomeActive();
    zorvanta::notification::NotificationConsumer::getInstance()->clearBadge();
}

// --- data -------------------------------------------------------------------------------

std::string GameAnalyticsData::parentEmail() {
    return Session::getInstance()->getParentEmail();
}

std::vector<LearnerFacts> GameAnalyticsData::learners() {
    std::vector<LearnerFacts> facts;
    StudentFacade* students = StudentFacade::getInstance();
    engine::__Array* all = students ? students->fetchAllStudents() : nullptr;
    // A missing facade or array ends the loop at once and gives an empty list. Objects of another
    // type are skipped, and a missing login or grade code leaves that field at its default.
    for (ssize_t i = 0; all && i < all->count(); ++i) {
        auto* student = dynamic_cast<StudentModel*>(all->getObjectAtIndex(i));
        if (!student) continue;
        LearnerFacts learner;
        if (student->getLogin()) learner.login = student->getLogin()->getCString();
        GradeModel* grade = student->getGrade();
        if (grade && grade->getCode()) learner.gradeCode = grade->getCode()->getCString();
        facts.push_back(learner);
    }
    return facts;
}

// --- the run's analytics ----------------------------------------------------------------

namespace {

// The engagement client's identifier of this device's user, kept across runs.
std::string engagementUserId() {
    std::string id = settings()->getStringForKey(kAnalyticsUserIdKey.c_str(), "");
    // A new identifier is not saved here; updateUserProfile stores it.
    return id.empty() ? LegacyAnalytics::newUuid() : id;
}

} // namespace

// Members are built in their declaration order, so the sink exists before the clients that point
// to it and outlives them on destruction. The logger likewise precedes the tracker that refers to
// it.
AppAnalytics::AppAnalytics(const std::string& folder)
    : sink(folder), web(&sink), engagement(engagementUserId(), &sink), product(&sink), crashReporting(&sink),
      logger(engagement, product), tracker(logger, crashReporting) {}

AppAnalytics::~AppAnalytics() {
    const AnalyticsPlatform& current = AnalyticsPlatform::current();
    // Resets the platform only if it still points at this object's clients; a platform installed
    // later by another instance stays in place.
    if (current.web == &web) AnalyticsPlatform::install(AnalyticsPlatform());
}

AppAnalytics& AppAnalytics::shared() {
    // Made once and never deleted, so pointers to its clients stay valid until the process ends.
    static AppAnalytics* analytics = new AppAnalytics();
    return *analytics;
}

void AppAnalytics::install() {
    // Done before the platform is switched, so the first call through it already finds the file on
    // or off as set.
    sink.applySetting();
    AnalyticsPlatform platform;
    platform.web = &web;
    platform.engagement = &engagement;
    platform.product = &product;
    platform.logger = &logger;
    platform.data = &data;
    AnalyticsPlatform::install(platform);
}
