/*
 * Checks how the game starts and how it reacts to the system: the screen set-up and the choice of
 * the first scene as plain functions over tables, then the steps on a real director, database and
 * settings. LaunchTest gives these steps a seed database and a fresh first-launch mark, and its
 * launch() runs the data steps, the choice and the count in that order. The back key and the
 * background and foreground tests drive the director by hand, one scheduler update or main loop at
 * a time. The last tests hold the working database from a second connection and check what a
 * launch leaves undone and how long it waits.
 */
#include "game/shell/AppLaunch.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventKeyboard.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/data/UserFacade.h"
#include "tests/game/shell/LaunchTestSupport.h"
#include "tests/support/SQLiteFaults.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace launchtest;

namespace {

// The height in inches decides the design height, and the width follows from the aspect. 640 / 326
// is 1.96 inches and gives 590, so 1136 becomes 1136 * 590 / 640 = 1047.25. 1024 x 768 at 132 and
// 2048 x 1536 at 264 are equally high, 5.82 inches, so they share a design and differ only in the
// content scale, 1 and 2.
TEST(LaunchScreenTest, TheDesignResolutionFollowsThePhysicalHeight) {
    struct Case {
        float width, height, dpi;
        float designWidth, designHeight, contentScale;
        std::vector<std::string> searchPathsStart;
    };
    const Case cases[] = {
        // The four device profiles.
        {1024, 768, 132, 1024, 768, 1, {"ipad", "iphone5hd"}},
        {2048, 1536, 264, 1024, 768, 2, {"ipadhd", "ipad"}},
        {1136, 640, 326, 1047.25f, 590, 640.0f / 590, {"iphone5hd", "iphonehd"}},
        {480, 320, 163, 885, 590, 320.0f / 590, {"iphonehd", "iphone", "hd"}},
        // 605.455 rounds down; the width keeps the aspect.
        {1334, 750, 326, 1076.09f, 605, 750.0f / 605, {"iphonehd", "iphone", "hd"}},
        // A portrait frame is turned first.
        {1536, 2048, 264, 1024, 768, 2, {"ipadhd", "ipad"}},
        {750, 1334, 326, 1076.09f, 605, 750.0f / 605, {"iphonehd"}},
        // Exactly 5.82 inches high.
        {1552, 1164, 200, 1024, 768, 1164.0f / 768, {"iphonehd"}},
        {1704, 960, 326, 1127.125f, 635, 960.0f / 635, {"iphone5hd"}},
    };
    for (const Case& c : cases) {
        const LaunchScreen screen = computeLaunchScreen(c.width, c.height, c.dpi);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The frame comes back in landscape, also for the portrait cases; the search paths below
        // are asked for with these turned sides.
        EXPECT_GE(screen.frameWidth, screen.frameHeight) << what;
        EXPECT_EQ(screen.designHeight, c.designHeight) << what;
        // The expected widths are rounded to two decimals, while the height is a whole number and
        // is compared exactly.
        EXPECT_NEAR(screen.designWidth, c.designWidth, 0.01f) << what;
        EXPECT_FLOAT_EQ(screen.contentScale, c.contentScale) << what;
        const auto paths = launchSearchPaths(screen.frameWidth, screen.frameHeight);
        // Must stop here when there are too few paths, because the next check copies that many
        // from the start.
        ASSERT_GE(paths.size(), c.searchPathsStart.size()) << what;
        EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + c.searchPathsStart.size()),
                  c.searchPathsStart)
            << what;
        EXPECT_EQ(paths.back(), "hd") << what;
    }
    // Without a usable density the frame is the design.
    const LaunchScreen flat = computeLaunchScreen(800, 600, 0);
    EXPECT_EQ(flat.designWidth, 800);
    EXPECT_EQ(flat.designHeight, 600);
    EXPECT_EQ(flat.contentScale, 1);
}

