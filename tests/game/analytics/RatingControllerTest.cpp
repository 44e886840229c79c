// The rating prompt: when the store's review prompt is asked for, what it
// reports, and how the per-version counters move.

#include "engine/platform/UserDefault.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/RatingController.h"
#include "game/base/StoreReview.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Joins the three parts with slashes, so an event with an empty label still ends in a slash.
struct RecordingCallback : zorvanta::rating::RatingCallback {
    void logAnalyticsEvent(std::string category, std::string action, std::string label) override {
        events.push_back(category + "/" + action + "/" + label);
    }
    std::vector<std::string> events;
};

// Plugged in as the system check to play a device that lacks the in-app prompt.
bool unsupportedSystem() {
    return false;
}

// The settings, the review request count, the system check and the event tracker all outlive a
// test, so both ends of the fixture reset what they touch.
class RatingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::UserDefault::destroyInstance();
        StoreReview::clear();
    }
    // The system check is put back to its default first, or the next test would inherit the
    // unsupported branch. The settings object is dropped before the tree that holds its stored
    // values is removed.
    void TearDown() override {
        ZVTRatingController::setSystemVersionTest(nullptr);
        EventTracker::getInstance()->release();
        engine::UserDefault::destroyInstance();
        StoreReview::clear();
        tree.reset();
    }

    // Counts through RatingController, while the tests read through ZVTRatingController: both work
    // on the same stored counter.
    static void runs(int count) {
        for (int i = 0; i < count; ++i)
            zorvanta::rating::RatingController::getInstance()->incrementRunCount();
    }
    // True means the store's prompt was requested, not merely that the conditions were met.
    bool ask(int stars, zorvanta::rating::RatingCallback* to) {
        return zorvanta::rating::RatingController::getInstance()->askForInAppRatingIfPossible(stars, to);
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
    RecordingCallback callback;
};

// The events carry an empty label, hence the slash at the end of each text.
const std::string kNotMet = "Rating/RatingConditionsNotMet/";
const std::string kMet = "Rating/RatingConditionsMet/";
const std::string kPrompt = "Rating/RatingInAppRatingPrompt/";
const std::string kUnsupported = "Rating/RatingConditionsMetFeatureNotSupported/";

// Five runs and three stars are the least that suffice: four runs with three stars fail, and so do
// twenty runs with two stars. On an unsupported system the conditions count as met, but nothing is
// requested and the version is not marked as asked.
TEST_F(RatingControllerTest, StarsAndRunsDecideOnePromptPerVersion) {
    struct Case {
        int runs;
        int stars;
        bool supported;
        bool requested;
        std::vector<std::string> events;
        bool askedAfter;
    };
    const Case cases[] = {
        {4, 3, true, false, {kNotMet}, false},     {5, 3, true, true, {kMet, kPrompt}, true},
        {9, 5, true, true, {kMet, kPrompt}, true}, {5, 3, false, false, {kMet, kUnsupported}, false},
        {20, 2, true, false, {kNotMet}, false},    {0, 0, true, false, {kNotMet}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("runs " + std::to_string(c.runs) + ", stars " + std::to_string(c.stars));
        // Each case needs its own settings store. Otherwise the four runs of the first case would
        // carry over, and the second would stand at nine instead of five.
        engine::UserDefault::destroyInstance();
        tree = std::make_unique<testsupport::ScratchTree>();
        StoreReview::clear();
        // A null check brings back the default one, under which the prompt is available here.
        ZVTRatingController::setSystemVersionTest(c.supported ? nullptr : &unsupportedSystem);
        callback.events.clear();
        runs(c.runs);
        EXPECT_EQ(ask(c.stars, &callback), c.requested);
        EXPECT_EQ(callback.events, c.events);
        EXPECT_EQ(StoreReview::reviewRequestCount(), c.requested ? 1 : 0);
        EXPECT_EQ(ZVTRatingController::getInstance()->haveAskedForRating(), c.askedAfter);
    }
}

// The unsupported branch leaves no mark, so every request reports the same two events again. Once
// a prompt has really been requested, even five stars only give the "not met" event.
TEST_F(RatingControllerTest, TheSameVersionAsksOnceAndTheUnsupportedBranchAsksAgain) {
    runs(5);
    ZVTRatingController::setSystemVersionTest(&unsupportedSystem);
    EXPECT_FALSE(ask(3, &callback));
    EXPECT_FALSE(ask(3, &callback));
    EXPECT_EQ(callback.events, std::vector<std::string>({kMet, kUnsupported, kMet, kUnsupported}));

    ZVTRatingController::setSystemVersionTest(nullptr);
    callback.events.clear();
    EXPECT_TRUE(ask(3, &callback));
    EXPECT_FALSE(ask(5, &callback));
    EXPECT_EQ(callback.events, std::vector<std::string>({kMet, kPrompt, kNotMet}));
    EXPECT_EQ(StoreReview::reviewRequestCount(), 1);
}

// The version is part of each key, so the values stored under 4.9 are never looked up while the
// version is 5.0.
TEST_F(RatingControllerTest, CountersAreKeptPerVersionAndANewVersionStartsAgain) {
    // What an older version left behind counts for nothing now.
    engine::UserDefault::getInstance()->setIntegerForKey("NumberOfRuns_4.9", 12);
    engine::UserDefault::getInstance()->setBoolForKey("AskedForRating_4.9", true);
    ZVTRatingController* controller = ZVTRatingController::getInstance();
    EXPECT_EQ(controller->getRunCountKey(), "NumberOfRuns_5.0");
    EXPECT_EQ(controller->getHaveAskedForRatingKey(), "AskedForRating_5.0");
    EXPECT_EQ(controller->getRunCount(), 0);
    EXPECT_FALSE(controller->haveAskedForRating());
    EXPECT_FALSE(ask(3, &callback));

    // The counters survive a restart.
    runs(5);
    // Dropping the settings object plays the restart: the five runs, and later the asked mark,
    // have to come back from storage.
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(controller->getRunCount(), 5);
    EXPECT_TRUE(ask(3, &callback));
    engine::UserDefault::destroyInstance();
    EXPECT_TRUE(controller->haveAskedForRating());
}

// The second request is refused because the first one marked the version, not because its callback
// is null. The last part shows this, as a null callback with fresh settings still gets its prompt.
TEST_F(RatingControllerTest, WithoutACallbackNothingIsReportedAndTheDecisionStands) {
    runs(5);
    EXPECT_TRUE(ask(3, &callback));
    EXPECT_FALSE(ask(3, nullptr));
    // The callback of the earlier request is not used for a later one.
    EXPECT_EQ(callback.events, std::vector<std::string>({kMet, kPrompt}));
    EXPECT_EQ(StoreReview::reviewRequestCount(), 1);

    // Only the settings start afresh. The review request count is not cleared, so the next prompt
    // brings it to two.
    engine::UserDefault::destroyInstance();
    tree = std::make_unique<testsupport::ScratchTree>();
    runs(5);
    EXPECT_TRUE(ask(4, nullptr));
    EXPECT_EQ(StoreReview::reviewRequestCount(), 2);
}

TEST_F(RatingControllerTest, TheEventLoggerHandsTheEventsToTheEventTracker) {
    runs(5);
    // Cleared after the runs, so the records hold nothing but what the request itself reports.
    EventTracker::getInstance()->clearRecords();
    EXPECT_TRUE(ask(3, EventLoggerCallback::getInstance()));
    EXPECT_EQ(EventTracker::getInstance()->getRecords(),
              std::vector<std::string>({"event " + kMet, "event " + kPrompt}));
}

} // namespace
