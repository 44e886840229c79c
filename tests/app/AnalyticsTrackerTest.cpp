// The event tracker and the web-analytics trackers behind it, read from the
// web-analytics client's recorder.

#include "tests/app/AnalyticsFixture.h"

#include "game/base/MD5.h"

#include <gtest/gtest.h>

namespace {

using namespace analyticstest;
using Hit = appanalytics::WebAnalyticsRecorder::Hit;
using Fields = appanalytics::Fields;

// Sends screens, events and logins through the event tracker and checks three receivers: the
// edition's own web tracker, the suite's tracker and the remote settings' hook. The fixture
// records all three, so each test launches, acts and then compares the recorded hits and calls.
class EventTrackerTest : public AnalyticsTest {};

// Null stays null instead of becoming an empty string, since the table below tests the two
// separately.
engine::__String* text(const char* value) {
    return value ? engine::__String::create(value) : nullptr;
}

// The hit's own fields (what follows the tracker's "&aip" and so on).
std::string describe(const Hit& hit) {
    // A screen reads "screen Home"; an event joins category, action and label with bars, so one
    // without a label reads "event Setup|LoginStudent|".
    if (hit.field("&t") == "screenview") return "screen " + hit.field("&cd");
    return "event " + hit.field("&ec") + "|" + hit.field("&ea") + "|" + hit.field("&el");
}

std::vector<std::string> describe(const std::vector<Hit>& hits) {
    std::vector<std::string> out;
    for (const Hit& hit : hits)
        out.push_back(describe(hit));
    return out;
}

// The edition's tracker gets the parts as given. The suite's tracker also gets the app's name,
// after a screen's name but before each part of an event that is not empty. The hook gets one
// name, its parts joined by underscores.
TEST_F(EventTrackerTest, ScreensAndEventsReachBothTrackersAndTheSettingsHook) {
    struct Case {
        bool screen;
        const char* a;
        const char* b;
        const char* c;
        std::vector<std::string> variant;
        std::vector<std::string> suite;
        std::vector<std::string> hooks;
    };
    // "Game" with an empty action and the label "x" gives "event Game||x" on the edition's tracker
    // and "event Game_x" on the hook, as empty parts are skipped there. A screen without a first
    // part is not sent, yet an event of nulls is. "Start" and "AchievementUnlocked" do not reach
    // the hook, while "Start!" and "start" do.
    const Case cases[] = {
        {true, "Home", nullptr, nullptr, {"screen Home"}, {"screen Home_Orrin Vale"}, {"event Home"}},
        {true,
         "Home",
         "Tab",
         nullptr,
         {"screen Home_Tab"},
         {"screen Home_Tab_Orrin Vale"},
         {"event Home_Tab"}},
        {true, nullptr, nullptr, nullptr, {}, {}, {}},
        {true, "", "Tab", nullptr, {}, {}, {}},
        {false,
         "Setup",
         "LoginStudent",
         nullptr,
         {"event Setup|LoginStudent|"},
         {"event Orrin Vale_Setup|Orrin Vale_LoginStudent|"},
         {"event Setup_LoginStudent"}},
        {false,
         "Game",
         "",
         "x",
         {"event Game||x"},
         {"event Orrin Vale_Game||Orrin Vale_x"},
         {"event Game_x"}},
        {false,
         "Game",
         "Start",
         "L1",
         {"event Game|Start|L1"},
         {"event Orrin Vale_Game|Orrin Vale_Start|Orrin Vale_L1"},
         {}},
        {false,
         "Game",
         "Start!",
         nullptr,
         {"event Game|Start!|"},
         {"event Orrin Vale_Game|Orrin Vale_Start!|"},
         {"event Game_Start!"}},
        {false,
         "Game",
         "start",
         nullptr,
         {"event Game|start|"},
         {"event Orrin Vale_Game|Orrin Vale_start|"},
         {"event Game_start"}},
        {false,
         "Level",
         "AchievementUnlocked",
         nullptr,
         {"event Level|AchievementUnlocked|"},
         {"event Orrin Vale_Level|Orrin Vale_AchievementUnlocked|"},
         {}},
        {false, nullptr, nullptr, nullptr, {"event ||"}, {"event ||"}, {"event "}},
    };
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " " + (c.b ? c.b : "(null)"));
        // Hits and hook calls are cleared for each case; otherwise the launch's "initialize" and
        // the earlier cases would be compared too.
        analytics->web.hits.clear();
        settings->calls.clear();
        if (c.screen) {
            EventTracker::getInstance()->trackScreen(text(c.a), text(c.b), nullptr);
        } else {
            EventTracker::getInstance()->trackEvent(text(c.a), text(c.b), text(c.c));
        }
        EXPECT_EQ(describe(hitsTo(kVariantId)), c.variant);
        EXPECT_EQ(describe(hitsTo(kSuiteId)), c.suite);
        EXPECT_EQ(settings->calls, c.hooks);
    }
}

