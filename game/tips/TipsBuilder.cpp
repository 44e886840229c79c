#include "game/tips/TipsBuilder.h"

#include "game/app/base/FrameInstance.h"

TipsBuilder* TipsBuilder::create() { return createAutoreleased<TipsBuilder>(); }

Tip* TipsBuilder::buildTips(GameBoard*) { return nullptr; }

void startLevelTips(GameBoard* board) {
    TipsBuilder* builder = TipsBuilder::create();
    if (!builder) return;
    if (Tip* first = builder->buildTips(board)) first->start();
}