// Each list is the tail of the longest one, the first below; the frame decides only where it
// begins. A folder for larger screens thus falls back to the smaller ones, down to "hd".
TEST(LaunchScreenTest, SearchPathsFollowTheFirstMatchingRule) {
    using Paths = std::vector<std::string>;
    EXPECT_EQ(launchSearchPaths(2048, 1536),
              (Paths{"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"}));
    EXPECT_EQ(launchSearchPaths(1024, 768), (Paths{"ipad", "iphone5hd", "iphonehd", "iphone", "hd"}));
    EXPECT_EQ(launchSearchPaths(1366, 1024), (Paths{"ipad", "iphone5hd", "iphonehd", "iphone", "hd"}));
    EXPECT_EQ(launchSearchPaths(1136, 640), (Paths{"iphone5hd", "iphonehd", "iphone", "hd"}));
    EXPECT_EQ(launchSearchPaths(1704, 960), (Paths{"iphone5hd", "iphonehd", "iphone", "hd"}));
    // Wider than 1136 x 640 and yet starting further down the list, so the width alone does not
    // decide.
    EXPECT_EQ(launchSearchPaths(1334, 750), (Paths{"iphonehd", "iphone", "hd"}));
    EXPECT_EQ(launchSearchPaths(2047, 1024), (Paths{"ipad", "iphone5hd", "iphonehd", "iphone", "hd"}));
}

// In India, no learners means onboarding whatever the rest says. With a learner it takes a first
// use together with an address that is empty or "email_removed".
TEST(FirstSceneTest, OnboardingOnlyInIndiaWithoutLearnersOrOnAFirstLaunchWithoutEmail) {
    struct Case {
        int learners;
        const char* email;
        bool firstUse;
        FirstScene inIndia;
    };
    // Short names keep the table below readable, one row for each state of the first use.
    const FirstScene H = FirstScene::Home, O = FirstScene::Onboarding;
    const Case cases[] = {
        {0, "", true, O},  {0, "email_removed", true, O},  {0, "a@b.org", true, O},
        {0, "", false, O}, {0, "email_removed", false, O}, {0, "a@b.org", false, O},
        {1, "", true, O},  {1, "email_removed", true, O},  {1, "a@b.org", true, H},
        {1, "", false, H}, {1, "email_removed", false, H}, {1, "a@b.org", false, H},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseFirstScene(true, c.learners, c.email, c.firstUse), c.inIndia)
            << c.learners << " \"" << c.email << "\" " << c.firstUse;
        // The same twelve states outside India lead to the home scene each time.
        EXPECT_EQ(chooseFirstScene(false, c.learners, c.email, c.firstUse), H);
    }
}

// The launch's data steps over a learner database and settings of the test's
// own, with a director on a view stand-in.
class LaunchTest : public AppDataTest {
public:
    void SetUp() override {
        AppDataTest::SetUp();
        makeSeed();
        // The mark that the first launch was announced outlives a test in the same process;
        // without this a later test would hear no announcement.
        forgetFirstLaunchRaised();
        director = engine::Director::getInstance();
        // The key tests send their events through this dispatcher, which must be enabled to pass
        // them on.
        director->getEventDispatcher()->setEnabled(true);
    }
    void TearDown() override {
        // Undoes the moment source a test may have set, so that the next one starts without it.
        setDatabaseMomentSource(nullptr);
        // Pooled objects are released while the director still exists, and only then is the
        // director purged.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        // Asks without creating: a plain getInstance() would make a new director just to purge it.
        if (engine::Director* current = engine::Director::getInstanceIfExists()) current->purgeDirector();
        AppDataTest::TearDown();
    }

    // One launch, up to the first scene's choice, then counted.
    FirstScene launch() {
        runLaunchDataSteps(nullptr);
        // The choice comes before the count, so it still sees the usage as it was before this
        // launch.
        const FirstScene first = chooseFirstScene();
        countLaunch();
        return first;
    }

    // Counts "RaiseEvent" posts of the "First Launch" event as they come.
    struct FirstLaunchCounter : engine::Ref {
        int count = 0;
        void onPosted(engine::Ref* object) {
            // Posts of another type give null here and are not counted.
            auto* event = dynamic_cast<engine::__Dictionary*>(object);
            if (event && std::string(event->valueForKey("EventName")->getCString()) == "First Launch")
                ++count;
        }
    };

