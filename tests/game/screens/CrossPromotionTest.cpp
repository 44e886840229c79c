// The page of the maker's other apps: its messages decoded and dispatched,
// the hide script after each load, and the store page on tablets and phones.

#include "engine/events/EventKeyboard.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/platform/UserDefault.h"
#include "game/analytics/RatingController.h"
#include "game/shell/AppLaunch.h"
#include "game/screens/CrossPromotionLayer.h"
#include "tests/game/screens/ParentsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using parentstest::ParentsTest;
using zorvanta::crosspromotion::CrossPromotionLayer;

// Drives the page of other apps through a web view driver whose loads and navigations the test
// triggers itself. Effects are read from the director's scene count, the recorded analytics
// events, the StoreReview entries and the opener's arguments. The fixture pushes a first scene and
// then the page over it, so the count tells how far a message or key went back. Each test calls
// start before openPage.
class RecordingCallback : public zorvanta::crosspromotion::CrossPromotionCallback {
public:
    void logAnalyticsEvent(std::string category, std::string action, std::string label) override {
        // The parts are joined by slashes, so an empty label leaves a trailing slash, as in
        // "CrossPromotion/LinkClicked/".
        events.push_back(category + "/" + action + "/" + label);
    }
    std::vector<std::string> events;
};

class CrossPromotionTest : public ParentsTest {
protected:
    // A first scene and the page pushed over it, its first load finished.
    CrossPromotionLayer* openPage(const std::string& appId = "orrinvale") {
        // A frame after each push lets that scene take over before the next step. With the scene
        // already there after start, these two make the count of three that the tests check.
        director->pushScene(engine::Scene::create());
        frame();
        engine::Scene* page = CrossPromotionLayer::createScene(appId, &callback);
        director->pushScene(page);
        frame();
        auto* layer = dynamic_cast<CrossPromotionLayer*>(page->getChildByTag(CrossPromotionLayer::kLayerTag));
        // With no driver or no recorded load this step is skipped and the layer is still returned.
        // The layer itself is null if the tagged child is absent or of another type, so callers
        // assert on it.
        if (driver && !driver->loads.empty()) driver->finish(driver->loads[0]);
        return layer;
    }

    // Pages get this object's address, so events from all pages opened in one test gather in one
    // list until the test clears it.
    RecordingCallback callback;
};

TEST_F(CrossPromotionTest, MessagesDecodeAndSplitIntoFields) {
    struct Case {
        const char* message;
        std::vector<std::string> fields;
    };
    // Decoding comes before splitting: a%7cb turns into a|b and gives two fields. The prefix is
    // also dropped from a later field, so crosspromotion:c there yields c. A trailing empty field
    // vanishes while a leading one is kept. Incomplete or non-hex escapes stay as written, a plus
    // is not turned into a space, and the prefix is matched by case.
    const Case cases[] = {
        {"crosspromotion:goBack", {"goBack"}},
        {"crosspromotion:goBack|", {"goBack"}},
        {"crosspromotion:go%42ack", {"goBack"}},
        {"crosspromotion:go%2", {"go%2"}},
        {"crosspromotion:%", {"%"}},
        {"crosspromotion:%zz|a+b", {"%zz", "a+b"}},
        {"crosspromotion:", {}},
        {"crosspromotion:|x", {"", "x"}},
        {"crosspromotion:a%7cb|crosspromotion:c", {"a", "b", "c"}},
        {"CROSSPROMOTION:goBack", {"CROSSPROMOTION:goBack"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CrossPromotionLayer::messageFields(c.message), c.fields) << c.message;
    // 4a and 4A both decode to J, so hex digits count in either case; the last %2 lacks its second
    // digit and is kept.
    EXPECT_EQ(CrossPromotionLayer::percentDecode("%41%4a%4A%2"), "AJJ%2");
}

TEST_F(CrossPromotionTest, ThePageLoadsFullScreenAndHidesTheRunningAppAfterEveryLoad) {
    start("phone");
    // The id holds a quote and a backslash, so that the script check below covers escaping.
    CrossPromotionLayer* layer = openPage("orrin\"vale\\x");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->loads[0], "https://content.zorvanta.invalid/crosspromotion/view/apps.html");
    EXPECT_EQ(layer->getName(), "CrossPromotion");
    EXPECT_EQ(layer->getLocalZOrder(), 1);
    auto* page = layer->getChildByTag(CrossPromotionLayer::kWebViewTag);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getContentSize(), director->getWinSize());
    // Read without the C++ escapes, the id in the script is orrin\"vale\\x. An unescaped quote
    // would end the script's string after orrin.
    const std::vector<std::string> once = {"hideCurrentApp({ id: \"orrin\\\"vale\\\\x\" })"};
    EXPECT_EQ(driver->scripts, once);
    // Finishing a second address, as when the user follows a link inside the page, must run the
    // script again.
    driver->finish("https://content.zorvanta.invalid/crosspromotion/view/more.html");
    EXPECT_EQ(driver->scripts.size(), 2u);
}

