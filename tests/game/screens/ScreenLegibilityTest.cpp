// Every screen, popup and alert of the game outside its levels, on the
// game's own bundle, checked by the legibility check on each device profile
// (tests/game/shell/GameLegibility.h): the onboarding's learner list and
// e-mail page, home, its settings, the learner list with its add-learner
// popup and the parental gate, the level picker's first and last pages,
// each tab of the parents' area with its gate and the legal pages, and each
// alert. Web pages play through a fake page driver, except the printables
// tab's, whose panel the check reads as the desktop draws it. A screen with
// a fault goes to the review sheet "legibility".

#include "engine/foundation/__Integer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/SystemInfo.h"
#include "engine/ui/ScrollView.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/DataNotices.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/data/LearnerDatabase.h"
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
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ParamNames.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ScreenLegibilityTest : public bundlegame::BundleGameTest, public ::testing::WithParamInterface<const char*> {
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

    void check(const std::string& screen, const std::vector<engine::Node*>& roots = {}) {
        ledger.check(director, screen, roots, pixelsPerPoint());
    }

    template <class T> T* runningChild() {
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }

    // Checks the alert now shown as the screen of that name, then answers it
    // with its first button, as a tap does. The alert's panel is opaque and
    // holds all its texts and buttons: the screen beneath is hidden while
    // they are measured, which draws the frames at a fraction of the cost.
    void checkAlert(const std::string& screen) {
        run(0.1f);
        NativeAlertLayer* alert = runningChild<NativeAlertLayer>();
        ASSERT_NE(alert, nullptr) << screen;
        std::vector<engine::Node*> hidden;
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (child == alert || !child->isVisible() || dynamic_cast<engine::Camera*>(child)) continue;
            // The base's: a class's own visibility rules are not wanted here.
            child->Node::setVisible(false);
            hidden.push_back(child);
        }
        check(screen, {alert});
        for (engine::Node* child : hidden) child->Node::setVisible(true);
        const engine::Rect button = alert->getButtonRect(0);
        tap(alert->convertToWorldSpace(engine::Vec2(button.getMidX(), button.getMidY())));
        run(0.1f);
        EXPECT_EQ(runningChild<NativeAlertLayer>(), nullptr) << screen;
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

    void checkOnboarding();
    void checkHomeAndLearners();
    void checkPicker();
    void checkParentsArea();
    void checkAlerts();

    gamelegibility::Ledger ledger{GetParam()};
    testsupport::FakeWebPageDriver* driver = nullptr;
    std::unique_ptr<testsupport::FakeWebPageDriver::Install> driverInstall;
    testsupport::FakeOpener opener;
    std::unique_ptr<testsupport::ScopedEnv> path;
};

const int kKindergarten = 6;

// Home, its settings, the learner list, its add-learner popup and the gate
// a delete badge asks for.
void ScreenLegibilityTest::checkHomeAndLearners() {
    chooseLearner("Ben", kKindergarten);
    chooseLearner("Ana", kKindergarten);
    Home* home = pushHome(3.5f);
    ASSERT_NE(home, nullptr);
    check("home");

    home->openSettings();
    run(0.5f);
    check("settings");
    home->closeSettings(nullptr);
    run(0.2f);

    home->onChangeLearner(engine::__Integer::create(1));
    run(0.5f);
    auto* list = dynamic_cast<SelectUserLayer*>(director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag));
    ASSERT_NE(list, nullptr);
    check("learner list");

    list->showAddPopup(engine::__Integer::create(1));
    run(0.3f); // before the name field opens its keyboard
    ledger.check(director, "add learner",
                 [list](engine::Node* node) {
                     return node->getParent() == list && node->getLocalZOrder() >= SelectUserLayer::kPopupBackgroundZ;
                 },
                 pixelsPerPoint());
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
    check("parental gate", {gate});
    gate->handleBack(nullptr);
    run(0.2f);
    popAll();
}

// The onboarding of a new family in India: its learner list, then the
// e-mail page.
void ScreenLegibilityTest::checkOnboarding() {
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    // No learner yet: the embedded list opens its add-learner popup.
    director->pushScene(ConvertWebpToPng::createScene());
    run(0.3f);
    check("onboarding");
    popAll();

    // A learner, but no parent's e-mail: the e-mail page.
    chooseLearner("Ana", kKindergarten);
    zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("");
    director->pushScene(ConvertWebpToPng::createScene());
    run(0.3f);
    check("e-mail capture");
    popAll();
}

