#include "game/levels/LevelBackground.h"

#include "game/levels/LevelPieces.h"

#include <new>

bool LevelBackgroundLayer::initForGameBoard(GameBoard* board) {
    if (!engine::Node::init()) return false;
    _board.set(board);
    setTag(kTagBackground);
    return true;
}

namespace {
template <class Theme> Theme* createTheme(GameBoard* board) {
    Theme* theme = new (std::nothrow) Theme();
    if (!theme || !theme->initForGameBoard(board)) {
        delete theme;
        return nullptr;
    }
    theme->autorelease();
    return theme;
}
} // namespace

BridgingTheme* BridgingTheme::createForGameBoard(GameBoard* board) { return createTheme<BridgingTheme>(board); }
MansionTheme* MansionTheme::createForGameBoard(GameBoard* board) { return createTheme<MansionTheme>(board); }
