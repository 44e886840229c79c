// The parents' area scene through real touches on a headless view: the
// tabs of each time zone, the gate before each tab, and leaving.

#include "engine/ui/Button.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/ParentScene.h"
#include "game/screens/PrintablesLayer.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/screens/ParentsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parentstest::ParentsTest;

struct Zone {
    const char* tz;
    const char* first;      // the first tab, selected on entry
    const char* firstView;  // its view's class name
    const char* firstGate;  // its actions' stem
};

const Zone kZones[] = {
    {"Asia/Kolkata", "Subscribe", "ContactUsParentView", "ContactUs"},
    {"Europe/London", "Printables", "PrintablesLayer", "Printables"},
};

class ParentSceneTest : public ParentsTest {
protected:
    // Pushes the area and lets the first selection run.
    ParentScene* enter(bool gateCleared) {
        director->pushScene(ParentScene::createScene(gateCleared));
        run(0.1f);
        engine::Scene* running = director->getRunningScene();
        for (engine::Node* child : running->getChildren()) {
            if (auto* area = dynamic_cast<ParentScene*>(child)) return area;
        }
        ADD_FAILURE() << "no parents' area";
        return nullptr;
    }

    // The class name of the view shown, or "none".
    static std::string viewOf(ParentScene* area) {
        auto* view = dynamic_cast<ZorvantaLayerBase*>(area->getChildByTag(ParentScene::kContentTag));
        return view ? view->getClassName() : "none";
    }

    void tapTab(ParentScene* area, const std::string& name) {
        engine::Node* button = area->getTabbedPanel()->getChildByName(name);
        ASSERT_NE(button, nullptr) << name;
        tap(button->getParent()->convertToWorldSpace(button->getPosition()));
        run(0.05f);
    }

    void tapBack(ParentScene* area) {
        engine::Node* back = area->getTabbedPanel()->getChildByTag(ParentScene::kBackButtonTag);
        ASSERT_NE(back, nullptr);
        tap(back->getParent()->convertToWorldSpace(back->getPosition()));
        run(0.05f);
    }
};

TEST_F(ParentSceneTest, MadeClearedEachTabShowsItsViewAtOnce) {
    start("phone");
    for (const Zone& zone : kZones) {
        SCOPED_TRACE(zone.tz);
        testsupport::ScopedEnv tz("TZ", zone.tz);
        EventTracker::getInstance()->clearRecords();
        ParentScene* area = enter(true);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(ParentScene::defaultTab(), zone.first);
        // Two tabs and the back button in the row.
        EXPECT_NE(area->getTabbedPanel()->getChildByName(zone.first), nullptr);
        EXPECT_NE(area->getTabbedPanel()->getChildByName("Support"), nullptr);
        EXPECT_EQ(area->getTabbedPanel()->getChildByName(std::string(zone.first) == "Subscribe" ? "Printables"
                                                                                              : "Subscribe"),
                  nullptr);
        EXPECT_EQ(shownGate(), nullptr);
        EXPECT_EQ(viewOf(area), zone.firstView);
        EXPECT_EQ(tracked("event Parent/Start/Unknown").size(), 1u);
        EXPECT_EQ(tracked(std::string("event Parent/") + zone.firstGate + "ClearedAgeGate").size(), 1u);
        for (int i = 0; i < 2; ++i) {
            tapTab(area, "Support");
            EXPECT_EQ(viewOf(area), "FeedbackParentView");
            EXPECT_EQ(area->getCurrentTab(), "Support");
            tapTab(area, zone.first);
            EXPECT_EQ(viewOf(area), zone.firstView);
        }
        EXPECT_EQ(tracked("event Parent/FeedbackClearedAgeGate").size(), 2u);
        EXPECT_EQ(shownGate(), nullptr);
        tapBack(area);
        EXPECT_EQ(director->getSceneCount(), 1u);
        run(0.05f);
        EXPECT_EQ(tracked("event Parent/End/Unknown").size(), 1u);
    }
}