// The level picker's first page (cleared, current and locked levels) and
// its last (two digits, the last theme): the pages between differ only in
// their numbers and their theme's sky.
void ScreenLegibilityTest::checkPicker() {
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
    auto* picker = dynamic_cast<LevelPickerScene*>(director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
    ASSERT_NE(picker, nullptr);
    const int pages = static_cast<int>(picker->getPageCount());
    ASSERT_GT(pages, 1);
    check("level picker first page");
    picker->scrollToPercent(0, 100.0f);
    run(0.3f);
    check("level picker last page");
    popAll();
}

// Each tab of the parents' area in both time zones, its gate, and the
// terms and privacy pages.
void ScreenLegibilityTest::checkParentsArea() {
    chooseLearner("Ana", kKindergarten);
    {
        testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
        ParentScene* area = enterArea(true);
        ASSERT_NE(area, nullptr);
        check("parents subscribe tab");
        openTab(area, "Support");
        check("parents support tab");
        popAll();
    }
    {
        testsupport::ScopedEnv london("TZ", "Europe/London");
        // The printables page as the desktop shows it: the panel that names
        // the page and says it went to the browser (the fake opener's).
        driverInstall.reset();
        ParentScene* area = enterArea(true);
        ASSERT_NE(area, nullptr);
        check("parents printables tab");
        popAll();
        driverInstall = std::make_unique<testsupport::FakeWebPageDriver::Install>(&driver);
        area = enterArea(false);
        ASSERT_NE(area, nullptr);
        BaseParentalGateScene* gate = runningChild<BaseParentalGateScene>();
        ASSERT_NE(gate, nullptr);
        check("parents gate", {gate});
        gate->handleBack(nullptr);
        popAll();
    }
    director->pushScene(TermsLayer::createScene());
    run(0.2f);
    check("terms page");
    popAll();
    director->pushScene(PrivacyPolicyLayer::createScene());
    run(0.2f);
    check("privacy page");
    popAll();
}

// Every alert the game shows, over the screen it comes from.
void ScreenLegibilityTest::checkAlerts() {
    chooseLearner("Ana", kKindergarten);
    // Built: its buttons need not have faded in.
    Home* home = pushHome(0.2f);
    ASSERT_NE(home, nullptr);

    // Over the home screen.
    setReachable(false);
    home->onOurAppsButtonClicked(engine::__Integer::create(1));
    checkAlert("alert other apps offline");
    setReachable(true);
    ZorvantaUtil::getInstance()->showRatingPromptWithSelector(nullptr, nullptr);
    checkAlert("alert rating prompt");
    // What a launch tells of the saved progress.
    LearnerDatabaseState repaired;
    repaired.workingCopy = engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    repaired.damagedCopy = repaired.workingCopy + ".damaged-2026-03-01-2";
    repaired.salvaged.learners = 3;
    repaired.salvaged.levelRows = 12;
    repaired.salvaged.attempts = 597;
    repaired.salvaged.unreadable = true;
    for (const auto& [screen, notice] :
         {std::pair<std::string, DataNotice>{"alert progress repaired", learnerDatabaseNotice(repaired)},
          {"alert progress not saved",
           learnerDatabaseNotice(LearnerDatabaseState{repaired.workingCopy, "", {}, StorageProblem::read_only})},
          {"alert launch failed",
           launchFailureNotice(DatabaseBootstrapError("no space", StorageProblem::full,
                                                      engine::FileUtils::getInstance()->getWritablePath()))}}) {
        ASSERT_FALSE(notice.empty()) << screen;
        engine::NativeAlert::show(notice.title, notice.message, screen == "alert launch failed" ? "Quit" : "OK");
        checkAlert(screen);
    }

    // The learner list and its popup.
    home->onChangeLearner(engine::__Integer::create(1));
    run(0.5f);
    auto* list = dynamic_cast<SelectUserLayer*>(director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag));
    ASSERT_NE(list, nullptr);
    list->onStudentCreated(nullptr);
    checkAlert("alert learner not made");
    list->showAddPopup(engine::__Integer::create(1));
    run(0.3f);
    list->getNameEditBox()->setText("");
    list->validateAndCreateStudent();
    checkAlert("alert blank learner name");
    list->getNameEditBox()->setText("Ana");
    list->validateAndCreateStudent();
    checkAlert("alert learner name taken");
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
        checkAlert("alert invalid e-mail");
        form->unsubscribeUser();
        checkAlert("alert unsubscribed");
        // The two answers of the sign-up's server, which no test server gives here.
        engine::NativeAlert::show(LocalizationSystem::localize("Confirmation Required")->getCString(),
                                  LocalizationSystem::localize("Click on the link sent to verify your email id")->getCString(),
                                  "Ok");
        checkAlert("alert confirm e-mail");
        engine::NativeAlert::show(
            LocalizationSystem::localize("Try Again")->getCString(),
            LocalizationSystem::localize("The sign-up for the reports did not go through. Please try again later.")
                ->getCString(),
            "Ok");
        checkAlert("alert sign-up failed");
        // The sign-up's alerts leave the tabs' touches off, as an answer
        // pending would: the tab is switched as the area switches it.
        area->getTabbedPanel()->selectTabByName("Support", false);
        run(0.6f);
        auto* feedback = dynamic_cast<FeedbackParentView*>(area->getChildByTag(ParentScene::kContentTag));
        ASSERT_NE(feedback, nullptr);
        feedback->onCopyDeviceInfoTouched(engine::__Integer::create(1));
        checkAlert("alert device info copied");
        popAll();
    }
    setReachable(false);
    {
        testsupport::ScopedEnv london("TZ", "Europe/London");
        ASSERT_NE(enterArea(true), nullptr);
        checkAlert("alert printables offline");
        popAll();
    }
    director->pushScene(TermsLayer::createScene());
    checkAlert("alert terms offline");
    popAll();
    director->pushScene(PrivacyPolicyLayer::createScene());
    checkAlert("alert privacy offline");
    popAll();
}

// Two cases a profile: the set-up of the game's view and data costs about as
// much as the screens of one.
TEST_P(ScreenLegibilityTest, TheChildsScreens) {
    launch(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    checkOnboarding();
    ASSERT_FALSE(HasFatalFailure());
    checkHomeAndLearners();
    ASSERT_FALSE(HasFatalFailure());
    checkPicker();
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

TEST_P(ScreenLegibilityTest, TheParentsScreensAndEveryAlert) {
    launch(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    checkParentsArea();
    ASSERT_FALSE(HasFatalFailure());
    checkAlerts();
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenLegibilityTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
