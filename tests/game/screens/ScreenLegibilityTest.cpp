// Every screen, popup and alert of the game outside its levels, on the
// game's own bundle, checked by the legibility check on each device profile
// (tests/game/shell/GameLegibility.h): the onboarding's learner list and
// e-mail page, home, its settings, the learner list with its add-learner
// popup and the parental gate, the level picker's first and last pages,
// each tab of the parents' area with its gate and the legal pages, and each
// alert. Web pages play through a fake page driver, except the printables
// tab's, whose panel the check reads as the desktop draws it. A screen with
// a fault goes to the review sheet "legibility".

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/game/shell/ScreenTour.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScreenLegibilityTest : public screentour::ScreenTourTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The screen as the tour shows it, checked. An alert's panel is opaque
    // and holds all its texts and buttons: the screen beneath is hidden
    // while they are measured, which draws the frames at a fraction of the
    // cost.
    void look(const screentour::Screen& screen) {
        if (screen.alert) {
            std::vector<engine::Node*> hidden;
            for (engine::Node* child : director->getRunningScene()->getChildren()) {
                if (child == screen.alert || !child->isVisible() || dynamic_cast<engine::Camera*>(child)) continue;
                // The base's: a class's own visibility rules are not wanted here.
                child->Node::setVisible(false);
                hidden.push_back(child);
            }
            ledger.check(director, screen.name, screen.roots, pixelsPerPoint());
            for (engine::Node* child : hidden) child->Node::setVisible(true);
        } else if (screen.inScope) {
            ledger.check(director, screen.name, screen.inScope, pixelsPerPoint());
        } else {
            ledger.check(director, screen.name, screen.roots, pixelsPerPoint());
        }
    }

    const screentour::Look looking = [this](const screentour::Screen& screen) { look(screen); };
    gamelegibility::Ledger ledger{GetParam()};
};

// Two cases a profile: the set-up of the game's view and data costs about as
// much as the screens of one.
TEST_P(ScreenLegibilityTest, TheChildsScreens) {
    launch(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    tourOnboarding(looking);
    ASSERT_FALSE(HasFatalFailure());
    tourHomeAndLearners(looking);
    ASSERT_FALSE(HasFatalFailure());
    tourPicker(looking);
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

TEST_P(ScreenLegibilityTest, TheParentsScreensAndEveryAlert) {
    launch(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    tourParentsArea(looking);
    ASSERT_FALSE(HasFatalFailure());
    tourAlerts(looking);
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenLegibilityTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
