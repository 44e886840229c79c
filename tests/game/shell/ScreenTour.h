#pragma once

// Every screen a child or a parent reaches, opened on the game's own bundle
// (BundleGameSupport.h) as they open it, one after another, each handed to
// a look that checks it: the onboarding's learner list and e-mail page;
// home, its settings, the learner list, its add-learner popup and the gate
// a delete badge asks for; the level picker's first and last pages; each
// tab of the parents' area in both time zones, its gate and the legal
// pages; every alert the game shows, each answered after its look; and
// inside the levels, the first level of each kind with its first tip, the
// pause menu, the result of a won and of a lost level, and both lock
// screens, the friendly-numbers lock at its question with the number pad.
// The screens' legibility checks and the check of their texts in every
// language take the same tour.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/SystemInfo.h"
#include "engine/ui/ScrollView.h"
#include "game/data/LearnerDatabase.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/ConvertWebpToPng.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/Home.h"
#include "game/screens/LegalPages.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/ParentScene.h"
#include "game/screens/SelectUserLayer.h"
#include "game/screens/SubscribeMe.h"
#include "game/screens/TabbedPanel.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/DataNotices.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NativeAlertLayer.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/tips/Tip.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace screentour {

// A screen of the tour: what of the running scene it is (the subtrees
// `roots`, or the nodes `inScope` picks, with their subtrees; the whole
// scene when both are empty), and on a level's own screen the level, on an
// alert's the alert (which the tour answers with its first button after
// the look).
struct Screen {
    Screen(std::string screenName, std::vector<engine::Node*> subtrees = {})
        : name(std::move(screenName)), roots(std::move(subtrees)) {}

    std::string name;
    std::vector<engine::Node*> roots;
    std::function<bool(engine::Node*)> inScope;
    BaseLevel* level = nullptr;
    NativeAlertLayer* alert = nullptr;
};

using Look = std::function<void(const Screen&)>;

// The learner's grade in the tours that make one: kindergarten.
constexpr int kKindergarten = 6;

class ScreenTourTest : public bundlegame::BundleGameTest {
protected:
    void SetUp() override {
        BundleGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Web pages play through the fake driver, and a link opens nothing.
        driverInstall = std::make_unique<testsupport::FakeWebPageDriver::Install>(&driver);
        path = std::make_unique<testsupport::ScopedEnv>("PATH", opener.folder.c_str());
        setReachable(true);
    }

    void TearDown() override {
        BundleGameTest::TearDown();
        engine::NetworkReachability::setInterfaceLister(nullptr);
        driverInstall.reset();
        path.reset();
    }

    static void setReachable(bool reachable) {
        engine::NetworkReachability::setInterfaceLister([reachable] {
            std::vector<engine::NetworkInterface> list = {{"lo", true, true}};
            if (reachable) list.push_back({"eth0", true, false});
            return list;
        });
    }

    template <class T> T* runningChild() {
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }

    // The home screen, run for that long: 3.5 s has it built, its buttons
    // faded in and its corner tab bounced in.
    Home* pushHome(float seconds) {
        director->pushScene(Home::createScene(false));
        run(seconds);
        return dynamic_cast<Home*>(director->getRunningScene()->getChildByName("Home"));
    }

    ParentScene* enterArea(bool gateCleared) {
        director->pushScene(ParentScene::createScene(gateCleared));
        run(0.6f);
        return runningChild<ParentScene>();
    }

    void openTab(ParentScene* area, const char* name) {
        engine::Node* tab = area->getTabbedPanel()->getChildByName(name);
        ASSERT_NE(tab, nullptr) << name;
        tap(tab->getParent()->convertToWorldSpace(tab->getPosition()));
        run(0.6f);
    }

    void popAll() {
        while (director->getSceneCount() > 1) director->popScene();
        run(0.1f);
    }

    // The scene pushed, run for that long, looked at whole, and left.
    void lookAtScene(const Look& look, engine::Scene* scene, float seconds, const std::string& name) {
        director->pushScene(scene);
        run(seconds);
        look({name});
        popAll();
    }

