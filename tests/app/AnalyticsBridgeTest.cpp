// The platform side of the event pipeline: profiles, events, the push token
// and the badge as the engagement and product-analytics clients receive them.

#include "tests/app/AnalyticsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace analyticstest;
using Call = appanalytics::EngagementRecorder::Call;

// Drives the pipeline through the fixture's launch, identify and raise helpers, then reads what
// the recording engagement and product clients received. Both helpers keep the order of the calls,
// so the tests compare whole lists and a repeated or missing call shows up as a difference.
class AnalyticsBridgeTest : public AnalyticsTest {
protected:
    std::vector<std::string> names(const std::vector<Call>& calls) {
        std::vector<std::string> out;
        for (const Call& call : calls)
            out.push_back(call.name);
        return out;
    }
    // The values added to a multi-value property of the engagement profile.
    std::vector<std::vector<std::string>> added(const std::string& key) {
        // Each call adds its own inner list: one call with two values gives {{"KG", "G1"}}, two
        // calls would give two lists.
        std::vector<std::vector<std::string>> out;
        for (const Call& call : analytics->engagement.callsOf("addMultiValues"))
            if (call.name == key) out.push_back(call.values);
        return out;
    }
};

// Both names of the Indian zone count as India. Elsewhere the e-mail is sent as empty text,
// "MSG-email" is false, the learners' names are removed instead of added, and the product client
// is identified by the generated identifier.
TEST_F(AnalyticsBridgeTest, TheProfileFollowsTheTimeZone) {
    struct Case {
        const char* zone;
        const char* email;
        bool india;
    };
    const Case cases[] = {
        {"Asia/Kolkata", "parent@example.com", true},
        {"Asia/Calcutta", "", true},
        {"Europe/Paris", "parent@example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.email);
        testsupport::ScopedEnv zone("TZ", c.zone);
        // The restart builds new recorders, so the counts below cover this case alone, while the
        // stored settings carry over from the case before.
        restart();
        data.email = c.email;
        // Ada appears twice to show the merging: the names become Ada and Bo, and her grade stays
        // "KG", so "G2" is never sent.
        data.list = {{"Ada", "KG"}, {"Bo", "G1"}, {"Ada", "G2"}};
        launch();
        identify();
        const std::string id = analytics->engagement.getUserId();
        const auto profiles = analytics->engagement.callsOf("pushProfile");
        ASSERT_EQ(profiles.size(), 1u);
        ProfileProperties expected = {
            {"MSG-push", ProfileValue::ofBool(true)},
            {"MSG-email", ProfileValue::ofBool(c.india)},
            {"Email", ProfileValue::ofText(c.india ? c.email : "")},
        };
        EXPECT_EQ(profiles[0].profile, expected);
        // The product client gets the same profile plus the identifier, which is also kept in the
        // settings under the same key.
        expected["analyticsUserId"] = ProfileValue::ofText(id);
        EXPECT_EQ(analytics->product.callsOf("setUserProperties").at(0).profile, expected);
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("analyticsUserId", ""), id);
        // In India an empty e-mail leaves the product identifier as it was.
        const std::string productId = c.india ? c.email : id;
        EXPECT_EQ(analytics->product.userId, productId);
        // In the second case the zone is Indian and the e-mail empty, so productId is empty and
        // setUserId must not be called at all.
        EXPECT_EQ(analytics->product.callsOf("setUserId").size(), productId.empty() ? 0u : 1u);
        // One entry per login, the first learner's grade.
        using Lists = std::vector<std::vector<std::string>>;
        EXPECT_EQ(added("Students"), c.india ? Lists({{"Ada", "Bo"}}) : Lists());
        EXPECT_EQ(names(analytics->engagement.callsOf("removeProfileProperty")),
                  c.india ? std::vector<std::string>{} : std::vector<std::string>{"Students"});
        EXPECT_EQ(added("Grades"), std::vector<std::vector<std::string>>({{"KG", "G1"}}));
        EXPECT_EQ(analytics->product.callsOf("identifySet").back().values,
                  std::vector<std::string>({"KG", "G1"}));
    }
}

// Even in India an empty list of learners removes "Students", whereas the grades are neither added
// nor set, so earlier ones stay on the profile.
TEST_F(AnalyticsBridgeTest, NoLearnersRemovesStudentsAndLeavesGrades) {
    testsupport::ScopedEnv zone("TZ", "Asia/Kolkata");
    launch();
    identify();
    EXPECT_EQ(names(analytics->engagement.callsOf("removeProfileProperty")),
              std::vector<std::string>({"Students"}));
    EXPECT_TRUE(added("Grades").empty());
    EXPECT_TRUE(analytics->product.callsOf("identifySet").empty());
}

