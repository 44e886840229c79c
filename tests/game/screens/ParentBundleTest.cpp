// The parents' area on the game's own bundle as the build draws it: every
// tab in both time zones, the gate over the scene and the legal pages, on
// every device profile. Nothing the area loads may fall back to a logged
// missing picture or sprite frame, and its pictures are the bundle's. The
// screens go to the review sheet "parents-bundle".

#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/IconWithText.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/LegalPages.h"
#include "game/screens/ParentScene.h"
#include "game/screens/SocialView.h"
#include "game/screens/SubscribeMe.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/screens/ParentsTestSupport.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

// One device profile a case, so that the test's parts share the work.
class ParentBundleTest : public parentstest::ParentsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Cleared in the constructor because gtest builds the fixture before it calls SetUp, so the
    // base class finds the flag false from its SetUp on.
    ParentBundleTest() { ownPictures = false; }

    void SetUp() override {
        ParentsTest::SetUp();
        // The fixture's address serves both as the key under which TearDown removes the sink and
        // as the target handed back with each line. The lambda captures nothing, so it gets at the
        // fixture through that target.
        engine::setLogSink(this, [](void* target, const char* line) {
            auto* self = static_cast<ParentBundleTest*>(target);
            // Keeps the push apart from the reads in missingLines and the clear in
            // expectNothingMissing, should a line be logged on another thread.
            std::lock_guard<std::mutex> hold(self->engineLogGuard);
            self->engineLog.push_back(line);
        });
    }

    void TearDown() override {
        // The sink holds a bare pointer to this fixture, so it has to go before the fixture is
        // destroyed. Taking it out first also means that lines logged during the base's teardown
        // are no longer collected.
        engine::clearLogSink(this);
        ParentsTest::TearDown();
    }

    // The profile's view at the game's design size, the bundle first among
    // the search paths and the launch's sprite sheets loaded, as the game
    // starts.
    void startOnBundle(const char* profile) {
        startView(profile);
        setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        // The path has to be in place before the sprite sheets are loaded on the next line, or
        // they would not be looked up in the bundle.
        engine::FileUtils::getInstance()->addSearchPath(std::string(GAME_BUNDLE_DIR) + "/", true);
        ASSERT_TRUE(loadLaunchSpriteSheets());
    }

    // Returns void because a gtest ASSERT leaves its function with a plain return. A failed one
    // ends this helper, not the test that called it.
    void tapTab(ParentScene* area, const char* name) {
        engine::Node* tab = area->getTabbedPanel()->getChildByName(name);
        ASSERT_NE(tab, nullptr) << name;
        // A node's position is given in its parent's space, so the parent, not the tab itself,
        // converts it to the world point to tap.
        tap(tab->getParent()->convertToWorldSpace(tab->getPosition()));
        run(0.6f);
    }

    // Every line either log took that tells of a picture or frame not found.
    std::vector<std::string> missingLines() {
        // Matches anywhere in a line and in either case, so "Texture NOT FOUND: a.png" counts as
        // well as "cannot open a.png". Compiled once, as it is static.
        static const std::regex missing("missing|no sprite frame|not found|cannot|could not|[Ff]ailed",
                                        std::regex::icase);
        std::vector<std::string> found;
        for (const std::string& line : log) {
            if (std::regex_search(line, missing)) found.push_back(line);
        }
        // Held until the function returns. The mutex is not recursive, so a caller must not hold
        // it already.
        std::lock_guard<std::mutex> hold(engineLogGuard);
        for (const std::string& line : engineLog) {
            if (std::regex_search(line, missing)) found.push_back(line);
        }
        return found;
    }

    void expectNothingMissing() {
        // Comparing whole lists instead of a count makes gtest print the offending lines when the
        // check fails.
        EXPECT_EQ(missingLines(), std::vector<std::string>());
        log.clear();
        // Taken after missingLines has released its own lock; taken any earlier, it would
        // deadlock. Clearing both logs lets the next time zone start empty, so a line is not
        // reported for both.
        std::lock_guard<std::mutex> hold(engineLogGuard);
        engineLog.clear();
    }

    // The widget has a picture drawn from a texture of its own size.
    static void expectPicture(engine::Node* node, const std::string& what) {
        // The cast gives null for a null node as well as for one of another type, so callers may
        // pass a lookup's result unchecked and the failure still names the picture.
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        ASSERT_NE(sprite, nullptr) << what;
        EXPECT_NE(sprite->getTexture(), nullptr) << what;
        EXPECT_GT(sprite->getContentSize().width, 0) << what;
    }

    std::mutex engineLogGuard;
    // Engine lines collected since SetUp or the last expectNothingMissing; the base's own log is
    // kept apart from it.
    std::vector<std::string> engineLog;
};

