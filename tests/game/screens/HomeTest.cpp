// The home screen through real touches on a headless view with fixed 1/60 s
// frames, on a seeded learner database: the rebuild on every entry, the
// buttons' fade-in, the learner checks of the build, the greeting's width,
// the nozzle of the fire-water editions, the settings panel, and the gates
// before the parents' area and the page of the other apps.

#include "engine/text/Label.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/data/StudentFacade.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/ParentScene.h"
#include "game/screens/SelectUserLayer.h"
#include "tests/game/screens/HomeTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hometest::HomeTest;

// Compares whole records, so counting "screen Home" leaves out "screen HomeShowReportClicked"; a
// record that never came gives 0.
int countOf(const std::vector<std::string>& records, const std::string& record) {
    return static_cast<int>(std::count(records.begin(), records.end(), record));
}

// One of each part, whatever the number of builds.
void expectOneOfEach(Home* home) {
    // An exact count of 1 catches both ways a rebuild can go wrong: a part left out (0) or added
    // beside the old one (2). EXPECT lets the other parts be checked after a miss. The counting
    // helpers are public statics of the fixture, which is why this free function can call them.
    EXPECT_EQ(HomeTest::namedChildren(home, Home::kLandName), 1);
    EXPECT_EQ(HomeTest::characterChildren(home), 1);
    EXPECT_EQ(HomeTest::namedChildren(home, Home::kTitleName), 1);
    for (int tag : {Home::kChangePlayerTag, Home::kPlayTag, Home::kSettingsTag, Home::kWelcomeTag}) {
        EXPECT_EQ(HomeTest::taggedChildren(home, tag), 1) << "tag " << tag;
    }
    EXPECT_EQ(HomeTest::namedChildren(home, Home::kParentsButtonName), 1);
    EXPECT_EQ(HomeTest::namedChildren(home, Home::kOtherAppsButtonName), 1);
}

