// The game's levels on its own bundle, checked by the legibility check on
// each device profile (tests/game/shell/GameLegibility.h): the first level of
// each kind (bridge, balancing, fire and water) as it opens with its first
// tip, the pause menu over a level, the result of a won and of a lost level,
// and both lock screens. A screen with a fault goes to the review sheet
// "legibility".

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
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/support/ParamNames.h"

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

    // The learner's record of the catalogue's level of that code.
    StudentLevelModel* recordOf(const std::string& code) {
        engine::__Array* all =
            StudentLevelFacade::getInstance()->fetchAllForStudent(Session::getInstance()->getActiveStudentId());
        for (ssize_t i = 0; all && i < all->count(); ++i) {
            auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            LevelModel* level = entry ? entry->getLevel() : nullptr;
            if (level && level->getCode() && level->getCode()->_string == code) return entry;
        }
        ADD_FAILURE() << "no record of " << code;
        return nullptr;
    }

    // The level of that code, opened as the picker opens it and run until
    // its first tip shows.
    BaseLevel* openLevel(const std::string& code) {
        StudentLevelModel* record = recordOf(code);
        if (!record) return nullptr;
        engine::Scene* scene = buildLevelScene(record);
        EXPECT_NE(scene, nullptr) << code;
        if (!scene) return nullptr;
        director->pushScene(scene);
        run(2.0f); // loaded 0.1 s after its entry, its number shown and gone, its tips started
        return dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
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
    check("bridge level");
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
    check("balancing level");
    DefaultResultLayer* result = showResult(level, kLevelEndPowerExhausted);
    ASSERT_NE(result, nullptr);
    check("result lost", {result});
    director->popScene();
    run(0.1f);

    level = openLevel("KG-FIR-01");
    ASSERT_NE(level, nullptr);
    check("fire and water level");
    // The lock of a later balancing level, over this one: its popup covers the level.
    BeamBalanceLockScreen* beam = show(BeamBalanceLockScreen::create(wonBoard("1-BAL-03")), level);
    ASSERT_NE(beam, nullptr);
    check("beam balance lock", {beam});
    GAME_LEGIBILITY_SKIP_KNOWN(ledger);
}

INSTANTIATE_TEST_SUITE_P(Profiles, LevelLegibilityTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