    engine::Director* director = nullptr;
};

TEST_F(LaunchTest, TheFirstLaunchIsAnnouncedOnceAndDecidesTheOnboarding) {
    // The time zone is what tells the launch that it is in India; the test with London shows the
    // other side.
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    FirstLaunchCounter events;
    // The observer is on the stack, so it has to be removed at the end of the test, before it goes
    // out of scope.
    engine::__NotificationCenter::getInstance()->addObserver(
        &events, ENG_CALLFUNCO_SELECTOR(FirstLaunchCounter::onPosted), "RaiseEvent", nullptr);
    EXPECT_EQ(launch(), FirstScene::Onboarding);
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(EventTracker::getInstance()->isRunning());
    // A fresh installation has the newest migration recorded by its first launch.
    EXPECT_EQ(settings()->getStringForKey("MFMigrationManagerLastVersionKey", ""), "5.0");

    // The second launch, same folders: a learner and an empty e-mail give home.
    learner("Ana");
    restart();
    EXPECT_EQ(launch(), FirstScene::Home);
    // Still 1: the second launch announces nothing.
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(zorvanta::configuration::getConfigurationValue(zorvanta::configuration::kAppUsageKey), "2");

    // Without learners the onboarding comes back whatever the e-mail.
    StudentFacade::getInstance()->deleteStudent(engine::__String::create("Ana"));
    // With a learner this address would mean home, so the onboarding below comes from the missing
    // learner alone.
    zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("parent@example.org");
    restart();
    EXPECT_EQ(launch(), FirstScene::Onboarding);
    engine::__NotificationCenter::getInstance()->removeAllObservers(&events);
}

TEST_F(LaunchTest, OutsideIndiaTheHomeSceneComesFirst) {
    testsupport::ScopedEnv london("TZ", "Europe/London");
    // The state is that of the first test, a first launch without learners; only the zone differs.
    EXPECT_EQ(launch(), FirstScene::Home);
}

TEST_F(LaunchTest, ADatabaseThatCannotBePreparedStopsTheLaunchWithAnError) {
    ::unlink(seedPath().c_str());
    // Without the seed there is nothing to make the learner database from. The error reaches the
    // caller instead of letting the launch go on.
    EXPECT_THROW(runLaunchDataSteps(nullptr), DatabaseBootstrapError);
}

TEST_F(LaunchTest, TheLaunchScreenIsSetOnTheViewTheDirectorAndTheFileUtilities) {
    director->setOpenGLView(testsupport::TestGLView::create(1136, 640));
    // The frame is 1136 x 640, so a density of 326 gives the third row of the table above: 1047.25
    // x 590 and a scale of about 1.08.
    const LaunchScreen screen = setUpLaunchScreen(director, 326);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().height, 590);
    EXPECT_FLOAT_EQ(director->getOpenGLView()->getDesignResolutionSize().width, 1047.25f);
    EXPECT_EQ(director->getOpenGLView()->getResolutionPolicy(), engine::ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 640.0f / 590);
    const auto& paths = engine::FileUtils::getInstance()->getSearchPaths();
    ASSERT_FALSE(paths.empty());
    // Looks for the folder's name inside the path, since the file utilities may hold more than the
    // bare name.
    EXPECT_NE(paths[0].find("iphone5hd"), std::string::npos) << paths[0];
    EXPECT_EQ(screen.designHeight, 590);
    EXPECT_TRUE(logged("Frame dimentions = 1136.000000, 640.000000"));
    EXPECT_TRUE(logged("dpi = 326.000000"));
    EXPECT_TRUE(logged("designHeight = 590.000000"));
}

TEST_F(LaunchTest, MissingLaunchSheetsAreNamedInTheLog) {
    EXPECT_FALSE(loadLaunchSpriteSheets());
    // Each sheet has its own line in the log, so loading must go on after the first one that is
    // missing.
    for (const std::string& sheet : launchSpriteSheets())
        EXPECT_TRUE(logged("the sprite sheet " + sheet + " is missing")) << sheet;
}