// Runs one profile through both time zones, each on a view of its own. Kolkata opens on Subscribe
// and London on Printables; the gate and the legal pages are visited in the London pass.
TEST_P(ParentBundleTest, EveryPictureTheAreaLoadsIsInTheBundle) {
    const char* profile = GetParam();
    for (const char* zone : {"Asia/Kolkata", "Europe/London"}) {
        SCOPED_TRACE(std::string(profile) + " " + zone);
        // Set before the area is made, since the time zone decides which tab comes first.
        testsupport::ScopedEnv tz("TZ", zone);
        const bool india = std::string(zone) == "Asia/Kolkata";
        startOnBundle(profile);
        ParentScene* area = enterArea(true);
        ASSERT_NE(area, nullptr);
        run(0.5f);
        saveScreen("parents-bundle", std::string(india ? "subscribe_" : "printables_") + profile);
        expectPicture(area->getChildByTag(ZorvantaLayerBase::kBackgroundTag), "background");
        auto* back = dynamic_cast<engine::ui::Button*>(
            area->getTabbedPanel()->getChildByTag(ParentScene::kBackButtonTag));
        ASSERT_NE(back, nullptr);
        // The button is not itself a sprite, so the check takes the one it draws in its normal
        // state.
        expectPicture(back->getRendererNormal(), "back button");
        if (india) {
            auto* view = dynamic_cast<ContactUsParentView*>(area->getChildByTag(ParentScene::kContentTag));
            ASSERT_NE(view, nullptr);
            auto* social = view->getChildByTag(ContactUsParentView::kSocialTag);
            ASSERT_NE(social, nullptr);
            for (const char* icon : {"email", "fb", "tw"}) {
                auto* widget = dynamic_cast<IconWithText*>(social->getChildByName(icon));
                ASSERT_NE(widget, nullptr) << icon;
                expectPicture(widget->getIconSprite(), icon);
            }
            auto* rate = dynamic_cast<IconWithText*>(view->getChildByTag(ContactUsParentView::kRateUsTag));
            ASSERT_NE(rate, nullptr);
            expectPicture(rate->getIconSprite(), "rate us");
            auto* form = dynamic_cast<SubscribeMe*>(view->getChildByTag(ContactUsParentView::kFormTag));
            ASSERT_NE(form, nullptr);
            auto* submit = dynamic_cast<IconWithText*>(form->getChildByTag(SubscribeMe::kButtonTag));
            ASSERT_NE(submit, nullptr);
            expectPicture(submit->getIconSprite(), "submit");
        }
        tapTab(area, "Support");
        saveScreen("parents-bundle", std::string("support_") + (india ? "india_" : "") + profile);
        // Both tabs put their view under the same tag, so this cast also proves that the tap
        // replaced the first view.
        auto* feedback = dynamic_cast<FeedbackParentView*>(area->getChildByTag(ParentScene::kContentTag));
        ASSERT_NE(feedback, nullptr);
        for (const char* name : {"Copy device info", "Write to Us"}) {
            auto* widget = dynamic_cast<IconWithText*>(feedback->getChildByName(name));
            ASSERT_NE(widget, nullptr) << name;
            expectPicture(widget->getIconSprite(), name);
        }
        // Showing the first tab a second time puts whatever it logs on a reload under the same
        // check.
        tapTab(area, india ? "Subscribe" : "Printables");
        director->popScene();
        run(0.05f);
        // Once a profile: the gate over the scene, then the legal pages.
        if (india) {
            // Both ways out of the loop body check the logs and end the view, because the next
            // pass starts a new one.
            expectNothingMissing();
            endView();
            continue;
        }
        ASSERT_NE(enterArea(false), nullptr);
        run(0.5f);
        BaseParentalGateScene* gate = shownGate();
        ASSERT_NE(gate, nullptr);
        saveScreen("parents-bundle", std::string("gate_") + profile);
        // Closes the gate as a parent backing out would; the area beneath it is still on the scene
        // stack and is popped next.
        gate->handleBack(nullptr);
        director->popScene();
        run(0.05f);
        // The two pages share one set of steps through their factory functions; the pointer is
        // compared below to choose the picture's name.
        for (engine::Scene* (*make)() : {&TermsLayer::createScene, &PrivacyPolicyLayer::createScene}) {
            engine::Scene* page = make();
            ASSERT_NE(page, nullptr);
            director->pushScene(page);
            run(0.1f);
            saveScreen("parents-bundle",
                       std::string(make == &TermsLayer::createScene ? "terms_" : "privacy_") + profile);
            auto* layer = page->getChildByTag(LegalPageLayer::kLayerTag);
            ASSERT_NE(layer, nullptr);
            auto* back =
                dynamic_cast<engine::ui::Button*>(layer->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag));
            ASSERT_NE(back, nullptr);
            expectPicture(back->getRendererNormal(), "legal page back");
            director->popScene();
            run(0.05f);
        }
        expectNothingMissing();
        endView();
    }
}

// The name generator is needed because gtest does not accept a name such as "pad-hd", with its
// hyphen, for a case.
INSTANTIATE_TEST_SUITE_P(Profiles, ParentBundleTest, ::testing::ValuesIn(screentest::kPictureProfiles),
                         testsupport::underscoredParamName);

} // namespace