// Three runs over one set of folders: the first only receives the token, the second sends name and
// token on its first login, the third sends neither. What was already sent must therefore be
// remembered in the settings, not in memory.
TEST_F(AnalyticsBridgeTest, AppNameAndTokenAreAddedOncePerInstallation) {
    // The token arrives before any profile and before a restart.
    launch();
    analytics->tracker.setDeviceToken({0x0a, 0xff});
    // The settings keep the token as text, and the engagement client gets the raw bytes.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("dt", ""), "0AFF");
    EXPECT_EQ(analytics->engagement.pushToken, std::vector<uint8_t>({0x0a, 0xff}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "The device token was set\n"), 1);

    restart();
    launch();
    identify();
    // The second login of the same run must add nothing: the two appends below are one for the app
    // name and one for the token.
    identify();
    const auto appends = analytics->product.callsOf("identifyAppend");
    ASSERT_EQ(appends.size(), 2u);
    EXPECT_EQ(appends[0].name, "Apps");
    EXPECT_EQ(appends[0].values, std::vector<std::string>({"Orrin Vale"}));
    EXPECT_EQ(appends[1].name, "orrinvale_dt");
    EXPECT_EQ(appends[1].values, std::vector<std::string>({"0AFF"}));
    EXPECT_EQ(added("Apps"), std::vector<std::vector<std::string>>({{"Orrin Vale"}}));
    EXPECT_EQ(added("orrinvale_dt"), std::vector<std::vector<std::string>>({{"0AFF"}}));

    restart();
    launch();
    identify();
    EXPECT_TRUE(analytics->product.callsOf("identifyAppend").empty());
    EXPECT_TRUE(added("Apps").empty());
}

// Each byte gives exactly two digits with its leading zero, so 0x00 becomes "00" and three bytes
// give six characters; no bytes give an empty text.
TEST_F(AnalyticsBridgeTest, TokenBytesAreUpperCaseHexadecimal) {
    EXPECT_EQ(Logger_Linux::dataToString({0x0a, 0xff}), "0AFF");
    EXPECT_EQ(Logger_Linux::dataToString({}), "");
    EXPECT_EQ(Logger_Linux::dataToString({0x00, 0x10, 0xab}), "0010AB");
}

// The launch's own event goes to the product client alone and without properties, which is why
// that client logs three events and the engagement client records two.
TEST_F(AnalyticsBridgeTest, EventsCarryTheCommonPropertiesAndTheLaunchSkipsEngagement) {
    launch();
    raise("First Launch", {});
    raise("Level Played", {{"Name", "bridge-3"}, {"App", "Mine"}});
    EXPECT_EQ(names(analytics->engagement.callsOf("recordEvent")),
              std::vector<std::string>({"First Launch", "Level Played"}));
    const auto logged = analytics->product.callsOf("logEvent");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].name, "App Launched");
    EXPECT_TRUE(logged[0].properties.empty());
    EXPECT_EQ(logged[1].properties, TextProperties({{"App", "Orrin Vale"}, {"AppCode", "orrinvale"}}));
    // An event's own "App" wins over the common one, and the "AppCode" it did not bring is still
    // filled in.
    EXPECT_EQ(logged[2].properties,
              TextProperties({{"App", "Mine"}, {"AppCode", "orrinvale"}, {"Name", "bridge-3"}}));
    // The log names the event and its keys, not the values.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Raising Event: Level Played With Properties: App, AppCode, Name\n"),
              log.end());
}

TEST_F(AnalyticsBridgeTest, ABadgeRaisesOneEventWhenTheAppBecomesActive) {
    launch();
    // With no badge set, becoming active raises nothing.
    analytics->tracker.applicationDidBecomeActive();
    EXPECT_TRUE(analytics->engagement.callsOf("recordEvent").empty());

    ApplicationBadge::setNumber(3);
    analytics->tracker.applicationDidBecomeActive();
    // The first activation raises the event and sets the badge back to 0, so this second one finds
    // nothing to report.
    analytics->tracker.applicationDidBecomeActive();
    const auto events = analytics->engagement.callsOf("recordEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "NotificationBadge");
    EXPECT_EQ(events[0].properties, TextProperties({{"App", "Orrin Vale"}, {"AppCode", "orrinvale"}}));
    EXPECT_EQ(ApplicationBadge::getNumber(), 0);
}

// No launch comes first: the tracker passes these calls straight on. The second argument of
// openURL arrives as the call's single value, and the notification's pairs arrive unchanged.
TEST_F(AnalyticsBridgeTest, UrlsAndNotificationsGoToTheEngagementClient) {
    analytics->tracker.openURL("orrinvale://home", "");
    analytics->tracker.openURL("orrinvale://levels", "com.zorvanta.other");
    analytics->tracker.didReceiveNotification({{"aps", "x"}});
    const auto urls = analytics->engagement.callsOf("handleOpenedUrl");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1].name, "orrinvale://levels");
    EXPECT_EQ(urls[1].values, std::vector<std::string>({"com.zorvanta.other"}));
    EXPECT_EQ(analytics->engagement.callsOf("handleNotification").at(0).properties,
              TextProperties({{"aps", "x"}}));
    // Null arguments are accepted, and crash reporting is started by this call.
    analytics->tracker.configureSDKs(nullptr, nullptr);
    EXPECT_TRUE(analytics->crashReporting.started);
}

} // namespace