// A scene holding children of the given names.
engine::Scene* sceneWith(const std::vector<const char*>& names) {
    engine::Scene* scene = engine::Scene::create();
    for (const char* name : names) {
        engine::Node* child = engine::Node::create();
        child->setName(name);
        scene->addChild(child);
    }
    return scene;
}

TEST_F(LaunchTest, TheBackKeyActsOnWhatTheRunningSceneHolds) {
    struct Case {
        std::vector<const char*> children;
        BackKeyAction action;
        const char* posted; // "" for none
    };
    // The rows with two children fix the precedence: "Home" wins over "PauseMenu",
    // "convertWebPToPngLayer" over "controlsLayer", and "PauseMenu" over "controlsLayer". A scene
    // with none of these names is popped.
    const Case cases[] = {
        {{"Home"}, BackKeyAction::Nothing, ""},
        {{"convertWebPToPngLayer", "controlsLayer"}, BackKeyAction::Nothing, ""},
        {{"Home", "PauseMenu"}, BackKeyAction::Nothing, ""},
        {{"controlsLayer"}, BackKeyAction::AutoPause, "trigger_autopause"},
        {{"controlsLayer", "PauseMenu"}, BackKeyAction::AutoUnpause, "trigger_autounpause"},
        {{"PauseMenu"}, BackKeyAction::AutoUnpause, "trigger_autounpause"},
        {{"other"}, BackKeyAction::PopScene, ""},
        {{}, BackKeyAction::PopScene, ""},
    };
    EXPECT_EQ(backKeyActionFor(nullptr), BackKeyAction::Nothing);
    director->setOpenGLView(testsupport::TestGLView::create(1024, 768));
    // Installed once for all the cases: the handler must look at the scene running when the key
    // comes.
    setUpBackKeyHandling(director);
    observe("trigger_autopause");
    observe("trigger_autounpause");
    for (const Case& c : cases) {
        engine::Scene* scene = sceneWith(c.children);
        EXPECT_EQ(backKeyActionFor(scene), c.action) << c.children.size();
        director->runWithScene(scene);
        // Makes the new scene the running one at once, without drawing a frame.
        director->setNextScene();
        posted.clear();
        // A different key must do nothing. The second argument, false, makes both events a release
        // of the key and not a press.
        engine::EventKeyboard other(engine::EventKeyboard::KeyCode::KEY_NONE, false);
        director->getEventDispatcher()->dispatchEvent(&other);
        EXPECT_TRUE(posted.empty());
        engine::EventKeyboard back(engine::EventKeyboard::KeyCode::KEY_BACK, false);
        director->getEventDispatcher()->dispatchEvent(&back);
        // *c.posted is the first character of the name, zero for "", so it tells whether a post is
        // expected.
        ASSERT_EQ(posted.size(), *c.posted ? 1u : 0u);
        if (*c.posted) {
            EXPECT_EQ(posted[0].name, c.posted);
        }
        // Popping is queued for the engine thread; running the queue here keeps it from reaching
        // into the next case.
        director->getScheduler()->update(0);
        director->popToSceneStackLevel(1); // drops the scenes run before
        director->setNextScene();
    }
}

TEST_F(LaunchTest, TheBackKeyPopsOnTheEngineThreadButNeverTheLastScene) {
    director->setOpenGLView(testsupport::TestGLView::create(1024, 768));
    setUpBackKeyHandling(director);
    director->runWithScene(sceneWith({}));
    // Two scenes on the stack: the first press has one to pop, the second finds only the last.
    director->pushScene(sceneWith({"screen"}));
    director->setNextScene();
    engine::EventKeyboard back(engine::EventKeyboard::KeyCode::KEY_BACK, false);

    director->getEventDispatcher()->dispatchEvent(&back);
    EXPECT_EQ(director->getSceneCount(), 2u); // queued, not yet done
    director->getScheduler()->update(0);
    EXPECT_EQ(director->getSceneCount(), 1u);
    director->setNextScene();

    // The second press is handled like the first, but the check on the engine thread leaves the
    // last scene in place.
    director->getEventDispatcher()->dispatchEvent(&back);
    director->getScheduler()->update(0);
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_NE(director->getRunningScene(), nullptr);
    EXPECT_TRUE(logged("BACK BUTTON: In the engine thread for popping the scene"));
}

