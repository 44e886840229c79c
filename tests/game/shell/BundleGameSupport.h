#pragma once

// The game as it starts, on its own bundle as the build makes it (art,
// fonts, texts, tips, level maps and the seed database), on a headless view
// of a device profile: the launch's design resolution, search paths and
// sprite sheets, its data steps (the learner database copied from the seed
// into a scratch data folder), the builders the program registers and the
// in-window alerts. The screens' legibility tests open every screen on it.

#include "engine/platform/FileUtils.h"
#include "engine/platform/NativeAlert.h"
#include "engine/shell/Application.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/NativeAlertLayer.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/ServerSettings.h"
#include "game/base/ZorvantaRandom.h"
#include "game/data/Session.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/tips/TipsBuilder.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/support/UndrawnFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bundlegame {

// The application object the launch's analytics step is given.
class BundleApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class BundleGameTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine::FileUtils::setResourceRootPath(std::string(GAME_BUNDLE_DIR) + "/");
        // The game's random draws (the gate's digits, the result's praise)
        // the same on every run, so that each screen shows the same texts.
        auto next = std::make_shared<uint32_t>(0);
        ZorvantaRandom::setDrawSource([next] { return (*next)++ % 5 + 1; });
    }

    void TearDown() override {
        if (view) {
            while (director->getSceneCount() > 1) director->popScene();
            framesDrawingTheLast(2);
        }
        engine::NativeAlertPresenter::set(nullptr);
        ServerSettings::setParentalGateBuilder(nullptr);
        ZorvantaLayerBase::setLevelSceneBuilder(nullptr);
        BaseLevel::setTipsStarter(nullptr);
        LevelBuilder::setTestFileEnabled(false);
        ZorvantaRandom::setDrawSource(nullptr);
        ShellViewTest::TearDown();
    }

    // The launch on the profile, as the program makes it, up to the first
    // scene (which each test pushes itself).
    void launch(const char* profile) {
        startView(profile);
        if (HasFatalFailure()) return;
        setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        ASSERT_TRUE(loadLaunchSpriteSheets());
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
        ZorvantaLayerBase::setLevelSceneBuilder(&buildLevelScene);
        BaseLevel::setTipsStarter(&startLevelTips);
        engine::NativeAlertPresenter::set(&alerts);
        runLaunchDataSteps(&application);
    }

    // A learner of the grade (by id) made and chosen, as the learner list does.
    StudentModel* chooseLearner(const char* name, int gradeId = 1) {
        StudentModel* learner = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create(name), gradeId);
        EXPECT_NE(learner, nullptr) << name;
        if (learner) Session::getInstance()->setActiveStudent(learner);
        return learner;
    }

    // Frames of 1/60 s for that long, none drawn (the checks draw their own).
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) testsupport::runFrameUndrawn(director);
    }

    // The chosen learner's record of the catalogue's level of that code.
    StudentLevelModel* recordOf(const std::string& code) {
        engine::__Array* all =
            StudentLevelFacade::getInstance()->fetchAllForStudent(Session::getInstance()->getActiveStudentId());
        for (ssize_t i = 0; all && i < all->count(); ++i) {
            auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            LevelModel* level = entry ? entry->getLevel() : nullptr;
            if (level && level->getCode() && level->getCode()->_string == code) return entry;
        }
        ADD_FAILURE() << "no record of " << code;
        return nullptr;
    }

    // The level of that code, opened as the level picker opens it and run
    // for that long: 2 s sees it loaded 0.1 s after its entry, its number
    // shown and gone, its tips started and the first of them showing.
    BaseLevel* openLevel(const std::string& code, float seconds = 2.0f) {
        StudentLevelModel* record = recordOf(code);
        if (!record) return nullptr;
        engine::Scene* scene = buildLevelScene(record);
        EXPECT_NE(scene, nullptr) << code;
        if (!scene) return nullptr;
        director->pushScene(scene);
        run(seconds);
        return dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
    }

    // Window pixels per point of the profile in use.
    static float pixelsPerPoint() { return engine::DeviceProfile::current().contentScale; }

    BundleApplication application;
    NativeAlertLayerPresenter alerts;
};

// The same on each device profile the test is instantiated with, launched
// and with a learner chosen who has every grade's levels.
class ProfileGameTest : public BundleGameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        BundleGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        launch(GetParam());
        if (HasFatalFailure()) return;
        chooseLearner("Ana", 6);
    }
};

} // namespace bundlegame
