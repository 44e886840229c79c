// The numbers the game writes on its own pictures, on its own bundle, drawn
// off screen on each device profile and read back: every number must stand
// out from what lies under it by 3:1 at least, by its fill alone (the
// contrast a child's eye finds between the digits and the picture, whatever
// thin outline they carry). Checked: the numbers of weights, metal boxes
// (above 20) among them, and the beam's two sums, in a balancing level and
// on the beam-balance lock in each theme's wood; the factory's number on its
// pipe; and the counts beside the power-up icons over a level's sky.

#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/Weight.h"
#include "game/shell/IconWithText.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/support/Legibility.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kLeastContrast = 3.0;

class NumberContrastTest : public bundlegame::ProfileGameTest {
protected:
    void SetUp() override {
        ProfileGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No tips: a tip's mask would dim the level's numbers.
        BaseLevel::setTipsStarter(nullptr);
    }

    // What a number is written on, for the messages; empty for a text that
    // is none of the numbers checked here.
    static std::string pieceOf(engine::Label* label) {
        engine::Node* parent = label ? label->getParent() : nullptr;
        if (auto* weight = dynamic_cast<Weight*>(parent)) {
            if (dynamic_cast<FlyingWeight*>(weight)) return "balloon";
            return std::abs(weight->getValue()) > 20 ? "metal box" : "box";
        }
        if (dynamic_cast<BeamBalanceConnector*>(parent)) return "beam";
        if (dynamic_cast<BaseFactory*>(parent)) return "factory";
        if (dynamic_cast<IconWithText*>(parent) && dynamic_cast<PowerUpPanel*>(parent->getParent())) {
            return "power-up counter";
        }
        return "";
    }

    // Every number checked here that shows in the window, measured on the
    // screen as drawn; the kinds of piece found, for the caller to expect.
    std::vector<std::string> expectNumbersStandOut(const std::string& screen) {
        legibility::Settings settings;
        settings.pixelsPerPoint = pixelsPerPoint();
        const legibility::Report report = legibility::inspect(director, settings);
        std::vector<std::string> kinds;
        bool low = false;
        for (const legibility::TextMeasure& text : report.texts) {
            const std::string piece = pieceOf(text.label);
            if (piece.empty() || text.visibleShare <= 0.0) continue;
            kinds.push_back(piece);
            EXPECT_GE(text.fillContrast, kLeastContrast)
                << screen << " on " << GetParam() << ": " << text.subject << " on a " << piece << " reads "
                << text.fillContrast << ":1";
            low = low || text.fillContrast < kLeastContrast;
        }
        if (low) legibility::keepPicture(director, report, "number-contrast", screen + "_" + GetParam());
        return kinds;
    }

    static bool has(const std::vector<std::string>& kinds, const std::string& kind) {
        for (const std::string& k : kinds) {
            if (k == kind) return true;
        }
        return false;
    }

    // Runs the level until its player stands still before a gap.
    void untilThePlayerWaits(BaseLevel* level) {
        for (int i = 0; i < 60 * 20; ++i) {
            run(1.0f / 60);
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (i > 60 && player && player->getState() != Player::kMoving) return;
        }
    }
};

// A balancing level of metal boxes (120 + 35 against 100, 55 and 40 to hang)
// at its beam: the boxes' numbers and the beam's sums over the level's
// landscape.
TEST_P(NumberContrastTest, InABalancingLevelTheMetalBoxesAndTheSumsReadOnTheirPictures) {
    BaseLevel* level = openLevel("4-ADD-01");
    ASSERT_NE(level, nullptr);
    untilThePlayerWaits(level);
    const std::vector<std::string> kinds = expectNumbersStandOut("4-ADD-01 at its beam");
    EXPECT_TRUE(has(kinds, "metal box"));
    EXPECT_TRUE(has(kinds, "beam"));
}

// The number of a block factory (a 10), written across its green pipe.
TEST_P(NumberContrastTest, TheFactorysNumberReadsOnItsPipe) {
    BaseLevel* level = openLevel("2-FRN-01");
    ASSERT_NE(level, nullptr);
    untilThePlayerWaits(level);
    EXPECT_TRUE(has(expectNumbersStandOut("2-FRN-01 at its first gap"), "factory"));
}

// The counts of all three power-ups over a level's light sky.
TEST_P(NumberContrastTest, ThePowerUpCountsReadOverALevelsSky) {
    BaseLevel* level = openLevel("KG-ADD-04");
    ASSERT_NE(level, nullptr);
    run(2.0f); // the counts pulsed and settled
    const std::vector<std::string> kinds = expectNumbersStandOut("KG-ADD-04");
    int counters = 0;
    for (const std::string& kind : kinds) counters += kind == "power-up counter";
    EXPECT_EQ(counters, 3);
}

// The beam-balance lock of the level of metal boxes, in the landscape of
// each theme: the beam is drawn in the theme's own wood.
TEST_P(NumberContrastTest, OnTheBeamLockEveryThemesBeamCarriesItsSumsReadably) {
    BaseLevel* level = openLevel("KG-BND-01");
    ASSERT_NE(level, nullptr);
    for (const char* theme : {"0", "1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(std::string("theme ") + theme);
        StudentLevelModel* record = recordOf("4-ADD-01");
        ASSERT_NE(record, nullptr);
        GameBoard* board = GameBoard::create(record);
        ASSERT_NE(board, nullptr);
        board->getLevelConfiguration()->setBackgroundTheme(theme);
        BeamBalanceLockScreen* lock = BeamBalanceLockScreen::create(board);
        ASSERT_NE(lock, nullptr);
        level->getParent()->addChild(lock, 801);
        run(2.0f);
        const std::vector<std::string> kinds = expectNumbersStandOut(std::string("4-ADD-01 lock, theme ") + theme);
        EXPECT_TRUE(has(kinds, "metal box"));
        EXPECT_TRUE(has(kinds, "beam"));
        lock->removeFromParent();
        run(0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, NumberContrastTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"),
                         testsupport::underscoredParamName);

} // namespace