// The home's scene stays on the stack beneath the picker, so `home` remains valid throughout:
// leaving empties it, and coming back fills the same object again.
TEST_F(HomeTest, LeavingForThePickerAndComingBackRebuildsOneOfEach) {
    seedLevels(3);
    // Taken before the push, so that the comparison below sees only what the home itself recorded.
    const size_t before = events().size();
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    expectOneOfEach(home);
    const std::vector<std::string> built = eventsSince(before);
    // Guards the `begin() + 3` below, which would run past the end of a shorter list.
    ASSERT_GE(built.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(built.begin(), built.begin() + 3),
              (std::vector<std::string>{"event Home/NotAutoNavigatedToLastScreen/",
                                        "event Home/NotAutoNavigatedToLastScreen/", "screen Home"}));

    tap(iconAt(iconByTag(home, Home::kPlayTag)));
    frames(3);
    auto* picker = dynamic_cast<LevelPickerScene*>(
        director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(countOf(events(), "event Game/StoryMode/"), 1);
    // Emptied on leaving, the character included; without this the next entry would build a second
    // set over the first.
    EXPECT_TRUE(home->getChildren().empty());
    EXPECT_EQ(home->getCharacter(), nullptr);

    tap(worldPosition(picker->getBackButton()));
    frames(3);
    ASSERT_EQ(director->getRunningScene(), home->getParent());
    expectOneOfEach(home);
    // Counted over the whole log: one record for the first entry and one for the return.
    EXPECT_EQ(countOf(events(), "screen Home"), 2);
}

TEST_F(HomeTest, ButtonsFadeInOnlyAfterAFadingStart) {
    seedLevels(1);
    Home* home = pushHome(true);
    ASSERT_NE(home, nullptr);
    // pushHome has already run 3 frames, 0.05 s, so the fade has started but the icon is still
    // nearly clear.
    engine::Sprite* play = iconByTag(home, Home::kPlayTag)->getIconSprite();
    EXPECT_LT(play->getOpacity(), 20);
    // Fetched now and read after the fade, while the first build still stands. Its expected end is
    // 0.8 * 255 = 204, not 255.
    engine::Sprite* settings = iconByTag(home, Home::kSettingsTag)->getIconSprite();
    frames(72); // 1.2 s more
    // 3 + 72 frames are 1.25 s, half of a 2.5 s fade: 255 / 2 is about 128. The margin of 20
    // allows for a few frames either way.
    EXPECT_NEAR(play->getOpacity(), 128, 20);
    // Brings the total to 155 frames, about 2.58 s, just past the end of the fade.
    frames(80);
    EXPECT_EQ(play->getOpacity(), 255);
    // The corner buttons fade to their own opacities.
    EXPECT_EQ(settings->getOpacity(), static_cast<uint8_t>(0.8f * 255));
    EXPECT_EQ(Home::getFadeInDuration(), 0.0f);

    // Built again after 2.5 s: at once.
    tap(iconAt(iconByTag(home, Home::kPlayTag)));
    frames(3);
    director->popScene();
    frames(3);
    // Leaving the stage removed the first build's widgets, so `play` and `settings` must not be
    // used from here on; the icon is looked up again.
    ASSERT_NE(iconByTag(home, Home::kPlayTag), nullptr);
    EXPECT_EQ(iconByTag(home, Home::kPlayTag)->getIconSprite()->getOpacity(), 255);

    // A start without fading shows them at once, the corner buttons at full opacity.
    director->popScene();
    frames(2);
    Home* plain = pushHome(false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(iconByTag(plain, Home::kPlayTag)->getIconSprite()->getOpacity(), 255);
    // 255 here against 204 after the fade: the corner buttons get their lower opacity from the
    // fade alone.
    EXPECT_EQ(iconByTag(plain, Home::kSettingsTag)->getIconSprite()->getOpacity(), 255);
}

TEST_F(HomeTest, WithoutLearnersTheBuildMakesLearnerActive) {
    seedLevels(1);
    // Both steps are needed: the empty table leaves nobody to choose, and the cleared session
    // keeps this apart from the case of an active learner whose row is gone.
    runOnDatabase("delete from Students;");
    Session::getInstance()->clearActiveStudent();
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(Session::getInstance()->getActiveStudentLogin(), nullptr);
    EXPECT_EQ(std::string(Session::getInstance()->getActiveStudentLogin()->getCString()), "learner");
    EXPECT_EQ(StudentFacade::getInstance()->countAllStudents(), 1);
    EXPECT_NE(home->getChildByTag(Home::kWelcomeTag), nullptr);
    // The home is still on top, so the learner was made without the learner list being opened.
    EXPECT_EQ(director->getRunningScene(), home->getParent());
}

TEST_F(HomeTest, AnActiveLearnerThatNoLongerExistsOpensTheLearnerList) {
    seedLevels(1);
    // The order matters: the learner is made and activated first, then its row is deleted directly
    // in the database, so the session still names a learner that the table no longer has.
    StudentModel* gone = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("gone"), 6);
    ASSERT_NE(gone, nullptr);
    Session::getInstance()->setActiveStudent(gone);
    runOnDatabase("delete from Students where login = 'gone';");
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    frames(2);
    // No greeting is built for the missing learner; the list comes up over the home instead.
    EXPECT_EQ(home->getChildByTag(Home::kWelcomeTag), nullptr);
    EXPECT_NE(dynamic_cast<SelectUserLayer*>(director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag)),
              nullptr);
}

TEST_F(HomeTest, AGreetingWiderThanSevenTenthsIsScaledToExactlySevenTenths) {
    seedLevels(1);
    struct Case {
        const char* login;
        bool scaled;
    };
    const Case cases[] = {{"Ana", false}, {"Bartholomew-Maximilian-Fitzgerald-Wolfeschlegelstein", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        // Set before the push, because the greeting is made during the home's build.
        Session::getInstance()->setActiveStudent(
            StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create(c.login), 6));
        Home* home = pushHome(false);
        ASSERT_NE(home, nullptr);
        auto* greeting = dynamic_cast<engine::Label*>(home->getChildByTag(Home::kWelcomeTag));
        ASSERT_NE(greeting, nullptr);
        const float W = home->getVisibleSize().width;
        // The content size leaves the label's own scale out, so the width on screen is the
        // product. On a view 1000 wide, a greeting 1400 wide needs a scale of 0.5 to show at 700.
        const float shown = greeting->getContentSize().width * greeting->getScaleX();
        if (c.scaled) {
            EXPECT_FLOAT_EQ(shown, 0.7f * W);
        } else {
            EXPECT_EQ(greeting->getScaleX(), 1.0f);
            EXPECT_LT(shown, 0.7f * W);
        }
        // Centred at three quarters of the height in both cases, so scaling must not move it; a
        // height of 768 gives 576.
        EXPECT_EQ(greeting->getPosition(), engine::Vec2(W / 2, home->getVisibleSize().height * 75 / 100));
        director->popScene();
        frames(2);
    }
}