// Records the effect calls the life cycle makes.
class RecordingUtil : public ZorvantaUtil {
public:
    // Both kinds of call go into one list, so their order is checked as well as their number.
    std::vector<std::string> calls;
    void pauseAllEffects() override { calls.push_back("pause effects"); }
    void resumeAllEffects() override { calls.push_back("resume effects"); }
};

TEST_F(LaunchTest, TheBackgroundPausesAndTheForegroundResumesAndImportsAgain) {
    bootstrapDatabase(false);
    UserFacade::getInstance()->getOrCreateParentUser();
    auto* view = testsupport::TestGLView::create(1024, 768);
    director->setOpenGLView(view);
    director->runWithScene(sceneWith({"controlsLayer"}));
    // One frame makes the scene the running one; entering the background looks there for the layer
    // to pause.
    director->mainLoop(1.0f / 60);
    observe("trigger_autopause");
    RecordingUtil util;
    // The tracker has to run first, or its standing still after enterBackground would prove
    // nothing.
    EventTracker::getInstance()->initialize(nullptr, nullptr);

    enterBackground(director, &util);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "trigger_autopause");
    EXPECT_FALSE(EventTracker::getInstance()->isRunning());
    EXPECT_EQ(util.calls, (std::vector<std::string>{"pause effects"}));
    // The view counts its buffer swaps. In the background a main loop must add none, and after the
    // return exactly one.
    const int swaps = view->swaps;
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(view->swaps, swaps);

    // Meanwhile another app of the maker added a learner.
    zorvanta::configuration::writeSharedPasteboard(
        zorvanta::configuration::kStudentsKey,
        R"([{"name":"Ana","grade":"1","grade_id":1,"active":true,"deleted":false}])");
    enterForeground(director, &util);
    EXPECT_EQ(util.calls, (std::vector<std::string>{"pause effects", "resume effects"}));
    EXPECT_TRUE(EventTracker::getInstance()->isRunning());
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(view->swaps, swaps + 1);
    // The learner written to the pasteboard while the game was away is in the database, so the
    // return imports again.
    EXPECT_EQ(logins(), (std::vector<std::string>{"Ana"}));
    EXPECT_TRUE(logged("I am entering background@########"));
    EXPECT_TRUE(logged("I am entering foreground@########"));
}

// Behind another program's exclusive lock the launch plays on the seed in
// memory, which holds none of the family's learners: the migration that
// shares them is not done or recorded, and the launch is neither counted nor
// announced as the first. The next launch that opens the file does all three.
TEST_F(LaunchTest, BehindAnExclusiveLockTheMigrationAndTheFirstLaunchWaitForTheLaunchThatOpensTheFile) {
    testsupport::ScopedEnv london("TZ", "Europe/London");
    // What an earlier release left: a learner, no migration since 4.8.
    bootstrapDatabase(false);
    learner("Mia");
    settings()->setStringForKey("MFMigrationManagerLastVersionKey", "4.8");
    settings()->flush();
    // The game's own connection must be closed before the other program can take the file for
    // itself.
    closeTheGamesConnection();
    // In this locking mode the connection keeps its lock until it is closed, and not just for one
    // transaction.
    sqlite3* other = holdWorkingCopy("PRAGMA locking_mode=EXCLUSIVE; begin exclusive;");
    // No waiting: the launch meets the lock and goes on with the seed in memory at once.
    setDatabaseBusyTimeout(0);
    FirstLaunchCounter events;
    engine::__NotificationCenter::getInstance()->addObserver(
        &events, ENG_CALLFUNCO_SELECTOR(FirstLaunchCounter::onPosted), "RaiseEvent", nullptr);
    // Puts the recorded version, the shared learners, the launch count and the announcements into
    // one line, so a single comparison checks them together and a failure shows them all.
    const auto marks = [&events] {
        return settings()->getStringForKey("MFMigrationManagerLastVersionKey", "") + " shared [" + sharedStudents() +
               "] launches [" +
               zorvanta::configuration::getConfigurationValue(zorvanta::configuration::kAppUsageKey) +
               "] first launch told " + std::to_string(events.count);
    };

    restart();
    launch();
    ASSERT_TRUE(learnerDatabaseState().inMemory);
    // The marks are read as the next launch would find them, not as this one left them in memory.
    restart();
    EXPECT_EQ(marks(), "4.8 shared [] launches [] first launch told 0");

    // Closing ends the open transaction and gives the lock up, so the launch below can open the
    // file.
    sqlite3_close(other);
    setDatabaseBusyTimeout(3000);
    launch();
    ASSERT_FALSE(learnerDatabaseState().inMemory);
    restart();
    // The launch that opens the file counts as launch 1 and is the one announced, although another
    // ran before it.
    EXPECT_EQ(marks(), "4.9 shared [Mia/1/1/a] launches [1] first launch told 1");
    engine::__NotificationCenter::getInstance()->removeAllObservers(&events);
}

