#pragma once

#include <string>

// The in-app rating prompt: after a good result, on the fifth start of a
// version or later, the store is asked once per version for its review
// prompt. The counters live in the key-value settings, per version.

namespace zorvanta {
namespace rating {

// Where the controller reports its analytics events.
class RatingCallback {
public:
    virtual ~RatingCallback() = default;
    virtual void logAnalyticsEvent(std::string category, std::string action, std::string label) = 0;
};

// The engine-side face of the platform controller.
class RatingController {
public:
    // The first call initialises the platform controller.
    static RatingController* getInstance();

    // One more start of the running version.
    void incrementRunCount();
    // True exactly when the store's review prompt was requested.
    bool askForInAppRatingIfPossible(int stars, RatingCallback* callback);
};

} // namespace rating
} // namespace zorvanta

namespace zorvanta {
namespace crosspromotion {

class CrossPromotionCallback {
public:
    virtual ~CrossPromotionCallback() = default;
    virtual void logAnalyticsEvent(std::string category, std::string action, std::string label) = 0;
};

} // namespace crosspromotion
} // namespace zorvanta

// The controller that keeps the counters and asks the store layer
// (StoreReview) for the review prompt. One shared instance, main thread only.
class ZVTRatingController {
public:
    // Whether the system offers the in-app review request.
    using SystemVersionTest = bool (*)();

    static ZVTRatingController* getInstance();

    // Forgets the callback; true.
    bool initialize();
    // Runs of the running version (0 when none were counted).
    int getRunCount();
    // "NumberOfRuns_<v>" and "AskedForRating_<v>", v the short version.
    std::string getRunCountKey();
    std::string getHaveAskedForRatingKey();
    // More than 4 runs.
    bool isMinRunCountMet();
    bool haveAskedForRating();
    void setAskedForRating();
    void incrementRunCount();
    // 3 stars or more, the minimum run count met and not asked yet.
    bool shouldShowInAppRatingPrompt(int stars);
    // To the stored callback; nothing without one.
    void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label);
    bool askForInAppRatingIfPossible(int stars, zorvanta::rating::RatingCallback* callback);

    // The test of the system's version; this platform's answers "supported".
    // Null puts that one back.
    static void setSystemVersionTest(SystemVersionTest test);

private:
    zorvanta::rating::RatingCallback* _callback = nullptr;
};

// The one object behind the rating and cross-promotion callbacks: it hands
// their events to the event tracker.
class EventLoggerCallback : public zorvanta::rating::RatingCallback,
                            public zorvanta::crosspromotion::CrossPromotionCallback {
public:
    static EventLoggerCallback* getInstance();
    void logAnalyticsEvent(std::string category, std::string action, std::string label) override;
};
