#pragma once

// Depends on: the level's board and the scene graph.
//
// The number-puzzle screens opened after a won stage. Their least form hands
// the level over at once: the puzzles, their number pad and timer come with
// the lock screens proper.

#include "engine/scene/Node.h"
#include "game/data/BaseModel.h"

#include <new>
#include <string>

class GameBoard;

class BaseLockScreen : public engine::Node {
public:
    GameBoard* getGameBoard() const { return _board.get(); }
    // Sets the board's end reason and posts "show_outrow_screen" with it.
    void handOver(int endReason);
    // Hands over as solved when it joins the running scene.
    void onEnter() override;
    bool hasHandedOver() const { return _handedOver; }

protected:
    bool initWithGameBoard(GameBoard* board);
    // The shared create: node init, then the board; autoreleased, or null.
    template <class T> static T* createFor(GameBoard* board) {
        T* screen = new (std::nothrow) T();
        if (!screen || !screen->init() || !screen->initWithGameBoard(board)) {
            delete screen;
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }

private:
    Retained<GameBoard> _board;
    bool _handedOver = false;
};

// The friendly-number puzzle of a level with a moving triangle.
class BridgingLockScene : public BaseLockScreen {
public:
    static BridgingLockScene* create(GameBoard* board);
    std::string getDescription() const override { return "BridgingLockScene"; }
};

// The balance puzzle of a level with a beam balance.
class BeamBalanceLockScreen : public BaseLockScreen {
public:
    static BeamBalanceLockScreen* create(GameBoard* board);
    std::string getDescription() const override { return "BeamBalanceLockScreen"; }
};