TEST_F(LaunchTest, BehindAnotherProgramsLockTheLaunchAFrameAndAReturnToTheForegroundEachWaitForItOnce) {
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    // An undisturbed launch first, so that the working file exists and holds one learner before
    // the lock comes.
    launch();
    learner("Old");
    restart();
    // Learners that another app of the maker added: each would be a write.
    zorvanta::configuration::writeSharedPasteboard(
        zorvanta::configuration::kStudentsKey,
        R"([{"name":"Ana","grade":"1","grade_id":1,"active":true,"deleted":false},)"
        R"({"name":"Ben","grade":"2","grade_id":2,"active":false,"deleted":false},)"
        R"({"name":"Cy","grade":"1","grade_id":1,"active":false,"deleted":false}])");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    // After one wait that ends in a time-out, further writes of the same frame are to fail without
    // waiting. Otherwise the three learners above could cost 3 s each, 9 s in all.
    waitForLockedSavesOncePerFrame();
    // The connection goes through the seam, whose sleeps are counted, not slept.
    std::optional<testsupport::SQLiteFaults> seam(testsupport::SQLiteFaults::Fault::None);
    testsupport::SQLiteFaults::SimulatedSleeps sleeps;

    launch();
    seam.reset();
    EXPECT_EQ(learnerDatabaseState().writeProblem, StorageProblem::locked);
    // One busy time-out of 3 s: the first frame comes within 4.5 s of the start.
    EXPECT_LE(sleeps.seconds(), 3.0);
    // No frame has passed since the launch, so this save is refused without a new wait and the sum
    // stays the same.
    learner("Dan");
    EXPECT_LE(sleeps.seconds(), 3.0) << "a write of the launch's moment";

    // The next frame tries again, once.
    director->setOpenGLView(testsupport::TestGLView::create(1024, 768));
    director->runWithScene(sceneWith({}));
    director->mainLoop(1.0f / 60);
    learner("Eve");
    learner("Fay");
    // Eve waited 3 s on top of the launch's 3 and Fay, in the same frame, not at all: 6 in total.
    EXPECT_NEAR(sleeps.seconds(), 6.0, 0.01);

    // So does a return to the foreground, which no frame precedes.
    RecordingUtil util;
    enterForeground(director, &util);
    // The return starts a new moment of its own, with one more time-out for the whole import: 9.
    EXPECT_NEAR(sleeps.seconds(), 9.0, 0.01);
    EXPECT_EQ(logins(), std::vector<std::string>{"Old"}) << "what was stored stays";

    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock is gone, but saves are tried again only from the next frame on, so one has to pass
    // first.
    director->mainLoop(1.0f / 60);
    learner("Gus");
    // Dan, Eve and Fay are missing: a refused save is not kept back and made up for later.
    EXPECT_EQ(logins(), (std::vector<std::string>{"Old", "Gus"}));
}

} // namespace
