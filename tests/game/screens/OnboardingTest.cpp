// The e-mail page and the onboarding through real touches on a headless
// view with fixed 1/60 s frames: the strategy's texts, when the page
// completes and what it holds, and the onboarding's way from the first
// learner and the parent's e-mail to the home screen.

#include "engine/text/Label.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/StudentFacade.h"
#include "game/screens/ConvertWebpToPng.h"
#include "game/screens/EmailCaptureLayer.h"
#include "game/screens/SelectUserLayer.h"
#include "game/screens/SubscribeMe.h"
#include "tests/game/screens/HomeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hometest::HomeTest;

// A page's owner: counts its completions.
class CompletionCounter : public engine::Ref {
public:
    void done() { ++completions; }
    int completions = 0;
};

class TestStrategy : public EmailCaptureStrategy {
public:
    // The strategy puts itself in the autorelease pool, so a test may pass a bare new without
    // releasing it. Whoever needs it after the pool is emptied must retain it.
    explicit TestStrategy(std::string title) : _title(std::move(title)) { autorelease(); }
    std::string getMessage() override { return "Reports for grown-ups"; }
    std::string getButtonTitle() override { return _title; }

private:
    std::string _title;
};

// Shows the e-mail page on the running scene and reaches into its form by tag. The form's two
// ends, an answer and "maybe later", are set off by hand, so a test can watch what the page
// records and whom it tells.
class EmailPageTest : public HomeTest {
protected:
    // A page of the strategy, completing on the counter when one is given,
    // shown on the running scene.
    EmailCaptureLayer* showPage(EmailCaptureStrategy* strategy, CompletionCounter* owner) {
        EmailCaptureLayer* page = EmailCaptureLayer::create(strategy);
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        // Without an owner neither the target nor the selector is set, which is the case where
        // completing must reach nobody.
        if (owner) {
            page->setCompletionTarget(owner);
            // The cast drops the class from the member pointer, so it may be called only on a
            // CompletionCounter; target and selector have to be set as a pair.
            page->setCompletionSelector(static_cast<SEL_CallFunc>(&CompletionCounter::done));
        }
        // Added only after the target is in place, so the page enters the stage fully set up.
        director->getRunningScene()->addChild(page);
        frames(2);
        return page;
    }

    static SubscribeMe* formOf(EmailCaptureLayer* page) {
        return dynamic_cast<SubscribeMe*>(page->getChildByTag(EmailCaptureLayer::kFormTag));
    }

    static std::string buttonTitle(EmailCaptureLayer* page) {
        engine::Node* container = formOf(page)->getChildByTag(SubscribeMe::kContainerTag);
        engine::Node* button = formOf(page)->getChildByTag(SubscribeMe::kButtonTag);
        // The button may sit directly on the form or inside its container, so the second place is
        // tried when the first has none.
        if (!button && container) button = container->getChildByTag(SubscribeMe::kButtonTag);
        auto* icon = dynamic_cast<IconWithText*>(button);
        // A missing button or label reads as "(none)", which differs from a label that is there
        // but empty.
        return icon && icon->getLabel() ? icon->getLabel()->getString() : "(none)";
    }

    void tapMaybeLater(EmailCaptureLayer* page) {
        engine::Node* later = formOf(page)->getChildByTag(SubscribeMe::kMaybeLaterTag);
        ASSERT_NE(later, nullptr);
        // The position is relative to the form, the button's parent, so it is the form that
        // converts it to a point for the touch.
        tap(formOf(page)->convertToWorldSpace(later->getPosition()));
    }
};

TEST_F(EmailPageTest, TheStrategyGivesTheMessageAndTheButtonTitleEmptyKeepsTheForms) {
    seedLevels(1);
    struct Case {
        const char* title;
        const char* shown;
    };
    // The first title replaces the form's own; the second leaves the form's "Get Reports"
    // standing.
    const Case cases[] = {{"Send me reports", "Send me reports"}, {"", "Get Reports"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EmailCaptureLayer* page = showPage(new TestStrategy(c.title), nullptr);
        ASSERT_NE(page, nullptr);
        auto* message = dynamic_cast<engine::Label*>(page->getChildByTag(EmailCaptureLayer::kMessageTag));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getString(), "Reports for grown-ups");
        EXPECT_NE(page->getChildByTag(EmailCaptureLayer::kPrivacyNoteTag), nullptr);
        EXPECT_EQ(buttonTitle(page), c.shown);
        // The page is taken down before the next case, so two pages never stand on the scene
        // together.
        page->removeFromParentAndCleanup(true);
        frame();
    }
}

