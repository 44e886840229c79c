/*
 * Decides whether to request the store's review prompt and reports each decision as an analytics
 * event. RatingController forwards to the shared ZVTRatingController, which reads and writes its
 * counters through UserDefault under keys that end in the short version, so a new version starts
 * from zero and may ask again. An ask stores the callback, checks stars, runs and the asked flag,
 * then the system test, and sets the flag only once the request has been made.
 */
#include "game/analytics/RatingController.h"

#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/analytics/EventTracker.h"
#include "game/base/StoreReview.h"

namespace {

// The in-app review request is there on every system this game runs on.
bool systemSupportsReview() {
    return true;
}

// Called without a null check, so it must stay non-null; setSystemVersionTest keeps that by
// replacing null with the default.
ZVTRatingController::SystemVersionTest s_systemVersionTest = &systemSupportsReview;

engine::UserDefault* settings() {
    return engine::UserDefault::getInstance();
}

// The events' names, kept word for word: reports are grouped by them.
const char* const kCategory = "Rating";

} // namespace

namespace zorvanta {
namespace rating {

RatingController* RatingController::getInstance() {
    // The initialiser of a local static runs once, so initialize clears the callback on the first
    // call and not on later ones.
    static RatingController* controller = [] {
        ZVTRatingController::getInstance()->initialize();
        return new RatingController();
    }();
    return controller;
}

void RatingController::incrementRunCount() {
    ZVTRatingController::getInstance()->incrementRunCount();
}

bool RatingController::askForInAppRatingIfPossible(int stars, RatingCallback* callback) {
    return ZVTRatingController::getInstance()->askForInAppRatingIfPossible(stars, callback);
}

} // namespace rating
} // namespace zorvanta

ZVTRatingController* ZVTRatingController::getInstance() {
    static ZVTRatingController* shared = new ZVTRatingController();
    return shared;
}

bool ZVTRatingController::initialize() {
    _callback = nullptr;
    return true;
}

void ZVTRatingController::setSystemVersionTest(SystemVersionTest test) {
    s_systemVersionTest = test ? test : &systemSupportsReview;
}

// Kept word for word: the stored counters are found under these keys.
std::string ZVTRatingController::getRunCountKey() {
    return "NumberOfRuns_" + engine::MainBundle::getShortVersion();
}

std::string ZVTRatingController::getHaveAskedForRatingKey() {
    return "AskedForRating_" + engine::MainBundle::getShortVersion();
}

int ZVTRatingController::getRunCount() {
    return settings()->getIntegerForKey(getRunCountKey().c_str(), 0);
}

bool ZVTRatingController::isMinRunCountMet() {
    // The start being counted must already be stored: after the fifth incrementRunCount the count
    // is 5 and 5 > 4 holds, while after the fourth it doesn't.
    return getRunCount() > 4;
}

bool ZVTRatingController::haveAskedForRating() {
    return settings()->getBoolForKey(getHaveAskedForRatingKey().c_str(), false);
}

void ZVTRatingController::setAskedForRating() {
    settings()->setBoolForKey(getHaveAskedForRatingKey().c_str(), true);
}

void ZVTRatingController::incrementRunCount() {
    settings()->setIntegerForKey(getRunCountKey().c_str(), getRunCount() + 1);
}

bool ZVTRatingController::shouldShowInAppRatingPrompt(int stars) {
    if (stars < 3) return false;
    return isMinRunCountMet() && !haveAskedForRating();
}

void ZVTRatingController::logAnalyticsEvent(const std::string& category, const std::string& action,
                                            const std::string& label) {
    if (_callback) _callback->logAnalyticsEvent(category, action, label);
}

bool ZVTRatingController::askForInAppRatingIfPossible(int stars, zorvanta::rating::RatingCallback* callback) {
    // Stored before the conditions are checked, since the refusal below is reported through it
    // too. The pointer isn't owned and stays set after the call, until the next ask or initialize
    // replaces it.
    _callback = callback;
    if (!shouldShowInAppRatingPrompt(stars)) {
        logAnalyticsEvent(kCategory, "RatingConditionsNotMet", "");
        return false;
    }
    logAnalyticsEvent(kCategory, "RatingConditionsMet", "");
    if (s_systemVersionTest()) {
        logAnalyticsEvent(kCategory, "RatingInAppRatingPrompt", "");
        StoreReview::requestReview();
        // From here haveAskedForRating is true for this version, so later asks end at the
        // conditions check, whatever the user did with the prompt.
        setAskedForRating();
        return true;
    }
    // Not asked: the same version tries again after the next good result.
    logAnalyticsEvent(kCategory, "RatingConditionsMetFeatureNotSupported", "");
    return false;
}

EventLoggerCallback* EventLoggerCallback::getInstance() {
    static EventLoggerCallback* shared = new EventLoggerCallback();
    return shared;
}

void EventLoggerCallback::logAnalyticsEvent(std::string category, std::string action, std::string label) {
    EventTracker::getInstance()->trackEventWithStrings(category, action, label);
}
