/*
 * Makes an autoreleased board; a caller that keeps it must retain it.
 */
#include "game/levels/GameBoard.h"

#include "game/app/base/FrameInstance.h"

GameBoard* GameBoard::create() { return createAutoreleased<GameBoard>(); }