TEST_F(EmailPageTest, SubscribingCompletesAQuarterSecondAfterTheAnswerSkippingAtOnce) {
    seedLevels(1);
    CompletionCounter owner;
    EmailCaptureLayer* page = showPage(new TestStrategy(""), &owner);
    ASSERT_NE(page, nullptr);
    // The form's answer came: it tells its parent.
    formOf(page)->onSubscriptionFinished();
    EXPECT_EQ(events().back(), "event Parent/EmailReportSubscribedFlow2/");
    // A quarter second is 15 frames: after 14 the owner must not have been told, and after 16,
    // about 0.27 s, it must have been.
    frames(14); // 0.23 s
    EXPECT_EQ(owner.completions, 0);
    frames(2);
    EXPECT_EQ(owner.completions, 1);

    tapMaybeLater(page);
    // The same page completes a second time, from 1 to 2, and no frames are run between the tap
    // and this check.
    EXPECT_EQ(owner.completions, 2);
    EXPECT_EQ(events().back(), "event Parent/EmailReportSkipped/");
    // The owner lives on the stack and the page holds a reference to it, so the page must go
    // before the test returns.
    page->removeFromParentAndCleanup(true);
    frame();
}

TEST_F(EmailPageTest, WithoutATargetOnlyTheEventsAreRecorded) {
    seedLevels(1);
    EmailCaptureLayer* page = showPage(new TestStrategy(""), nullptr);
    ASSERT_NE(page, nullptr);
    tapMaybeLater(page);
    formOf(page)->onSubscriptionFinished();
    // Half a second, twice the delay after an answer, so a late completion without a target has
    // had its chance to run.
    frames(30);
    const std::vector<std::string> all = events();
    EXPECT_EQ(std::count(all.begin(), all.end(), "event Parent/EmailReportSkipped/"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "event Parent/EmailReportSubscribedFlow2/"), 1);
    page->removeFromParentAndCleanup(true);
    frame();
}

TEST_F(EmailPageTest, TheTargetAndStrategyAreReleasedOnceEnteredOrNot) {
    seedLevels(1);
    // A page that never reaches the stage gets no exit call, so it has to give up its references
    // in another way; both ways are checked.
    for (bool entered : {false, true}) {
        SCOPED_TRACE(entered);
        CompletionCounter owner;
        TestStrategy* strategy = new TestStrategy("");
        // The test's own hold: the autorelease takes back the count from new, and this one keeps
        // the strategy alive to be counted at the end.
        strategy->retain();
        {
            EmailCaptureLayer* page = EmailCaptureLayer::create(strategy);
            ASSERT_NE(page, nullptr);
            // Keeps the page alive after its parent lets go of it, so its cleared members can
            // still be read.
            page->retain();
            page->setCompletionTarget(&owner);
            // One reference is the object's own from its construction, the other is the page's.
            EXPECT_EQ(owner.getReferenceCount(), 2u);
            if (entered) {
                director->getRunningScene()->addChild(page);
                frame();
                page->removeFromParentAndCleanup(true);
                // Released where the page left the stage, and cleared there.
                EXPECT_EQ(owner.getReferenceCount(), 1u);
                EXPECT_EQ(page->getCompletionTarget(), nullptr);
                EXPECT_EQ(page->getStrategy(), nullptr);
            }
            page->release();
            // A frame lets the autorelease pool empty; the strategy's pending release has to run
            // before the counts below are right.
            frame();
        }
        // Exactly 1 catches both mistakes: 2 would mean a reference left behind, and one release
        // too many would bring the stack object's count to zero.
        EXPECT_EQ(owner.getReferenceCount(), 1u);
        EXPECT_EQ(strategy->getReferenceCount(), 1u);
        strategy->release();
    }
}

