#pragma once

#include "game/app/ZorvantaLayerBase.h"

class GameBoard;

// The controls over a level (pause button and menu, title, power-up panel).
// This form keeps the board and the class name; level play fills it in.
class ControlsLayer : public ZorvantaLayerBase {
public:
    static ControlsLayer* create(GameBoard* board);

    std::string getClassName() override { return "ControlsLayer"; }
    GameBoard* getGameBoard() const { return _board; }

protected:
    ControlsLayer() = default;

private:
    GameBoard* _board = nullptr;
};
