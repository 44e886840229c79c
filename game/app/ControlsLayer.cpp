/*
 * Creates an autoreleased layer; the board is set after init, which therefore still sees null.
 */
#include "game/app/ControlsLayer.h"

#include <new>

ControlsLayer* ControlsLayer::create(GameBoard* board) {
    auto* layer = new (std::nothrow) ControlsLayer();
    if (!layer || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->_board = board;
    layer->autorelease();
    return layer;
}