// The order is observed from inside: a logger placed before the real one notes, at the moment the
// launch is announced, how many trackers exist and whether the credentials are set.
TEST_F(EventTrackerTest, StartUpRunsTrackersPipelineSettingsAndOneCountedRunInOrder) {
    // What had happened when the pipeline announced the launch.
    struct Watch : PlatformLogger {
        explicit Watch(AppAnalytics& analytics) : analytics(analytics) {}
        // Every call is passed on to the real logger, so the recorders checked after the launch
        // still fill up.
        void updateUserProfile(const UserProfile& p) override { analytics.logger.updateUserProfile(p); }
        void updateAppName(const UserProfile& p) override { analytics.logger.updateAppName(p); }
        void updateStudentsAndGrades(const UserProfile& p) override {
            analytics.logger.updateStudentsAndGrades(p);
        }
        void onRaiseEvent(const AnalyticsEvent& event) override { analytics.logger.onRaiseEvent(event); }
        void onRaiseEventWithName(const std::string& name) override {
            // The count starts at -1, which tells an announcement that never came from one that
            // came before any tracker existed.
            trackersAtLaunch = static_cast<int>(analytics.web.trackers.size());
            credentialsAtLaunch =
                !analytics.engagement.accountId.empty() && !analytics.product.apiKey.empty();
            analytics.logger.onRaiseEventWithName(name);
        }
        AppAnalytics& analytics;
        int trackersAtLaunch = -1;
        bool credentialsAtLaunch = false;
    } watch(*analytics);
    // The current platform is copied and only its logger replaced, which keeps the test's data
    // source. It must be installed before the launch, whose announcement it is to catch.
    AnalyticsPlatform platform = AnalyticsPlatform::current();
    platform.logger = &watch;
    AnalyticsPlatform::install(platform);

    launch();
    EXPECT_EQ(watch.trackersAtLaunch, 2);
    EXPECT_TRUE(watch.credentialsAtLaunch);
    EXPECT_TRUE(analytics->engagement.launched);
    // One logged event also proves that the watcher passed the announcement on once.
    EXPECT_EQ(analytics->product.callsOf("logEvent").size(), 1u);
    EXPECT_EQ(settings->calls, std::vector<std::string>({"initialize"}));
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("NumberOfRuns_5.0", 0), 1);
    // The credentials are the settings' placeholders of the services' forms.
    EXPECT_EQ(analytics->engagement.accountId, "ZZZ-ZZZ-0000");
    EXPECT_EQ(analytics->engagement.accessToken, "000-000");
    EXPECT_EQ(analytics->product.apiKey, std::string(32, '0'));
    // The listener is up: a raised event arrives after the launch's.
    raise("First Launch", {});
    EXPECT_EQ(analytics->product.callsOf("logEvent").back().name, "First Launch");
}