TEST_F(CrossPromotionTest, GoBackReturnsToTheFirstScene) {
    start("phone");
    // Three spellings of one command: %42 decodes to B. Each pass ends with one scene, so the next
    // openPage reaches three again.
    for (const char* message : {"crosspromotion:goBack", "crosspromotion:goBack|", "crosspromotion:go%42ack"}) {
        SCOPED_TRACE(message);
        ASSERT_NE(openPage(), nullptr);
        ASSERT_EQ(director->getSceneCount(), 3u);
        // Loads in the message scheme go to the application, never to the page.
        EXPECT_FALSE(driver->navigate(message));
        frame();
        // From three to one: goBack leaves both the page and the scene pushed under it, unlike the
        // back key, which stops at two.
        EXPECT_EQ(director->getSceneCount(), 1u);
    }
}

TEST_F(CrossPromotionTest, FiveFieldsOpenTheStorePageOthersAreIgnored) {
    for (const char* profile : {"phone", "pad"}) {
        SCOPED_TRACE(profile);
        start(profile);
        const bool tablet = std::string(profile) == "pad";
        // Both records outlive a pass of the loop, so they are emptied before each profile.
        callback.events.clear();
        StoreReview::clear();
        ASSERT_NE(openPage(), nullptr);
        // Four, six and one fields are dropped without a log; the last message has the required
        // five and fails only at its link.
        for (const char* ignored :
             {"crosspromotion:a|b|c|d", "crosspromotion:a|b|c|d|e|f", "crosspromotion:hello",
              "crosspromotion:x|1|http://store.invalid/app/1|d|e"}) {
            driver->navigate(ignored);
        }
        EXPECT_EQ(callback.events.size(), 1u);  // the plain-http store link logs, then is refused
        EXPECT_TRUE(StoreReview::productPageEntries().empty());
        EXPECT_FALSE(opener.ran());
        callback.events.clear();

        // The entry is what a tablet records for the product page; the url is what a phone hands
        // to the opener.
        struct Message {
            const char* text;
            const char* event;
            const char* entry;
            const char* url;
        };
        const Message messages[] = {
            {"crosspromotion:Fancy%20App|4242|https://store.invalid/app/4242|x|y",
             "CrossPromotion/LinkClicked/Fancy App", "product 4242 https://store.invalid/app/4242",
             "https://store.invalid/app/4242"},
            // An empty first field still logs, with an empty label.
            {"crosspromotion:|77|https://store.invalid/app/77|x|y", "CrossPromotion/LinkClicked/",
             "product 77 https://store.invalid/app/77", "https://store.invalid/app/77"},
        };
        for (const Message& m : messages) {
            StoreReview::clear();
            callback.events.clear();
            driver->navigate(m.text);
            EXPECT_EQ(callback.events, std::vector<std::string>{m.event});
            if (tablet) {
                // The tablet shows the product page in the app, built from the second and third
                // fields, and never runs the opener.
                const std::vector<std::string> entries = {m.entry, "finished"};
                EXPECT_EQ(StoreReview::productPageEntries(), entries);
                EXPECT_FALSE(opener.ran());
            } else {
                EXPECT_TRUE(StoreReview::productPageEntries().empty());
                EXPECT_EQ(opener.waitForArguments(), std::string(m.url) + "\n");
                // The output is removed once read, so that the next message's wait does not pick
                // up the previous address.
                std::remove(opener.output.c_str());
            }
        }
        while (director->getSceneCount() > 1) director->popScene();
        // The pops above get time to take effect before the view is closed for the next profile.
        run(0.05f);
        endView();
    }
}

TEST_F(CrossPromotionTest, MessagesOfOtherPagesAreIgnored) {
    start("phone");
    ASSERT_NE(openPage(), nullptr);
    // The addresses differ from the maker's page by host, by scheme, by user info before the host,
    // and by being a local file.
    for (const char* shown : {"https://elsewhere.invalid/apps.html", "http://content.zorvanta.invalid/apps.html",
                              "https://user@content.zorvanta.invalid/", "file:///tmp/apps.html"}) {
        SCOPED_TRACE(shown);
        // The address of the last finished load decides whether messages count, so it is set
        // before each navigation.
        driver->finish(shown);
        driver->navigate("crosspromotion:goBack");
        // This message is well formed and would log an event if the page accepted it.
        driver->navigate("crosspromotion:A|1|https://store.invalid/1|x|y");
        frame();
        EXPECT_EQ(director->getSceneCount(), 3u);
        EXPECT_TRUE(callback.events.empty());
    }
    // Back on the maker's page (any case, a port), messages count again.
    driver->finish("https://Content.Zorvanta.invalid:443/crosspromotion/view/apps.html");
    driver->navigate("crosspromotion:goBack");
    frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
}

TEST_F(CrossPromotionTest, TheBackKeyLeavesThePage) {
    start("phone");
    setUpBackKeyHandling(director);
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(director->getSceneCount(), 3u);
    // Both halves of the key stroke are sent, so the test holds whether the press or the release
    // is acted on.
    engine::EventKeyboard press(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    engine::EventKeyboard release(engine::EventKeyboard::KeyCode::KEY_BACK, false);
    director->getEventDispatcher()->dispatchEvent(&press);
    director->getEventDispatcher()->dispatchEvent(&release);
    run(0.05f);
    EXPECT_EQ(director->getSceneCount(), 2u);
}

} // namespace
