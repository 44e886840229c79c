#include "app/AppDelegate.h"

#include "app/AnalyticsBridge.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "engine/shell/Device.h"
#include "engine/shell/GLView.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/DataNotices.h"
#include "engine/platform/NativeAlert.h"
#include "game/shell/NativeAlertLayer.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/ServerSettings.h"
#include "game/base/GameLog.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/GradeFacade.h"
#include "game/data/GradeModel.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/tips/TipsBuilder.h"
#include "game/data/SQLite.h"
#include "game/screens/ConvertWebpToPng.h"
#include "game/screens/Home.h"

const char* const AppDelegate::kViewName = "OrrinVale";

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    engine::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    _launchError.clear();
    _launchErrorTitle.clear();
    _launchErrorMessage.clear();
    // The outside services first, so that the crash reporter sees the whole launch.
    AppAnalytics::shared().install();
    EventTracker_Linux::sharedInstance()->configureSDKs(this, nullptr);
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        engine::GLView* view = engine::GLViewImpl::create(kViewName);
        if (view == nullptr) {
            _launchError = "no window could be opened";
            gameLog("the game could not start: %s", _launchError.c_str());
            return false;
        }
        director->setOpenGLView(view);
    }
    // The screen base opens gates and levels through what the higher layers register.
    ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
    // Alerts (the rating prompt among them) show in the window over the
    // running scene; without a presenter they would go unseen and unanswered.
    static NativeAlertLayerPresenter alerts;
    engine::NativeAlertPresenter::set(&alerts);
    ZorvantaLayerBase::setLevelSceneBuilder(&buildLevelScene);
    BaseLevel::setTipsStarter(&startLevelTips);
    // A change the learner database refuses later is told over the screen.
    tellRefusedSaves();
    // Behind another program's lock, one wait for it a frame.
    waitForLockedSavesOncePerFrame();
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);

    setUpLaunchScreen(director, static_cast<float>(engine::Device::getDPI()));
    loadLaunchSpriteSheets();

    engine::Scene* first = nullptr;
    try {
        runLaunchDataSteps(this);
        first =
            chooseFirstScene() == FirstScene::Home ? Home::createScene() : ConvertWebpToPng::createScene();
    } catch (const DatabaseBootstrapError& error) {
        _launchError = std::string("the learner database could not be prepared: ") + error.what();
        const DataNotice notice = launchFailureNotice(error);
        _launchErrorTitle = notice.title;
        _launchErrorMessage = notice.message;
    } catch (const sqlite::sqlite_exception& error) {
        // A database failure of a step after the bootstrap that reached the
        // binder other than through the facades (which refuse instead of
        // raising): SQLite's text goes to the log, the window says what it
        // means for the data folder.
        _launchError = std::string("the learner database could not be prepared: ") + error.what();
        const DataNotice notice =
            launchFailureNotice(error.kind(), engine::FileUtils::getInstance()->getWritablePath());
        _launchErrorTitle = notice.title;
        _launchErrorMessage = notice.message;
    }
    if (_launchError.empty() && first == nullptr) _launchError = "the first scene could not be built";
    if (!_launchError.empty()) {
        gameLog("the game could not start: %s", _launchError.c_str());
        return false;
    }
    director->runWithScene(first);
    // A repaired progress file or progress that cannot be saved is told over
    // the first screen.
    const DataNotice notice = learnerDatabaseNotice(learnerDatabaseState());
    if (!notice.empty()) {
        gameLog("%s", notice.title.c_str());
        director->setNextScene();
        engine::NativeAlert::show(notice.title, notice.message, "OK");
    }
    if (_developerLevel > 0) openDeveloperLevel(director);
    setupBackButtonHandling();
    countLaunch();
    EventTracker_Linux::sharedInstance()->applicationDidBecomeActive();
    return true;
}

void AppDelegate::openDeveloperLevel(engine::Director* director) {
    LevelBuilder::setTestFileEnabled(true);
    engine::__Integer* learner = Session::getInstance()->getActiveStudentId();
    if (!learner || learner->getValue() <= 0) {
        GradeModel* grade = GradeFacade::getInstance()->findByGradeCode(engine::__String::create("KG"));
        StudentModel* developer = grade && grade->getEntityId()
                                      ? StudentFacade::getInstance()->fetchOrCreateStudent(
                                            engine::__String::create("Developer"), grade->getEntityId()->getValue())
                                      : nullptr;
        learner = developer ? developer->getEntityId() : nullptr;
    }
    engine::__Array* records = learner ? StudentLevelFacade::getInstance()->fetchAllForStudent(learner) : nullptr;
    for (ssize_t i = 0; records && i < records->count(); ++i) {
        auto* record = dynamic_cast<StudentLevelModel*>(records->getObjectAtIndex(i));
        LevelModel* level = record ? record->getLevel() : nullptr;
        if (!level || !level->getEntityId() || level->getEntityId()->getValue() != _developerLevel) continue;
        if (engine::Scene* scene = buildLevelScene(record)) {
            director->pushScene(scene);
        } else {
            gameLog("The developer level %d cannot be built", _developerLevel);
        }
        return;
    }
    gameLog("The learner has no record of the developer level %d", _developerLevel);
}

void AppDelegate::applicationDidEnterBackground() {
    enterBackground(engine::Director::getInstance(), ZorvantaUtil::getInstance());
    EventTracker_Linux::sharedInstance()->applicationDidEnterBackground();
}

void AppDelegate::applicationWillEnterForeground() {
    enterForeground(engine::Director::getInstance(), ZorvantaUtil::getInstance());
    EventTracker_Linux::sharedInstance()->applicationWillEnterForeground();
    // Restoring the window is becoming active again.
    EventTracker_Linux::sharedInstance()->applicationDidBecomeActive();
}

void AppDelegate::applicationScreenSizeChanged(int, int) {}

void AppDelegate::applicationWillTerminate() {
    saveHeldProgress();
}

void AppDelegate::setupBackButtonHandling() {
    setUpBackKeyHandling(engine::Director::getInstance());
}