TEST_F(HomeTest, TheNozzleShowsOnlyInTheFireWaterEditions) {
    seedLevels(1);
    struct Case {
        const char* bundle;
        bool nozzle;
    };
    const Case cases[] = {{"com.zorvanta.orrinvale", false},
                          {"com.zorvanta.orrinvale-fire-water", true},
                          {"com.zorvanta.orrinvale-fire-water-free", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        // Set before the push, since the nozzle is decided while the home is built.
        engine::MainBundle::setIdentifier(c.bundle);
        Home* home = pushHome(false);
        ASSERT_NE(home, nullptr);
        engine::Node* nozzle = home->getChildByName(Home::kNozzleName);
        // Checks both directions: the nozzle must be missing in the plain edition as well as
        // present in the other two.
        EXPECT_EQ(nozzle != nullptr, c.nozzle);
        if (nozzle) {
            const Quill* quill = home->getCharacter();
            ASSERT_NE(quill, nullptr);
            EXPECT_EQ(nozzle->getRotation(), -90.0f);
            EXPECT_EQ(nozzle->getLocalZOrder(), Home::kNozzleZ);
            EXPECT_FLOAT_EQ(nozzle->getPositionX(), quill->getPosition().x);
            // Only the side is checked, above the character, not the distance; the horizontal
            // position must match.
            EXPECT_GT(nozzle->getPositionY(), quill->getPosition().y);
        }
        director->popScene();
        frames(2);
    }
    // The identifier is set by a static call and outlives the fixture, so the last case's edition
    // must not carry over into later tests.
    engine::MainBundle::setIdentifier("");
}

TEST_F(HomeTest, SettingsActsOnThePressAndItsBackReturnsWithTouchOn) {
    seedLevels(1);
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    engine::Scene* homeScene = director->getRunningScene();
    // Worked out before the press, because the lift needs the same point after the home has left
    // the stage and its widgets are gone.
    const engine::Vec2 at = iconAt(iconByTag(home, Home::kSettingsTag));
    touch(Phase::Begin, at);
    frame();
    // Pushed on the press; the lift does nothing more.
    EXPECT_EQ(director->getSceneCount(), 3u);
    // Off while the panel is up, and on again once its back button returns to the home.
    EXPECT_FALSE(home->isTouchEnabled());
    touch(Phase::End, at);
    frames(2);
    EXPECT_EQ(director->getSceneCount(), 3u);
    auto* panel = dynamic_cast<ButtonsPanelScene*>(
        director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPanelMode(), 1);
    engine::Node* back = panel->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
    ASSERT_NE(back, nullptr);
    tap(worldPosition(back));
    frames(3);
    EXPECT_EQ(director->getRunningScene(), homeScene);
    EXPECT_TRUE(home->isTouchEnabled());
    expectOneOfEach(home);
}

TEST_F(HomeTest, OtherAppsOfflineShowTheAlertAndNoGate) {
    // The time zone decides where this button leads: here to the page of the other apps, under
    // Europe/London to the parents' area. It is set before the home is built.
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    seedLevels(1);
    // Leaves only the loopback interface listed, which counts as no connection.
    setReachable(false);
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    // About 2.2 s. The tap position is read from the icon, so it must have come to rest first.
    frames(130); // the tab bounces in
    tap(iconAt(iconByName(home, Home::kOtherAppsButtonName)));
    frames(2);
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"No Internet Connectivity"});
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"Internet connectivity is needed to see our other apps.  "
                                                          "Please try again once internet connectivity is restored"});
    EXPECT_EQ(countOf(events(), "event CrossPromotion/PageNotLoaded/"), 1);
    // A gate would be a child of the home's scene, not a scene of its own, so that is where to
    // look.
    EXPECT_EQ(gateIn(home->getParent()), nullptr);
    EXPECT_EQ(home->getChildByTag(Home::kOtherAppsPageTag), nullptr);
    EXPECT_TRUE(home->isTouchEnabled());
}