// Each tracker holds the digest as its dimension 1 and adds it to later hits as "&cd1", so the
// address itself does not appear there.
TEST_F(EventTrackerTest, TheParentsIdentityReachesBothTrackersAsADigest) {
    data.email = "parent@example.com";
    launch();
    identify();
    const std::string digest = MD5("parent@example.com").hexDigest();
    for (const char* id : {kVariantId, kSuiteId}) {
        SCOPED_TRACE(id);
        ASSERT_NE(analytics->web.tracker(id), nullptr);
        EXPECT_EQ(analytics->web.tracker(id)->dimensions.at(1), digest);
    }
    EventTracker::getInstance()->trackEventWithStrings("Parent", "Open", "");
    EXPECT_EQ(hitsTo(kSuiteId).back().field("&cd1"), digest);
    // Without a real e-mail the digest is that of empty text.
    data.email.clear();
    // A second login replaces the dimension; the earlier digest does not stay behind.
    identify();
    EXPECT_EQ(analytics->web.tracker(kVariantId)->dimensions.at(1), MD5("").hexDigest());
}

class WebAnalyticsTest : public AnalyticsTest {};

// The fields are compared in order, so a change in the order in which they are set fails here. The
// edition's tracker is created first and the suite's second.
TEST_F(WebAnalyticsTest, TheTrackersCarryTheirFieldsInOrder) {
    launch();
    ASSERT_EQ(analytics->web.trackers.size(), 2u);
    const auto& variant = analytics->web.trackers[0];
    EXPECT_EQ(variant.name, "Orrin Vale");
    EXPECT_EQ(variant.trackingId, kVariantId);
    EXPECT_EQ(variant.fields, Fields({{"&aip", "true"}}));
    const auto& suite = analytics->web.trackers[1];
    EXPECT_EQ(suite.name, "Brassel Quest - All");
    EXPECT_EQ(suite.trackingId, kSuiteId);
    // The expected identifier is read from the settings, where the launch stored it, since its
    // value is not known beforehand.
    const std::string cid = engine::UserDefault::getInstance()->getStringForKey("webAnalyticsClientId", "");
    EXPECT_EQ(cid.size(), 36u);
    EXPECT_EQ(suite.fields, Fields({{"&aip", "true"},
                                    {"&an", "Brassel Quest Suite"},
                                    {"&aid", "9090909081"},
                                    {"&av", "9"},
                                    {"&aiid", "com.zorvanta.bq-suite"},
                                    {"&cid", cid}}));
    EXPECT_EQ(analytics->web.dispatchInterval, 120);
    EXPECT_FALSE(analytics->web.reportsUncaughtExceptions);

    // The client identifier is made once for the installation.
    restart();
    launch();
    // The restart built a new tracker, yet its last field equals the value read before the
    // restart: it comes from the settings and is not made anew.
    EXPECT_EQ(analytics->web.trackers[1].fields.back(), std::make_pair(std::string("&cid"), cid));
}

