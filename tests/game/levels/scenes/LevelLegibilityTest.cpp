// The game's levels on its own bundle, checked by the legibility check on
// each device profile (tests/game/shell/GameLegibility.h): the first level of
// each kind (bridge, balancing, fire and water) as it opens with its first
// tip, the pause menu over a level, the result of a won and of a lost level,
// and both lock screens; and levels of each kind played through, their
// pieces (LevelPieces.h) checked where the player stands at each gap, while
// a beam swings from one end of its range to the other, and at the win. A
// screen with a fault goes to the review sheet "legibility".

#include "engine/scene/Scene.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/board/GameBoard.h"
#include "game/tips/Tip.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/ObjectBuilders.h"
#include "game/levels/connectors/Chain.h"
#include "tests/game/levels/DrawnShapes.h"
#include "tests/game/levels/scenes/LevelPieces.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/game/shell/ScreenTour.h"
#include "tests/support/ParamNames.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class LevelLegibilityTest : public screentour::ScreenTourTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ScreenTourTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        launch(GetParam());
        if (HasFatalFailure()) return;
        chooseLearner("Ana", 6);
        // A tip dims the level under its mask and raises what it shows above it.
        ledger.setModal([](engine::Node* node) {
            return node->getTag() == Tip::kMaskTag && dynamic_cast<Mask*>(node) != nullptr;
        });
    }

    void check(const std::string& screen, const std::vector<engine::Node*>& roots = {}) {
        ledger.check(director, screen, roots, pixelsPerPoint());
    }

    // The level's whole screen, with the pieces of the moment.
    void checkLevel(const std::string& screen, BaseLevel* level) {
        ledger.check(director, screen, levelpieces::piecesOf(level, levelpieces::Moment::Play),
                     &levelpieces::coversPieces, pixelsPerPoint());
    }

    // A screen of the tour: a level's whole screen with its pieces, else the
    // screen's subtrees.
    void look(const screentour::Screen& screen) {
        if (screen.level) {
            checkLevel(screen.name, screen.level);
        } else {
            check(screen.name, screen.roots);
        }
    }

    // Only the level's pieces of the moment, as a level played through shows them.
    void checkPieces(const std::string& screen, BaseLevel* level, levelpieces::Moment moment = levelpieces::Moment::Play) {
        ledger.check(director, screen, levelpieces::piecesOf(level, moment), &levelpieces::coversPieces,
                     pixelsPerPoint(), true);
    }

    static bool won(BaseLevel* level) { return level->getGameBoard()->getEndReason() == kLevelEndWin; }

    // Runs the level until its player stands at an open gap (which it
    // returns) or the level is won (null).
    Connector* untilAtAGapOrWon(BaseLevel* level) {
        for (int i = 0; i < 60 * 30; ++i) {
            if (won(level)) return nullptr;
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (player && player->getState() != Player::kMoving) {
                for (Connector* gap : levelpieces::openGaps(level)) {
                    if (gap->getRightPost().x > player->getPositionX()) return gap;
                }
            }
            run(1.0f / 60);
        }
        ADD_FAILURE() << "the player neither reached a gap nor won";
        return nullptr;
    }

    // The free objects of the level of that value.
    static std::vector<UserInputObject*> looseObjects(BaseLevel* level, int value) {
        std::vector<UserInputObject*> found;
        for (engine::Node* child : level->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getTag() == kTagUserInputObject && (value == 0 || object->getValue() == value)) {
                found.push_back(object);
            }
        }
        return found;
    }

    // The gap filled as a child fills it: with a block of its number, glued
    // from two when none has it.
    void fillGap(BaseLevel* level, SimpleConnector* gap) {
        const int need = gap->getRequiredValue();
        if (looseObjects(level, need).empty()) {
            const std::vector<UserInputObject*> blocks = looseObjects(level, 0);
            UserInputObject* onto = nullptr;
            UserInputObject* glued = nullptr;
            for (UserInputObject* a : blocks) {
                for (UserInputObject* b : blocks) {
                    if (a != b && !onto && a->getValue() + b->getValue() == need) {
                        onto = a;
                        glued = b;
                    }
                }
            }
            ASSERT_NE(onto, nullptr) << "no two blocks make " << need;
            // Both leave the level: the glued block takes their place.
            onto->onConsume(glued);
            run(0.1f);
        }
        const std::vector<UserInputObject*> fits = looseObjects(level, need);
        ASSERT_FALSE(fits.empty()) << "no block of " << need;
        fits.front()->snapToConnector(gap);
        run(0.1f);
    }

    // Water pumped and thrown until the fire is out.
    void putOut(BaseLevel* level, FireConnector* fire) {
        auto* pump = dynamic_cast<WaterFactory*>(level->getParent()->getChildByTag(kTagWaterFactory));
        auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
        ASSERT_TRUE(pump && nozzle);
        for (int i = 0; i < 12 && !fire->isOccupied(); ++i) {
            pump->onTapped();
            run(0.2f);
            nozzle->onLaunchButtonClicked();
            run(2.5f);
        }
        ASSERT_TRUE(fire->isOccupied()) << "the fire is still burning";
    }

    // The beam held at that angle (degrees, the node's sense) while its
    // chains and weights settle under it.
    void holdBeam(BeamBalanceConnector* beam, float degrees) {
        b2Body* body = beam->getBody();
        ASSERT_NE(body, nullptr);
        for (int i = 0; i < 90; ++i) {
            body->SetTransform(body->GetPosition(), -degrees * 0.017453292f);
            body->SetAngularVelocity(0.0f);
            run(1.0f / 60);
        }
    }

    // The balancing level of that code, opened and run until its player
    // stands at its beam; null when it does not.
    BeamBalanceConnector* openAtBeam(const std::string& code, BaseLevel** level) {
        *level = openLevel(code);
        return *level ? dynamic_cast<BeamBalanceConnector*>(untilAtAGapOrWon(*level)) : nullptr;
    }

    // The level's one loose object of that value (any, for 0) hung on the
    // beam's lighter pan.
    void hangOnLighterPan(BaseLevel* level, BeamBalanceConnector* beam, int value) {
        auto* first = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(0));
        auto* second = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(1));
        ASSERT_TRUE(first && second);
        Chain* lighter = first->getTotalHangingValue() < second->getTotalHangingValue() ? first : second;
        const std::vector<UserInputObject*> loose = looseObjects(level, value);
        ASSERT_EQ(loose.size(), 1u);
        loose[0]->setPosition(lighter->getPosition());
        loose[0]->snapToConnector(beam);
    }

    gamelegibility::Ledger ledger{GetParam()};
};

