// Every screen a child or a parent reaches (tests/game/shell/ScreenTour.h)
// in each of the game's languages, on a phone and on a high-resolution pad:
// every text shows, each of its characters drawn by a glyph of the face that
// draws it rather than the face's placeholder (often an empty one), and the
// text lies inside the window and inside the button it stands on. The
// legibility check measures these on the scene graph, without drawing
// (texts alone, tests/game/shell/GameLegibility.h); a failure names the
// screen, the profile, the language, the text and its font.

#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/game/shell/ScreenTour.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The languages the game ships, and the smallest and the largest profile.
const char* const kLanguages[] = {"en-US", "ru", "ja", "zh-Hans"};
const char* const kTextProfiles[] = {"phone", "pad-hd"};

class ScreenTextsTest : public screentour::ScreenTourTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ScreenTourTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        launch(GetParam());
    }

    // The game as a new family finds it, for the next language: no learner,
    // and no rating prompt shown yet in this run.
    void startAgain() {
        engine::__Array* learners = StudentFacade::getInstance()->fetchAllStudents();
        for (ssize_t i = 0; learners && i < learners->count(); ++i) {
            if (auto* learner = dynamic_cast<StudentModel*>(learners->getObjectAtIndex(i))) {
                StudentFacade::getInstance()->deleteStudent(learner->getLogin());
            }
        }
        Session::getInstance()->clearActiveStudent();
        ZorvantaUtil::getInstance()->release();
    }
};

// One case a profile, the languages one after another: the game's launch
// and its pictures, loaded once, cost more than the screens of a language.
TEST_P(ScreenTextsTest, EveryScreenInEveryLanguage) {
    std::string known;
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        std::string error;
        ASSERT_TRUE(LocalizationSystem::selectLanguage(language, &error)) << error;
        gamelegibility::Ledger ledger(GetParam(), gamelegibility::Ledger::Measure::TextsAlone, language);
        const screentour::Look look = [this, &ledger](const screentour::Screen& screen) {
            if (screen.inScope) {
                ledger.check(director, screen.name, screen.inScope, pixelsPerPoint());
            } else {
                ledger.check(director, screen.name, screen.roots, pixelsPerPoint());
            }
        };
        tourOnboarding(look);
        ASSERT_FALSE(HasFatalFailure());
        tourHomeAndLearners(look);
        ASSERT_FALSE(HasFatalFailure());
        tourPicker(look);
        ASSERT_FALSE(HasFatalFailure());
        tourParentsArea(look);
        ASSERT_FALSE(HasFatalFailure());
        tourAlerts(look);
        ASSERT_FALSE(HasFatalFailure());
        // The levels, for a learner who has every grade's.
        chooseLearner("Ana", screentour::kKindergarten);
        tourBridgeLevelAndFriendlyLock(look);
        ASSERT_FALSE(HasFatalFailure());
        tourBalancingAndFireLevelsAndBeamLock(look);
        ASSERT_FALSE(HasFatalFailure());
        ledger.expectNoMendedFaults();
        known += ledger.knownFaultsSeen();
        startAgain();
    }
    if (!known.empty() && !HasFailure()) GTEST_SKIP() << "known faults:\n" << known;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenTextsTest, ::testing::ValuesIn(kTextProfiles),
                         testsupport::underscoredParamName);

} // namespace