// Runs the onboarding on top of the base scene. What the intro shows depends on the stored
// learners and e-mail, so tests set those first, start the onboarding, and then look for the list,
// the e-mail page or Home as the running scene.
class OnboardingTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Done before every test body, so no test starts with a raise remembered from the one
        // before.
        forgetFirstLaunchRaised();
    }

    // The onboarding scene run in place of the running one and entered.
    ConvertWebpToPng* startOnboarding() {
        engine::Scene* onboarding = ConvertWebpToPng::createScene();
        EXPECT_NE(onboarding, nullptr);
        if (!onboarding) return nullptr;
        // Pushed, so the scene below stays on the stack and the tests can get back to it with
        // popScene.
        director->pushScene(onboarding);
        frames(3);
        return dynamic_cast<ConvertWebpToPng*>(onboarding->getChildByName("convertWebPToPngLayer"));
    }

    static IntroLayer* introOf(ConvertWebpToPng* onboarding) {
        for (engine::Node* child : onboarding->getChildren()) {
            if (auto* intro = dynamic_cast<IntroLayer*>(child)) return intro;
        }
        return nullptr;
    }

    Home* runningHome() {
        engine::Scene* running = director->getRunningScene();
        // Null stands both for no running scene and for one without a Home, so a test can ask at
        // any moment.
        return running ? dynamic_cast<Home*>(running->getChildByName("Home")) : nullptr;
    }

    static void setEmail(const std::string& email) {
        zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail(email);
    }
};

TEST_F(OnboardingTest, WithALearnerAndAnEmailItSlidesOutAtOnceToAFadingHome) {
    seedLevels(1);
    setEmail("parent@example.org");
    ConvertWebpToPng* onboarding = startOnboarding();
    ASSERT_NE(onboarding, nullptr);
    IntroLayer* intro = introOf(onboarding);
    ASSERT_NE(intro, nullptr);
    // Neither page is wanted, as both the learner and the e-mail are already there.
    EXPECT_EQ(intro->getChildByTag(IntroLayer::kLearnerListTag), nullptr);
    EXPECT_EQ(intro->getChildByTag(IntroLayer::kEmailPageTag), nullptr);
    frames(2);
    EXPECT_LT(intro->getPositionX(), 0.0f); // sliding
    // With the frames before, 19 have run, about 0.3 s, by which time the slide must have ended in
    // Home.
    frames(14);
    Home* home = runningHome();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->isNewStudent());
    frames(3);
    IconWithText* play = iconByTag(home, Home::kPlayTag);
    ASSERT_NE(play, nullptr);
    // Three frames into the fade the icon is still almost clear; 2.5 s later it must be fully
    // opaque.
    EXPECT_LT(play->getIconSprite()->getOpacity(), 30);
    frames(150);
    EXPECT_EQ(play->getIconSprite()->getOpacity(), 255);
    const std::vector<std::string> all = events();
    EXPECT_EQ(std::count(all.begin(), all.end(), "event Setup/LoginStudent/"), 1);
}

TEST_F(OnboardingTest, WithoutLearnersTheEmbeddedListOpensItsPopup) {
    seedLevels(1);
    runOnDatabase("delete from Students;");
    // The rows and the session can each name a learner, so both are emptied.
    Session::getInstance()->clearActiveStudent();
    ConvertWebpToPng* onboarding = startOnboarding();
    ASSERT_NE(onboarding, nullptr);
    frames(3);
    IntroLayer* intro = introOf(onboarding);
    ASSERT_NE(intro, nullptr);
    auto* list = dynamic_cast<SelectUserLayer*>(intro->getChildByTag(IntroLayer::kLearnerListTag));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEmbedded());
    EXPECT_EQ(list->getLocalZOrder(), IntroLayer::kLearnerListZ);
    EXPECT_EQ(std::string(list->getTitle()->getCString()), "Add Learner");
    // No touch has been sent, so the popup has opened by itself.
    EXPECT_NE(list->getChildByTag(SelectUserLayer::kPopupTitleTag), nullptr);
    // The onboarding stays the running scene while there is no learner to go home with.
    EXPECT_EQ(director->getRunningScene(), onboarding->getParent());
}