// A bridge level with its first tip, its pause menu, its result on a win,
// then the friendly-numbers lock of a later bridge at both stages.
TEST_P(LevelLegibilityTest, ABridgeLevelItsPauseMenuAWinAndTheFriendlyNumbersLock) {
    tourBridgeLevelAndFriendlyLock([this](const screentour::Screen& screen) { look(screen); });
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

// The beam's two sums as drawn: apart, on the beam (the labels' boxes,
// turned with it), clear of every link of its chains that shows (a link
// that swings in under the beam passes behind it and its sums), their
// glyphs neither covered nor cut by the window nor too small; and every
// number hanging on it on its weight's plate (its ink as drawn), not covered.
void expectSumsApartAndNumbersOnPlates(engine::Director* director, BaseLevel* level, BeamBalanceConnector* beam,
                                       float pixelsPerPoint) {
    auto* left = dynamic_cast<engine::Label*>(beam->getChildByTag(BeamBalanceConnector::kLeftLabelTag));
    auto* right = dynamic_cast<engine::Label*>(beam->getChildByTag(BeamBalanceConnector::kRightLabelTag));
    ASSERT_TRUE(left && right);
    ASSERT_FALSE(left->getString().empty());
    ASSERT_FALSE(right->getString().empty());
    EXPECT_FALSE(drawnshapes::quadsMeet(drawnshapes::worldQuad(left), drawnshapes::worldQuad(right)))
        << "\"" << left->getString() << "\" meets \"" << right->getString() << "\"";
    for (engine::Label* sum : {left, right}) {
        EXPECT_TRUE(drawnshapes::quadWithin(sum, beam)) << "\"" << sum->getString() << "\" runs off the beam";
    }
    for (ssize_t c = 0; c < beam->getChains()->count(); ++c) {
        auto* chain = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(c));
        ASSERT_NE(chain, nullptr);
        for (ssize_t k = 0; k < chain->getLinks()->count(); ++k) {
            auto* link = dynamic_cast<engine::Node*>(chain->getLinks()->getObjectAtIndex(k));
            for (engine::Label* sum : {left, right}) {
                EXPECT_FALSE(drawnshapes::quadsMeet(drawnshapes::worldQuad(sum), drawnshapes::worldQuad(link)) &&
                             !drawnshapes::drawnBefore(link, beam))
                    << "\"" << sum->getString() << "\" lies under link " << k << " of chain " << c
                    << ", the beam at " << beam->getRotation() << " degrees";
            }
        }
    }
    legibility::Settings settings;
    settings.roots = {level};
    settings.pixelsPerPoint = pixelsPerPoint;
    const legibility::Report report = legibility::inspect(director, settings);
    std::vector<std::string> subjects;
    for (const legibility::TextMeasure& text : report.texts) {
        auto* weight = dynamic_cast<Weight*>(text.label ? text.label->getParent() : nullptr);
        if (text.label == left || text.label == right) {
            subjects.push_back(text.subject);
        } else if (weight && weight->getTag() == kTagHeldUserInputObject) {
            subjects.push_back(text.subject);
            EXPECT_TRUE(drawnshapes::onPlate(weight, drawnshapes::pixelsToWorld(director, text.pixels)));
        }
    }
    EXPECT_GE(subjects.size(), 5u) << "the sums and the numbers of what hangs: " << report.describe();
    for (const std::string& subject : subjects) {
        for (legibility::Rule rule : {legibility::Rule::Overlap, legibility::Rule::Covered,
                                      legibility::Rule::OutsideWindow, legibility::Rule::SmallText}) {
            EXPECT_FALSE(report.has(rule, subject)) << legibility::ruleName(rule) << " " << subject << "\n"
                                                    << report.describe();
        }
    }
    // The screen of a failure, its texts' problems framed, for a person to look at.
    if (::testing::Test::HasFailure()) {
        legibility::keepPicture(director, report, "legibility", "5-SUB-01 sums " + std::to_string(beam->getRotation()));
    }
}