// The bundle identifier selects the edition's tracker, and for the two fire-water bundles the
// suite's tracker does not exist at all. Their own tracker still gets each hit.
TEST_F(WebAnalyticsTest, FireWaterEditionsSendNothingToTheSuite) {
    struct Case {
        const char* bundle;
        const char* variantId;
        bool suite;
    };
    const Case cases[] = {
        {"com.zorvanta.orrinvale-fire-water", "UA-00000000-5", false},
        {"com.zorvanta.orrinvale-fire-water-free", "UA-00000000-6", false},
        {"com.zorvanta.orrinvale", kVariantId, true},
        {"com.zorvanta.orrinvale-compensation-free", "UA-00000000-4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The identifier is set before the restart and the launch, so that the new run creates its
        // trackers for this bundle.
        engine::MainBundle::setIdentifier(c.bundle);
        restart();
        data.email = "parent@example.com";
        launch();
        EventTracker::getInstance()->trackScreenView("Home", "", nullptr);
        EventTracker::getInstance()->trackEventWithStrings("Setup", "Open", "");
        identify();
        EventTracker::getInstance()->trackScreenWithCustomDimensions(nullptr, text("Shop"), text("USD"));
        EXPECT_EQ(analytics->web.tracker(kSuiteId) != nullptr, c.suite);
        // The three hits are the "Home" screen, the "Setup" event and the "Shop" screen. The login
        // between them sets a dimension and sends nothing.
        EXPECT_EQ(hitsTo(kSuiteId).size(), c.suite ? 3u : 0u);
        EXPECT_EQ(hitsTo(c.variantId).size(), 3u);
        EXPECT_EQ(analytics->web.tracker(c.variantId)->dimensions.count(1), 1u);
    }
    // Only the exact suite identifier is dropped: one differing in case goes out.
    analytics->web.createTracker("lower", "ua-00000000-9");
    // The last case left a bundle that does feed the suite, so a fire-water one is set again
    // before the event is sent.
    engine::MainBundle::setIdentifier("com.zorvanta.orrinvale-fire-water");
    LegacyAnalytics::getInstance()->sendEvent("ua-00000000-9", "Game", "End", "", 0);
    EXPECT_EQ(hitsTo("ua-00000000-9").size(), 1u);
}

// A missing answer counts as consent; only a stored refusal opts out, and then no hit is recorded
// at all.
TEST_F(WebAnalyticsTest, ConsentDecidesTheOptOutForTheRun) {
    struct Case {
        int stored; // -1 absent
        bool optOut;
    };
    // The absent case has to come first: a restart keeps the settings, so an answer stored by one
    // case would still be there in the next.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.stored);
        restart();
        // Stored after the restart and before the launch, so that the launch already finds the
        // answer.
        if (c.stored >= 0) engine::UserDefault::getInstance()->setBoolForKey("allowTracking", c.stored == 1);
        launch();
        EXPECT_EQ(analytics->web.optOut, c.optOut);
        EventTracker::getInstance()->trackEventWithStrings("Game", "End", "");
        EXPECT_EQ(analytics->web.hits.empty(), c.optOut);
    }
}

// A screen's name and a currency are set on the tracker, not on one hit, so later hits of any kind
// carry them too.
TEST_F(WebAnalyticsTest, ScreenNameAndCurrencyStayOnTheTracker) {
    launch();
    EventTracker::getInstance()->trackScreenView("Home", "", nullptr);
    EventTracker::getInstance()->trackEventWithStrings("Setup", "Open", "");
    // The last hit is the "Setup" event, and it still names the screen shown before it, on each
    // tracker in that tracker's own form.
    EXPECT_EQ(hitsTo(kVariantId).back().field("&cd"), "Home");
    EXPECT_EQ(hitsTo(kSuiteId).back().field("&cd"), "Home_Orrin Vale");

    // An empty currency sets none; a screen with extra fields keeps its name unchanged.
    EventTracker::getInstance()->trackScreenWithCustomDimensions(nullptr, text("Shop"), text(""));
    EXPECT_EQ(describe(hitsTo(kSuiteId).back()), "screen Shop");
    EXPECT_FALSE(hitsTo(kVariantId).back().has("&cu"));
    engine::__Dictionary* dimensions = engine::__Dictionary::create();
    // "&tr" is added before "&ti", against the alphabet, so the comparison below shows that the
    // extra fields keep the order of insertion.
    dimensions->setObject(engine::__String::create("9.99"), "&tr");
    dimensions->setObject(engine::__String::create("T1"), "&ti");
    EventTracker::getInstance()->trackScreenWithCustomDimensions(dimensions, text("Shop"), text("USD"));
    const Hit last = hitsTo(kVariantId).back();
    EXPECT_EQ(last.field("&cu"), "USD");
    // A screen sent with extra fields has no "&t" in its hit, unlike the one sent without them
    // above, and the extra fields come last.
    EXPECT_FALSE(last.has("&t"));
    ASSERT_GE(last.fields.size(), 2u);
    EXPECT_EQ(Fields(last.fields.end() - 2, last.fields.end()), Fields({{"&tr", "9.99"}, {"&ti", "T1"}}));
    EventTracker::getInstance()->trackEventWithStrings("Shop", "Buy", "");
    // The purchase event names no currency itself; it takes the one the screen left on the
    // tracker.
    EXPECT_EQ(hitsTo(kVariantId).back().field("&cu"), "USD");
}

} // namespace