TEST_F(ParentSceneTest, NotClearedEachTabAsksTheGateAndAFailureReselectsLater) {
    start("pad");
    const Zone& zone = kZones[1];
    testsupport::ScopedEnv tz("TZ", zone.tz);
    ParentScene* area = enter(false);
    ASSERT_NE(area, nullptr);
    // The requested tab asks the gate at once; nothing is shown until it is passed.
    BaseParentalGateScene* gate = shownGate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(std::string(gate->getReason()->getCString()), "parentalGateForPrintables");
    EXPECT_EQ(viewOf(area), "none");
    EXPECT_FALSE(area->isTouchEnabled());
    EXPECT_FALSE(area->getTabbedPanel()->isTouchEnabled());

    // The back button does nothing while the gate is open.
    tapBack(area);
    EXPECT_EQ(director->getSceneCount(), 2u);

    gate->handleBack(nullptr);
    run(0.5f);
    EXPECT_EQ(tracked("event Parent/PrintablesFailedAgeGate").size(), 1u);
    EXPECT_EQ(shownGate(), nullptr);
    EXPECT_EQ(viewOf(area), "none");
    EXPECT_TRUE(area->isTouchEnabled());
    // The same tab again: the panel's selection does not change, no gate.
    tapTab(area, zone.first);
    EXPECT_EQ(shownGate(), nullptr);

    // The other tab asks; its failure reselects the first tab 0.4 s later,
    // which asks the gate for it again.
    tapTab(area, "Support");
    gate = shownGate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(std::string(gate->getReason()->getCString()), "parentalGateForFeedback");
    gate->handleBack(nullptr);
    run(0.3f);
    EXPECT_EQ(shownGate(), nullptr);
    run(0.2f);
    gate = shownGate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(std::string(gate->getReason()->getCString()), "parentalGateForPrintables");

    // Passed: the view shows, and later taps need no gate.
    gate->onGateCleared();
    run(0.5f);
    EXPECT_EQ(viewOf(area), "PrintablesLayer");
    EXPECT_TRUE(area->isGateCleared());
    EXPECT_EQ(tracked("event Parent/PrintablesClearedAgeGate").size(), 1u);
    tapTab(area, "Support");
    EXPECT_EQ(shownGate(), nullptr);
    EXPECT_EQ(viewOf(area), "FeedbackParentView");

    // Leaving: the back button works again and the scene goes.
    tapBack(area);
    EXPECT_EQ(director->getSceneCount(), 1u);
    run(0.05f);
}

TEST_F(ParentSceneTest, ALayoutOfTopStripBackgroundAndTabs) {
    for (const char* profile : {"phone", "pad-hd"}) {
        SCOPED_TRACE(profile);
        start(profile);
        testsupport::ScopedEnv tz("TZ", "Asia/Kolkata");
        ParentScene* area = enter(true);
        ASSERT_NE(area, nullptr);
        const engine::Size visible = area->getVisibleSize();
        EXPECT_NEAR(area->getViewSize().height, visible.height * 0.890625f, 1e-2f);
        EXPECT_NEAR(area->getViewSize().width, visible.width, 1e-2f);
        EXPECT_NEAR(area->getBackgroundCentre().y, area->getViewSize().height / 2, 1e-2f);
        const float t = visible.height - area->getViewSize().height;
        engine::Node* back = area->getTabbedPanel()->getChildByTag(ParentScene::kBackButtonTag);
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(back->getPositionX(), visible.width / 12, 1e-2f);
        EXPECT_NEAR(back->getPositionY(), visible.height - t / 2, 1e-2f);
        EXPECT_NEAR(back->getBoundingBox().size.height, 0.7f * t, 1e-2f);
        // The content view sits above the background, the tab row below it.
        EXPECT_EQ(area->getChildByTag(ParentScene::kContentTag)->getLocalZOrder(), 3);
        EXPECT_EQ(area->getChildByTag(ZorvantaLayerBase::kBackgroundTag)->getLocalZOrder(), 1);
        EXPECT_EQ(area->getTabbedPanel()->getLocalZOrder(), 0);
        director->popScene();
        run(0.05f);
        endView();
    }
}

} // namespace