TEST_F(OnboardingTest, AnEmptyOrRemovedEmailShowsTheCapturePageThenHome) {
    seedLevels(1);
    // The marker "email_removed" is a stored text and yet must count as no address, just like the
    // empty one.
    for (const char* email : {"", "email_removed"}) {
        SCOPED_TRACE(email);
        setEmail(email);
        ConvertWebpToPng* onboarding = startOnboarding();
        ASSERT_NE(onboarding, nullptr);
        IntroLayer* intro = introOf(onboarding);
        ASSERT_NE(intro, nullptr);
        auto* page = dynamic_cast<EmailCaptureLayer*>(intro->getChildByTag(IntroLayer::kEmailPageTag));
        ASSERT_NE(page, nullptr);
        auto* message = dynamic_cast<engine::Label*>(page->getChildByTag(EmailCaptureLayer::kMessageTag));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getString(),
                  "As your kids play numbers, you will get regular progress reports (coming soon)");
        EXPECT_EQ(page->getCompletionTarget(), intro);
        // Skipped: the page is cut off and the layer slides out to home.
        engine::Node* later = page->getChildByTag(EmailCaptureLayer::kFormTag)->getChildByTag(SubscribeMe::kMaybeLaterTag);
        ASSERT_NE(later, nullptr);
        tap(later->getParent()->convertToWorldSpace(later->getPosition()));
        frame();
        // With the target gone, a completion that comes late from this page cannot send the intro
        // home again.
        EXPECT_EQ(page->getCompletionTarget(), nullptr);
        frames(20);
        ASSERT_NE(runningHome(), nullptr);
        // Takes Home off the stack, so the second round starts its own onboarding and does not
        // find the Home of the first.
        director->popScene();
        frames(2);
    }
}

TEST_F(OnboardingTest, GoingHomeBeforeTheIntroFinishedDoesNothing) {
    seedLevels(1);
    ConvertWebpToPng* onboarding = ConvertWebpToPng::create();
    ASSERT_NE(onboarding, nullptr);
    // The layer is never added to a scene, so this hold is what keeps it alive through the frames
    // below.
    auto held = holdReference(onboarding);
    engine::Scene* running = director->getRunningScene();
    onboarding->goHome();
    frames(2);
    EXPECT_FALSE(onboarding->isFinished());
    // An unfinished onboarding must leave the stack alone, even when goHome is called on it
    // directly.
    EXPECT_EQ(director->getRunningScene(), running);
}

TEST_F(OnboardingTest, FirstLaunchIsRaisedOncePerInstallation) {
    seedLevels(1);
    setEmail("parent@example.org");
    // Set up before anything is raised: the names pile up over the whole test, so the counts below
    // are running totals.
    hometest::RaisedEventNames raised;
    // The launch steps raised it already for this installation.
    ASSERT_TRUE(zorvanta::configuration::AppConfiguration::getInstance()->isFirstUse());
    EXPECT_TRUE(raiseFirstLaunchOnce());
    ASSERT_NE(startOnboarding(), nullptr);
    frames(20);
    // The raise just above is the one counted; the onboarding that followed must have added none.
    EXPECT_EQ(std::count(raised.names.begin(), raised.names.end(), "First Launch"), 1);

    // A later start of this installation raises nothing.
    forgetFirstLaunchRaised();
    countLaunch();
    director->popScene();
    frames(2);
    ASSERT_NE(startOnboarding(), nullptr);
    frames(20);
    EXPECT_EQ(std::count(raised.names.begin(), raised.names.end(), "First Launch"), 1);

    // The onboarding raises it itself when nothing did before.
    zorvanta::configuration::setConfigurationValue(zorvanta::configuration::kAppUsageKey, "");
    forgetFirstLaunchRaised();
    director->popScene();
    frames(2);
    ASSERT_NE(startOnboarding(), nullptr);
    frames(2);
    // One from the first part and one raised by this onboarding itself, as nothing called
    // raiseFirstLaunchOnce from the test this time.
    EXPECT_EQ(std::count(raised.names.begin(), raised.names.end(), "First Launch"), 2);
}

} // namespace
