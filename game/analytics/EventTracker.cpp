/*
 * Fans each screen view or event out to the edition's web tracker, the suite tracker and the
 * remote settings, after noting it in a bounded list in memory. The trackers get the same texts,
 * except that the suite's usually carry the edition's app name, which tells the editions apart
 * there. Start-up runs through initialize, which also registers for the notification that a user
 * was identified; from then on that user's digest is set on both trackers. A replacement for the
 * remote settings has to be set before initialize if it is to be the one started.
 */
#include "game/analytics/EventTracker.h"

#include "engine/foundation/NotificationCenter.h"
#include "game/analytics/AnalyticsPipeline.h"
#include "game/analytics/LegacyAnalytics.h"
#include "game/analytics/RatingController.h"
#include "game/analytics/RunningIdentity.h"
#include "game/base/MD5.h"
#include "game/base/PlatformQueries.h"
#include "game/base/ServerSettings.h"
#include "game/base/SharedConstants.h"

#include <cstddef>
#include <utility>

namespace {

std::string textOf(engine::__String* text) {
    return text ? text->getCString() : "";
}

std::string joined(const std::string& first, const std::string& second) {
    return first + "_" + second;
}

} // namespace

EventTracker* EventTracker::getInstance() {
    return ProcessInstance<EventTracker>::get();
}

EventTracker::~EventTracker() {
    setServerSettings(nullptr);
    // The center was given this object as a bare target, so the registration has to go before the
    // object does, or a later notification would reach freed memory.
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    ProcessInstance<EventTracker>::forget(this);
}

bool EventTracker::init() {
    return true;
}

void EventTracker::setServerSettings(ServerSettings* settings) {
    // Retain comes before release so that passing the object already held cannot drop its last
    // reference in between.
    if (settings) settings->retain();
    if (_serverSettings) _serverSettings->release();
    _serverSettings = settings;
}

ServerSettings* EventTracker::serverSettings() {
    return _serverSettings ? _serverSettings : ServerSettings::getInstance();
}

void EventTracker::keep(Record record) {
    // The older half goes at once, so that a call costs the same on average
    // however long the session: what tests read is the calls of their own
    // steps.
    if (_records.size() + 1 >= 2 * kKeptRecords) {
        // With kKeptRecords at 500, the trim happens when 999 records are held: the newest 499
        // stay and the push below makes 500. The list then grows to 999 again, so one call in 500
        // pays for the move.
        _records.erase(_records.begin(), _records.end() - static_cast<std::ptrdiff_t>(kKeptRecords - 1));
    }
    _records.push_back(std::move(record));
}

void EventTracker::trackScreen(engine::__String* screen, engine::__String* subScreen,
                               engine::__Dictionary* parameters) {
    trackScreenView(textOf(screen), textOf(subScreen), parameters);
}

void EventTracker::trackEvent(engine::__String* category, engine::__String* action, engine::__String* label) {
    trackEventWithStrings(textOf(category), textOf(action), textOf(label));
}

void EventTracker::trackScreenView(const std::string& screen, const std::string& subScreen,
                                   engine::__Dictionary* parameters) {
    // Noted before the check for an empty screen, so such a call shows up in the records although
    // nothing is sent.
    keep("screen " + screen + (subScreen.empty() ? "" : "/" + subScreen));
    if (screen.empty()) return;
    const AppIdentity& identity = zorvanta::analytics::runningIdentity();
    const std::string& app = identity.analyticsAppName;
    const std::string variantScreen = subScreen.empty() ? screen : joined(screen, subScreen);
    LegacyAnalytics* web = LegacyAnalytics::getInstance();
    web->sendScreenView(identity.webTrackingId, variantScreen);
    // The app name goes at the end here, but at the front for events. Screen Map with sub-screen
    // Shop in an app named Quest is Map_Shop on the edition's tracker and in the remote settings,
    // and Map_Shop_Quest on the suite's.
    web->sendScreenView(web->suiteTrackingId(), joined(variantScreen, app));
    serverSettings()->logMoveToStage(variantScreen, parameters);
}

