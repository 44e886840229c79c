// The game's levels on its own bundle, checked by the legibility check on
// each device profile (tests/game/shell/GameLegibility.h): the first level of
// each kind (bridge, balancing, fire and water) as it opens with its first
// tip, the pause menu over a level, the result of a won and of a lost level,
// and both lock screens; and levels of each kind played through, their
// pieces (LevelPieces.h) checked where the player stands at each gap, while
// a beam swings from one end of its range to the other, and at the win. A
// screen with a fault goes to the review sheet "legibility".

#include "engine/scene/Scene.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/tips/Tip.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/ObjectBuilders.h"
#include "tests/game/levels/scenes/LevelPieces.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/support/ParamNames.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class LevelLegibilityTest : public bundlegame::BundleGameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        BundleGameTest::SetUp();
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

    // A board of the level of that code, as a lock screen takes it once
    // the level is won; the lock's puzzle is the board's own.
    GameBoard* wonBoard(const std::string& code) {
        StudentLevelModel* record = recordOf(code);
        GameBoard* board = record ? GameBoard::create(record) : nullptr;
        EXPECT_NE(board, nullptr) << code;
        if (board) board->setEndReason(kLevelEndWin);
        return board;
    }

    // The level ended for that reason, its result shown as the level shows
    // it, its points counted and its first star shown.
    DefaultResultLayer* showResult(BaseLevel* level, int reason) {
        level->getGameBoard()->setEndReason(reason);
        DefaultResultLayer* result = DefaultResultLayer::show(level->getParent(), level->getGameBoard());
        run(2.0f);
        return result;
    }

    template <class T> T* show(T* lock, BaseLevel* level) {
        if (lock) level->getParent()->addChild(lock, 801);
        run(1.0f);
        return lock;
    }

    gamelegibility::Ledger ledger{GetParam()};
};

// A bridge level with its first tip, its pause menu, its result on a win,
// then the friendly-numbers lock of a later bridge at both stages.
TEST_P(LevelLegibilityTest, ABridgeLevelItsPauseMenuAWinAndTheFriendlyNumbersLock) {
    BaseLevel* level = openLevel("KG-BND-01");
    ASSERT_NE(level, nullptr);
    checkLevel("bridge level", level);
    engine::Node* pause = nullptr;
    for (engine::Node* child : level->getParent()->getChildren()) {
        if (!pause) pause = child->getChildByTag(ZorvantaLayerBase::kPauseButtonTag);
    }
    ASSERT_NE(pause, nullptr);
    tap(pause->getParent()->convertToWorldSpace(pause->getPosition()));
    run(0.5f);
    auto* menu = dynamic_cast<ButtonsPanelScene*>(level->getParent()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
    ASSERT_NE(menu, nullptr);
    check("pause menu", {menu});
    engine::Node* resume = menu->getChildByTag(ButtonsPanelScene::kMenuTag)->getChildByTag(ButtonsPanelScene::kResumeTag);
    ASSERT_NE(resume, nullptr);
    tap(resume->getParent()->convertToWorldSpace(resume->getPosition()));
    run(0.5f);
    DefaultResultLayer* result = showResult(level, kLevelEndWin);
    ASSERT_NE(result, nullptr);
    check("result won", {result});
    result->removeFromParentAndCleanup(true);
    // The lock of a later bridge, over this one: its popup covers the level.
    BridgingLockScene* friendly = show(BridgingLockScene::create(wonBoard("2-FRN-01")), level);
    ASSERT_NE(friendly, nullptr);
    check("friendly numbers lock", {friendly});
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
    check("friendly numbers lock question", {friendly});
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

// A balancing level with its first tip and its result on a loss, a fire
// and water level with its first tip, and the beam-balance lock.
TEST_P(LevelLegibilityTest, ABalancingLevelALossAFireLevelAndTheBeamBalanceLock) {
    BaseLevel* level = openLevel("KG-BAL-01");
    ASSERT_NE(level, nullptr);
    checkLevel("balancing level", level);
    DefaultResultLayer* result = showResult(level, kLevelEndPowerExhausted);
    ASSERT_NE(result, nullptr);
    check("result lost", {result});
    director->popScene();
    run(0.1f);

    level = openLevel("KG-FIR-01");
    ASSERT_NE(level, nullptr);
    checkLevel("fire and water level", level);
    // The lock of a later balancing level, over this one: its popup covers the level.
    BeamBalanceLockScreen* beam = show(BeamBalanceLockScreen::create(wonBoard("1-BAL-03")), level);
    ASSERT_NE(beam, nullptr);
    check("beam balance lock", {beam});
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
    BaseLevel* level = openLevel("KG-BAL-01");
    ASSERT_NE(level, nullptr);
    auto* beam = dynamic_cast<BeamBalanceConnector*>(untilAtAGapOrWon(level));
    ASSERT_NE(beam, nullptr);
    run(2.0f);
    checkPieces("KG-BAL-01 beam at rest", level);
    const float rest = beam->getRotation();
    holdBeam(beam, -rest);
    checkPieces("KG-BAL-01 beam held at the other end", level);
    if (HasFatalFailure()) return;
    // The loose weight onto the lighter pan.
    auto* first = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(0));
    auto* second = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(1));
    ASSERT_TRUE(first && second);
    Chain* lighter = first->getTotalHangingValue() < second->getTotalHangingValue() ? first : second;
    const std::vector<UserInputObject*> loose = looseObjects(level, 0);
    ASSERT_EQ(loose.size(), 1u);
    loose[0]->setPosition(lighter->getPosition());
    loose[0]->snapToConnector(beam);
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