TEST_F(HomeTest, TheOtherAppsPageLoadsOnceBehindTheGateAndRunsOnAfterTheHomeExits) {
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    gatetest::FixedDigits digits({1, 2, 3, 4, 5});
    seedLevels(1);
    Home* home = pushHome(false);
    ASSERT_NE(home, nullptr);
    engine::Scene* homeScene = director->getRunningScene();
    frames(130);
    const engine::Vec2 tab = iconAt(iconByName(home, Home::kOtherAppsButtonName));
    tap(tab);
    frames(2);
    // The page is made on the press, before the gate is passed, and waits hidden as a child of the
    // home.
    ASSERT_EQ(taggedChildren(home, Home::kOtherAppsPageTag), 1);
    engine::Node* page = home->getChildByTag(Home::kOtherAppsPageTag);
    EXPECT_FALSE(page->isVisible());
    NumericParentalGateScene* gate = gateIn(homeScene);
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(home->isTouchEnabled());
    // Left: touch back, the page stays hidden.
    tap(worldPosition(gate->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag)));
    frames(3);
    EXPECT_EQ(gateIn(homeScene), nullptr);
    EXPECT_TRUE(home->isTouchEnabled());
    EXPECT_EQ(countOf(events(), "event CrossPromoteFlow/OurAppsGateFailed/"), 1);

    // A second press makes no second page.
    tap(tab);
    frames(2);
    // The page from the first press was kept through the failed gate and is used again, although
    // the click is recorded twice.
    EXPECT_EQ(taggedChildren(home, Home::kOtherAppsPageTag), 1);
    EXPECT_EQ(countOf(events(), "event CrossPromoteFlow/OurAppsClicked/"), 2);
    // The first gate left the scene with its back button, so the old pointer is replaced.
    gate = gateIn(homeScene);
    ASSERT_NE(gate, nullptr);
    // Taken after the second click, so that only the records of passing the gate are compared.
    const size_t before = events().size();
    keyGate(gate, true);
    EXPECT_EQ(director->getRunningScene(), page);
    EXPECT_TRUE(page->isVisible());
    // The page must be detached from the home before it runs as a scene; the home empties its
    // children on leaving and would take the page with them.
    EXPECT_EQ(page->getParent(), nullptr);
    EXPECT_EQ(eventsSince(before), (std::vector<std::string>{"event CrossPromoteFlow/OurAppsGateCleared/",
                                                             "event CrossPromotion/PageLoaded/",
                                                             "screen CrossPromotion"}));
    // The home left the stage; the page runs on.
    EXPECT_TRUE(home->getChildren().empty());
    frames(10);
    EXPECT_TRUE(page->isRunning());
    director->popScene();
    frames(3);
    EXPECT_EQ(director->getRunningScene(), homeScene);
    expectOneOfEach(home);
}

// Each case has its own home and plays one press through the gate. Under Europe/London the tab of
// the other apps goes through the same gate, with the same reason, as the parents' button.
TEST_F(HomeTest, EachParentsGateOpensTheParentsAreaOrReturnsWithTouchOn) {
    gatetest::FixedDigits digits({1, 2, 3, 4, 5});
    testsupport::ScopedEnv london("TZ", "Europe/London");
    seedLevels(1);
    hometest::RaisedEventNames raised;
    struct Case {
        const char* button;
        bool pass;
    };
    const Case cases[] = {{Home::kParentsButtonName, false},
                          {Home::kParentsButtonName, true},
                          {Home::kOtherAppsButtonName, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.pass ? " passed" : " failed"));
        Home* home = pushHome(false);
        ASSERT_NE(home, nullptr);
        engine::Scene* homeScene = director->getRunningScene();
        frames(130);
        // Taken once the home stands, so that the press gives the first record. The names are
        // cleared too, as one recorder serves all cases.
        const size_t before = events().size();
        raised.names.clear();
        tap(iconAt(iconByName(home, c.button)));
        frames(2);
        NumericParentalGateScene* gate = gateIn(homeScene);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(std::string(gate->getReason()->getCString()), "parentalGateForRateUs");
        if (c.pass) {
            keyGate(gate, true);
            bool area = false;
            for (engine::Node* child : director->getRunningScene()->getChildren()) {
                area = area || dynamic_cast<ParentScene*>(child) != nullptr;
            }
            EXPECT_TRUE(area);
            EXPECT_EQ(eventsSince(before)[2], "event Setup/ContactUsClearedAgeGate/");
            // The area then raises its own tab's event.
            ASSERT_FALSE(raised.names.empty());
            EXPECT_EQ(raised.names.front(), "Parent Section Opened");
            director->popScene();
            frames(3);
        } else {
            tap(worldPosition(gate->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag)));
            frames(3);
            EXPECT_EQ(eventsSince(before).back(), "event Setup/ContactUsFailedAgeGate/");
            EXPECT_TRUE(raised.names.empty());
            EXPECT_EQ(director->getRunningScene(), homeScene);
        }
        const std::vector<std::string> since = eventsSince(before);
        // Guards the two lookups below. Passed or failed, the press records its click and its
        // screen before the gate's outcome.
        ASSERT_GE(since.size(), 2u);
        EXPECT_EQ(since[0], "event Parent/HomeShowReportClicked/");
        EXPECT_EQ(since[1], "screen HomeShowReportClicked");
        EXPECT_TRUE(home->isTouchEnabled());
        director->popScene();
        frames(2);
    }
}

} // namespace