void EventTracker::trackEventWithStrings(const std::string& category, const std::string& action,
                                         const std::string& label) {
    keep("event " + category + "/" + action + "/" + label);
    const AppIdentity& identity = zorvanta::analytics::runningIdentity();
    const std::string& app = identity.analyticsAppName;
    LegacyAnalytics* web = LegacyAnalytics::getInstance();
    web->sendEvent(identity.webTrackingId, category, action, label, 0);
    // Empty texts stay empty, so the suite never gets a bare app name with a trailing underscore.
    // For an app named Quest, (Shop, Buy, no label) reaches the suite as (Quest_Shop, Quest_Buy,
    // no label).
    const auto prefixed = [&app](const std::string& text) { return text.empty() ? text : joined(app, text); };
    web->sendEvent(web->suiteTrackingId(), prefixed(category), prefixed(action), prefixed(label), 0);
    // Flow markers stay out of the remote settings' events.
    if (action == "Start" || action == "End" || action == "Completed" || action == "AchievementUnlocked")
        return;
    // Empty parts are left out with their separator: (Shop, no action, Coins) becomes Shop_Coins.
    std::string name = category;
    if (!action.empty()) name = joined(name, action);
    if (!label.empty()) name = joined(name, label);
    serverSettings()->logAnalyticsEvent(name);
}

void EventTracker::trackScreenWithCustomDimensions(engine::__Dictionary* dimensions, engine::__String* screen,
                                                   engine::__String* currency) {
    // This path goes to the two trackers alone: it keeps no record and does not tell the remote
    // settings.
    LegacyAnalytics* web = LegacyAnalytics::getInstance();
    const std::string screenName = textOf(screen);
    const std::string currencyCode = textOf(currency);
    web->sendScreenViewWithCustomDimensions(zorvanta::analytics::runningIdentity().webTrackingId, dimensions,
                                            screenName, currencyCode);
    web->sendScreenViewWithCustomDimensions(web->suiteTrackingId(), dimensions, screenName, currencyCode);
}

void EventTracker::initialize(engine::Application* application, engine::__Dictionary* launchOptions) {
    initializeTrackers(application, launchOptions);
    _initialized = true;
    _running = true;
}

void EventTracker::initializeTrackers(engine::Application*, engine::__Dictionary*) {
    initLegacyAnalytics();
    initAnalytics();
    initServerSettings();
    initRatingController();
}

void EventTracker::initLegacyAnalytics() {
    engine::__NotificationCenter* center = engine::__NotificationCenter::getInstance();
    // Removing first keeps a repeated start-up from leaving two registrations, which would handle
    // each notification twice.
    center->removeObserver(this, kNotificationUserIdentifiedByEmail);
    center->addObserver(this, ENG_CALLFUNCO_SELECTOR(EventTracker::onUserIdentified),
                        kNotificationUserIdentifiedByEmail, nullptr);
    LegacyAnalytics::getInstance()->configure();
}

void EventTracker::initAnalytics() {
    zorvanta::analytics::Analytics::getInstance()->start();
}

void EventTracker::initServerSettings() {
    serverSettings()->initialize();
}

void EventTracker::initRatingController() {
    zorvanta::rating::RatingController::getInstance()->incrementRunCount();
}

void EventTracker::onUserIdentified(engine::Ref*) {
    // The notification's object is ignored; the e-mail is read from the installed data source,
    // which must therefore know it by the time the notification is posted.
    const std::string email = zorvanta::analytics::DataProvider().getUserId();
    const std::string digest = MD5(email).hexDigest();
    LegacyAnalytics* web = LegacyAnalytics::getInstance();
    web->setCustomDimension(zorvanta::analytics::runningIdentity().webTrackingId, digest);
    web->setCustomDimension(web->suiteTrackingId(), digest);
}

bool EventTracker::hasInternetConnectivity() {
    return isInternetReachable();
}

void EventTracker::applicationWillEnterForeground() {
    _running = true;
}

void EventTracker::applicationDidEnterBackground() {
    // Changes only what isRunning reports; the tracking methods do not look at it and go on
    // sending.
    _running = false;
}