// A balancing level with its first tip and its result on a loss, a fire
// and water level with its first tip, and the beam-balance lock.
TEST_P(LevelLegibilityTest, ABalancingLevelALossAFireLevelAndTheBeamBalanceLock) {
    tourBalancingAndFireLevelsAndBeamLock([this](const screentour::Screen& screen) { look(screen); });
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

// Two bridge levels played through: one whose gap takes two logs glued,
// one with two gaps, the player walking from the first to the second.
TEST_P(LevelLegibilityTest, ABridgeLevelsPiecesShowAtEachGapAndAtTheWin) {
    for (const char* code : {"KG-ADD-01", "KG-BND-02"}) {
        BaseLevel* level = openLevel(code);
        ASSERT_NE(level, nullptr) << code;
        checkPieces(std::string(code) + " start", level);
        int at = 0;
        while (Connector* gap = untilAtAGapOrWon(level)) {
            ASSERT_LT(++at, 5) << code;
            checkPieces(std::string(code) + " gap " + std::to_string(at), level);
            auto* simple = dynamic_cast<SimpleConnector*>(gap);
            ASSERT_NE(simple, nullptr) << code;
            fillGap(level, simple);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(won(level)) << code;
        checkPieces(std::string(code) + " win", level, levelpieces::Moment::Win);
        director->popScene();
        run(0.1f);
    }
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

// A balancing level played through: its beam at rest tipped to the heavier
// side, held at the other end of its swing, level once the weight that
// balances it hangs on the lighter pan, and the win.
TEST_P(LevelLegibilityTest, ABeamsPansShowThroughItsWholeSwingAndAtTheWin) {
    BaseLevel* level = nullptr;
    BeamBalanceConnector* beam = openAtBeam("KG-BAL-01", &level);
    ASSERT_NE(beam, nullptr);
    run(2.0f);
    checkPieces("KG-BAL-01 beam at rest", level);
    const float rest = beam->getRotation();
    holdBeam(beam, -rest);
    checkPieces("KG-BAL-01 beam held at the other end", level);
    if (HasFatalFailure()) return;
    // The loose weight onto the lighter pan.
    hangOnLighterPan(level, beam, 0);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 60 * 6 && !beam->isOccupied(); ++i) run(1.0f / 60);
    ASSERT_TRUE(beam->isOccupied());
    // Solved: no tip dims the level any more.
    for (engine::Node* child : level->getChildren()) {
        EXPECT_FALSE(child->getTag() == Tip::kMaskTag && child->isVisible()) << "a tip's mask still shows";
    }
    checkPieces("KG-BAL-01 beam balanced", level);
    ASSERT_EQ(untilAtAGapOrWon(level), nullptr);
    ASSERT_TRUE(won(level));
    checkPieces("KG-BAL-01 win", level, levelpieces::Moment::Win);
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

// The balancing level with the longest sums: at the start, the beam at rest
// tipped to the heavier side, and once the weight that balances it hangs on
// the lighter pan, the beam level: the two sums lie apart and clear of the
// chains, the numbers on their plates.
TEST_P(LevelLegibilityTest, TheLongestSumsStandApartFromEachOtherAndTheChains) {
    BaseLevel* level = nullptr;
    BeamBalanceConnector* beam = openAtBeam("5-SUB-01", &level);
    ASSERT_NE(beam, nullptr);
    run(5.0f);
    EXPECT_GT(std::fabs(beam->getRotation()), 25.0f);
    {
        SCOPED_TRACE("at the start");
        expectSumsApartAndNumbersOnPlates(director, level, beam, pixelsPerPoint());
    }
    if (HasFatalFailure()) return;
    // Level, its chains settled, then the weight that balances it on the
    // lighter pan; looked at before the player, setting off over it, takes
    // the view along.
    holdBeam(beam, 0.0f);
    hangOnLighterPan(level, beam, 150);
    if (HasFatalFailure()) return;
    b2Body* body = beam->getBody();
    for (int i = 0; i < 30; ++i) {
        body->SetTransform(body->GetPosition(), 0.0f);
        body->SetAngularVelocity(0.0f);
        run(1.0f / 60);
    }
    ASSERT_TRUE(beam->isOccupied());
    beam->updatePanLabels();
    SCOPED_TRACE("balanced");
    expectSumsApartAndNumbersOnPlates(director, level, beam, pixelsPerPoint());
}

// A fire and water level with two fires, the player walking from the first
// to the second once it is out.
TEST_P(LevelLegibilityTest, AFireLevelsPiecesShowAtEachFireAndAtTheWin) {
    BaseLevel* level = openLevel("KG-FIR-02");
    ASSERT_NE(level, nullptr);
    checkPieces("KG-FIR-02 start", level);
    int at = 0;
    while (Connector* gap = untilAtAGapOrWon(level)) {
        ASSERT_LT(++at, 5);
        checkPieces("KG-FIR-02 fire " + std::to_string(at), level);
        auto* fire = dynamic_cast<FireConnector*>(gap);
        ASSERT_NE(fire, nullptr);
        putOut(level, fire);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(won(level));
    checkPieces("KG-FIR-02 win", level, levelpieces::Moment::Win);
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

INSTANTIATE_TEST_SUITE_P(Profiles, LevelLegibilityTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
