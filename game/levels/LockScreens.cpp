/*
 * Creates the lock screens and ends the level as won as soon as one enters the scene.
 */
#include "game/levels/LockScreens.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "game/levels/BaseLevel.h"
#include "game/levels/GameBoard.h"


BridgingLockScene* BridgingLockScene::create(GameBoard* board) { return createFor<BridgingLockScene>(board); }

BeamBalanceLockScreen* BeamBalanceLockScreen::create(GameBoard* board) {
    return createFor<BeamBalanceLockScreen>(board);
}
bool BaseLockScreen::initWithGameBoard(GameBoard* board) {
    // Returning false makes createFor delete the screen and return null.
    if (!board) return false;
    _board.set(board);
    return true;
}

void BaseLockScreen::onEnter() {
    engine::Node::onEnter();
    handOver(kLevelEndWin);
}

void BaseLockScreen::handOver(int endReason) {
    if (_handedOver) return;
    // Set before posting, so entering again or an observer calling back cannot post twice.
    _handedOver = true;
    // Stored first, so observers already find it on the board.
    if (GameBoard* board = getGameBoard()) board->setEndReason(endReason);
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kShowOutroScreen,
                                                                   engine::__Integer::create(endReason));
}
