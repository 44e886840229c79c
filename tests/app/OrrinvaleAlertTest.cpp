// The game launched in this process on a headless view with its own bundle,
// in per-user folders of its own: what the running game shows when an alert
// is raised.

#include "app/AppDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NativeAlert.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "game/shell/NativeAlertLayer.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture points the engine's process-wide singletons at the game's bundle and at temporary
// folders, launches the game inside the test, and drives it with frames and simulated touches. The
// environment members are set while the fixture is constructed, before SetUp runs and before the
// game can read them. TearDown undoes the singletons' state so that later tests in the process
// start clean.
class OrrinvaleAlertTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string program = ORRINVALE_PROGRAM;
        // The bundle is the Resources folder beside the program: "/build/game" gives
        // "/build/Resources/".
        engine::FileUtils::setResourceRootPath(program.substr(0, program.rfind('/')) + "/Resources/");
        // Both singletons are dropped so that their next use builds them anew, with this root path
        // and these folders.
        engine::FileUtils::destroyInstance();
        engine::UserDefault::destroyInstance();
    }

    void TearDown() override {
        // The presenter is process-wide, so it is cleared before the director and its scene are
        // purged.
        engine::NativeAlertPresenter::set(nullptr);
        HeadlessDemoTest::TearDown();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }

    // Looks only at the running scene's direct children and returns the first alert; null means
    // none is showing, which the test relies on.
    NativeAlertLayer* shownAlert() {
        engine::Scene* scene = director->getRunningScene();
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<NativeAlertLayer*>(child)) return layer;
        }
        return nullptr;
    }

    // One finger down and up at a design point (origin bottom left).
    void tap(float x, float y) {
        const engine::Rect& port = view->getViewPortRect();
        float px = x * view->getScaleX() + port.origin.x;
        // Touches count y from the top, so the design height is flipped before scaling: with
        // height 768 and scale 0.5, y = 100 becomes 334, plus the viewport's origin.
        float py = (director->getWinSize().height - y) * view->getScaleY() + port.origin.y;
        // The same id goes to both calls, which ties the release to the press.
        intptr_t id = 0;
        view->handleTouchesBegin(1, &id, &px, &py);
        view->handleTouchesEnd(1, &id, &px, &py);
    }

    // Declared before the variables because members are constructed in order and three of them
    // take its path; they are also destroyed before it.
    apptest::TempFolder folder;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (folder.path() + "/data").c_str()};
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (folder.path() + "/config").c_str()};
    testsupport::ScopedEnv cache{"XDG_CACHE_HOME", (folder.path() + "/cache").c_str()};
    testsupport::ScopedEnv london{"TZ", "Europe/London"};
    testsupport::ScopedEnv audio{"ALSOFT_DRIVERS", "null"};
};

TEST_F(OrrinvaleAlertTest, AnAlertRaisedWhileTheGameRunsShowsOverTheSceneAndAnswers) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching()) << app.launchError();
    runFrames(2);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(shownAlert(), nullptr);

    // The callback holds this by reference, so it must outlive the alert.
    std::vector<int> answers;
    engine::NativeAlert::showWithCallback("Thank You!", "Would you mind also leaving a review for us?",
                                          "Review", "Maybe later!", "", 30239,
                                          [&answers](int tag, engine::NativeAlert::ButtonType button) {
                                              answers.push_back(tag);
                                              answers.push_back(static_cast<int>(button));
                                          });
    runFrames(1);
    NativeAlertLayer* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // Three labels were passed but the last is empty, and an empty label makes no button.
    EXPECT_EQ(alert->getButtonCount(), 2u);

    // A tap on "Maybe later!": the alert goes and its callback has the answer.
    tap(alert->getButtonRect(1).getMidX(), alert->getButtonRect(1).getMidY());
    // No frame runs after the tap, so the callback and the alert's removal must both happen during
    // the touch itself. The answer is the tag, then the button's index, 1 for the second. The
    // alert pointer is not used again from here.
    EXPECT_EQ(answers, (std::vector<int>{30239, 1}));
    EXPECT_EQ(shownAlert(), nullptr);
}

} // namespace