    // The learner list over the home screen.
    SelectUserLayer* openLearnerList(Home* home) {
        home->onChangeLearner(engine::__Integer::create(1));
        run(0.5f);
        return dynamic_cast<SelectUserLayer*>(director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag));
    }

    // The alert now shown, looked at as the screen of that name, then
    // answered with its first button, as a tap does.
    void lookAtAlert(const Look& look, const std::string& name) {
        run(0.1f);
        NativeAlertLayer* alert = runningChild<NativeAlertLayer>();
        ASSERT_NE(alert, nullptr) << name;
        Screen screen(name, {alert});
        screen.alert = alert;
        look(screen);
        const engine::Rect button = alert->getButtonRect(0);
        tap(alert->convertToWorldSpace(engine::Vec2(button.getMidX(), button.getMidY())));
        run(0.1f);
        EXPECT_EQ(runningChild<NativeAlertLayer>(), nullptr) << name;
    }

    // The onboarding of a new family in India: its learner list, then the
    // e-mail page.
    void tourOnboarding(const Look& look) {
        testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
        // No learner yet: the embedded list opens its add-learner popup.
        lookAtScene(look, ConvertWebpToPng::createScene(), 0.3f, "onboarding");
        // A learner, but no parent's e-mail: the e-mail page.
        chooseLearner("Ana", kKindergarten);
        zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("");
        lookAtScene(look, ConvertWebpToPng::createScene(), 0.3f, "e-mail capture");
    }

    // Home, its settings, the learner list, its add-learner popup and the
    // gate a delete badge asks for.
    void tourHomeAndLearners(const Look& look) {
        chooseLearner("Ben", kKindergarten);
        chooseLearner("Ana", kKindergarten);
        Home* home = pushHome(3.5f);
        ASSERT_NE(home, nullptr);
        look({"home"});

        home->openSettings();
        run(0.5f);
        look({"settings"});
        home->closeSettings(nullptr);
        run(0.2f);

        SelectUserLayer* list = openLearnerList(home);
        ASSERT_NE(list, nullptr);
        look({"learner list"});

        list->showAddPopup(engine::__Integer::create(1));
        run(0.3f); // before the name field opens its keyboard
        Screen popup("add learner");
        popup.inScope = [list](engine::Node* node) {
            return node->getParent() == list && node->getLocalZOrder() >= SelectUserLayer::kPopupBackgroundZ;
        };
        look(popup);
        tap(engine::Vec2(3, 3));
        run(0.2f);

        std::vector<CustomUIButton*> cards;
        for (engine::Node* page : list->getScrollView()->getChildren()) {
            for (engine::Node* child : page->getChildren()) {
                if (auto* card = dynamic_cast<CustomUIButton*>(child)) cards.push_back(card);
            }
        }
        ASSERT_FALSE(cards.empty());
        list->onDeleteStudentRequested(cards.front());
        run(0.5f);
        BaseParentalGateScene* gate = runningChild<BaseParentalGateScene>();
        ASSERT_NE(gate, nullptr);
        look({"parental gate", {gate}});
        gate->handleBack(nullptr);
        run(0.2f);
        popAll();
    }

    // The level picker's first page (cleared, current and locked levels) and
    // its last (two digits, the last theme): the pages between differ only
    // in their numbers and their theme's sky.
    void tourPicker(const Look& look) {
        StudentModel* learner = chooseLearner("Ana", kKindergarten);
        ASSERT_NE(learner, nullptr);
        // The first levels cleared with one, two and three stars, the fourth current.
        const std::string id = std::to_string(learner->getEntityId()->getValue());
        datatest::runSql(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                         "update StudentLevels set status = 'COMPLETED', maxNumberOfStars = levelId, isCurrent = 0 "
                         "where studentId = " + id + " and levelId <= 3;"
                         "update StudentLevels set status = 'IN_PROGRESS', isCurrent = 1 where studentId = " + id +
                             " and levelId = 4;");
        director->pushScene(LevelPickerScene::createScene());
        run(0.5f);
        auto* picker =
            dynamic_cast<LevelPickerScene*>(director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
        ASSERT_NE(picker, nullptr);
        ASSERT_GT(static_cast<int>(picker->getPageCount()), 1);
        look({"level picker first page"});
        picker->scrollToPercent(0, 100.0f);
        run(0.3f);
        look({"level picker last page"});
        popAll();
    }

    // Each tab of the parents' area in both time zones, its gate, and the
    // terms and privacy pages.
    void tourParentsArea(const Look& look) {
        chooseLearner("Ana", kKindergarten);
        {
            testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
            ParentScene* area = enterArea(true);
            ASSERT_NE(area, nullptr);
            look({"parents subscribe tab"});
            openTab(area, "Support");
            look({"parents support tab"});
            popAll();
        }
        {
            testsupport::ScopedEnv london("TZ", "Europe/London");
            // The printables page as the desktop shows it: the panel that names
            // the page and says it went to the browser (the fake opener's).
            driverInstall.reset();
            ParentScene* area = enterArea(true);
            ASSERT_NE(area, nullptr);
            look({"parents printables tab"});
            popAll();
            driverInstall = std::make_unique<testsupport::FakeWebPageDriver::Install>(&driver);
            area = enterArea(false);
            ASSERT_NE(area, nullptr);
            BaseParentalGateScene* gate = runningChild<BaseParentalGateScene>();
            ASSERT_NE(gate, nullptr);
            look({"parents gate", {gate}});
            gate->handleBack(nullptr);
            popAll();
        }
        lookAtScene(look, TermsLayer::createScene(), 0.2f, "terms page");
        lookAtScene(look, PrivacyPolicyLayer::createScene(), 0.2f, "privacy page");
    }

    // Every alert the game shows, over the screen it comes from.
    void tourAlerts(const Look& look) {
        chooseLearner("Ana", kKindergarten);
        // Built: its buttons need not have faded in.
        Home* home = pushHome(0.2f);
        ASSERT_NE(home, nullptr);

        // Over the home screen.
        setReachable(false);
        home->onOurAppsButtonClicked(engine::__Integer::create(1));
        lookAtAlert(look, "alert other apps offline");
        setReachable(true);
        ZorvantaUtil::getInstance()->showRatingPromptWithSelector(nullptr, nullptr);
        lookAtAlert(look, "alert rating prompt");
        // What a launch tells of the saved progress.
        LearnerDatabaseState repaired;
        repaired.workingCopy = engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
        repaired.damagedCopy = repaired.workingCopy + ".damaged-2026-03-01-2";
        repaired.salvaged.learners = 3;
        repaired.salvaged.levelRows = 12;
        repaired.salvaged.attempts = 597;
        repaired.salvaged.unreadable = true;
        for (const auto& [name, notice] :
             {std::pair<std::string, DataNotice>{"alert progress repaired", learnerDatabaseNotice(repaired)},
              {"alert progress not saved",
               learnerDatabaseNotice(LearnerDatabaseState{repaired.workingCopy, "", {}, StorageProblem::read_only})},
              {"alert launch failed",
               launchFailureNotice(DatabaseBootstrapError("no space", StorageProblem::full,
                                                          engine::FileUtils::getInstance()->getWritablePath()))}}) {
            ASSERT_FALSE(notice.empty()) << name;
            engine::NativeAlert::show(notice.title, notice.message, name == "alert launch failed" ? "Quit" : "OK");
            lookAtAlert(look, name);
        }

        // The learner list and its popup.
        SelectUserLayer* list = openLearnerList(home);
        ASSERT_NE(list, nullptr);
        list->onStudentCreated(nullptr);
        lookAtAlert(look, "alert learner not made");
        list->showAddPopup(engine::__Integer::create(1));
        run(0.3f);
        list->getNameEditBox()->setText("");
        list->validateAndCreateStudent();
        lookAtAlert(look, "alert blank learner name");
        list->getNameEditBox()->setText("Ana");
        list->validateAndCreateStudent();
        lookAtAlert(look, "alert learner name taken");
        popAll();

        // The parents' area.
        {
            testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
            ParentScene* area = enterArea(true);
            ASSERT_NE(area, nullptr);
            auto* view = dynamic_cast<ContactUsParentView*>(area->getChildByTag(ParentScene::kContentTag));
            ASSERT_NE(view, nullptr);
            auto* form = dynamic_cast<SubscribeMe*>(view->getChildByTag(ContactUsParentView::kFormTag));
            ASSERT_NE(form, nullptr);
            auto* box = dynamic_cast<CustomUIEditBox*>(
                form->getChildByTag(SubscribeMe::kContainerTag)->getChildByTag(SubscribeMe::kFieldTag));
            ASSERT_NE(box, nullptr);
            box->setText("not an address");
            form->subscribeUser(box);
            lookAtAlert(look, "alert invalid e-mail");
            form->unsubscribeUser();
            lookAtAlert(look, "alert unsubscribed");
            // The two answers of the sign-up's server, which no test server gives here.
            engine::NativeAlert::show(
                LocalizationSystem::localize("Confirmation Required")->getCString(),
                LocalizationSystem::localize("Click on the link sent to verify your email id")->getCString(), "Ok");
            lookAtAlert(look, "alert confirm e-mail");
            engine::NativeAlert::show(
                LocalizationSystem::localize("Try Again")->getCString(),
                LocalizationSystem::localize("The sign-up for the reports did not go through. Please try again later.")
                    ->getCString(),
                "Ok");
            lookAtAlert(look, "alert sign-up failed");
            // The sign-up's alerts leave the tabs' touches off, as an answer
            // pending would: the tab is switched as the area switches it.
            area->getTabbedPanel()->selectTabByName("Support", false);
            run(0.6f);
            auto* feedback = dynamic_cast<FeedbackParentView*>(area->getChildByTag(ParentScene::kContentTag));
            ASSERT_NE(feedback, nullptr);
            feedback->onCopyDeviceInfoTouched(engine::__Integer::create(1));
            lookAtAlert(look, "alert device info copied");
            popAll();
        }
        setReachable(false);
        {
            testsupport::ScopedEnv london("TZ", "Europe/London");
            ASSERT_NE(enterArea(true), nullptr);
            lookAtAlert(look, "alert printables offline");
            popAll();
        }
        director->pushScene(TermsLayer::createScene());
        lookAtAlert(look, "alert terms offline");
        popAll();
        director->pushScene(PrivacyPolicyLayer::createScene());
        lookAtAlert(look, "alert privacy offline");
        popAll();
        setReachable(true);
    }

    // --- inside the levels (the chosen learner has every grade's levels) ---

    // The level ended for that reason, its result shown as the level shows
    // it, its points counted and its first star shown.
    DefaultResultLayer* showResult(BaseLevel* level, int reason) {
        level->getGameBoard()->setEndReason(reason);
        DefaultResultLayer* result = DefaultResultLayer::show(level->getParent(), level->getGameBoard());
        run(2.0f);
        return result;
    }

    // A board of the level of that code, as a lock screen takes it once
    // the level is won; the lock's puzzle is the board's own.
    GameBoard* wonBoard(const std::string& code) {
        StudentLevelModel* record = recordOf(code);
        GameBoard* board = record ? GameBoard::create(record) : nullptr;
        EXPECT_NE(board, nullptr) << code;
        if (board) board->setEndReason(kLevelEndWin);
        return board;
    }

    // The lock over the level, shown for a second.
    template <class T> T* showLock(T* lock, BaseLevel* level) {
        if (lock) level->getParent()->addChild(lock, 801);
        run(1.0f);
        return lock;
    }

    // The level of that code opened and looked at, with its first tip.
    BaseLevel* lookAtLevel(const Look& look, const std::string& code, const std::string& name) {
        BaseLevel* level = openLevel(code);
        if (!level) return nullptr;
        Screen screen(name);
        screen.level = level;
        look(screen);
        return level;
    }

    // A bridge level with its first tip, its pause menu, its result on a
    // win, then the friendly-numbers lock of a later bridge at both stages,
    // the second with its number pad.
    void tourBridgeLevelAndFriendlyLock(const Look& look) {
        BaseLevel* level = lookAtLevel(look, "KG-BND-01", "bridge level");
        ASSERT_NE(level, nullptr);
        engine::Node* pause = nullptr;
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (!pause) pause = child->getChildByTag(ZorvantaLayerBase::kPauseButtonTag);
        }
        ASSERT_NE(pause, nullptr);
        tap(pause->getParent()->convertToWorldSpace(pause->getPosition()));
        run(0.5f);
        auto* menu =
            dynamic_cast<ButtonsPanelScene*>(level->getParent()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
        ASSERT_NE(menu, nullptr);
        look({"pause menu", {menu}});
        engine::Node* resume =
            menu->getChildByTag(ButtonsPanelScene::kMenuTag)->getChildByTag(ButtonsPanelScene::kResumeTag);
        ASSERT_NE(resume, nullptr);
        tap(resume->getParent()->convertToWorldSpace(resume->getPosition()));
        run(0.5f);
        DefaultResultLayer* result = showResult(level, kLevelEndWin);
        ASSERT_NE(result, nullptr);
        look({"result won", {result}});
        result->removeFromParentAndCleanup(true);
        // The lock of a later bridge, over this one: its popup covers the level.
        BridgingLockScene* friendly = showLock(BridgingLockScene::create(wonBoard("2-FRN-01")), level);
        ASSERT_NE(friendly, nullptr);
        look({"friendly numbers lock", {friendly}});
        // The triangle slid from 8 to 10 (10 + 5), then the sum asked.
        MovingTriangleConnector* gap = friendly->getConnector();
        ASSERT_NE(gap, nullptr);
        const engine::Vec2 from = gap->convertToWorldSpace(gap->getTriangle()->getPosition()) - engine::Vec2(0, 2);
        const engine::Vec2 to = from + engine::Vec2(2.5f * gap->getUnitLength(), 0);
        touch(Phase::Begin, from);
        frame();
        touch(Phase::Move, to);
        frame();
        touch(Phase::End, to);
        run(3.0f);
        ASSERT_NE(friendly->getChildByTag(BaseLockScreen::kCountDownTag), nullptr);
        look({"friendly numbers lock question", {friendly}});
        popAll();
    }

    // A balancing level with its first tip and its result on a loss, a fire
    // and water level with its first tip, and the beam-balance lock.
    void tourBalancingAndFireLevelsAndBeamLock(const Look& look) {
        BaseLevel* level = lookAtLevel(look, "KG-BAL-01", "balancing level");
        ASSERT_NE(level, nullptr);
        DefaultResultLayer* result = showResult(level, kLevelEndPowerExhausted);
        ASSERT_NE(result, nullptr);
        look({"result lost", {result}});
        director->popScene();
        run(0.1f);

        level = lookAtLevel(look, "KG-FIR-01", "fire and water level");
        ASSERT_NE(level, nullptr);
        // The lock of a later balancing level, over this one: its popup covers
        // the level. A won level's tips are gone when its lock opens, and its
        // puzzle plays in its landscape.
        engine::__NotificationCenter::getInstance()->postNotification(Tip::kExitLevel);
        GameBoard* puzzle = wonBoard("1-BAL-03");
        ASSERT_NE(puzzle, nullptr);
        puzzle->getLevelConfiguration()->setBackgroundTheme(
            level->getGameBoard()->getLevelConfiguration()->getBackgroundTheme());
        BeamBalanceLockScreen* beam = showLock(BeamBalanceLockScreen::create(puzzle), level);
        ASSERT_NE(beam, nullptr);
        look({"beam balance lock", {beam}});
        popAll();
    }

    testsupport::FakeWebPageDriver* driver = nullptr;
    std::unique_ptr<testsupport::FakeWebPageDriver::Install> driverInstall;
    testsupport::FakeOpener opener;
    std::unique_ptr<testsupport::ScopedEnv> path;
};

} // namespace screentour
