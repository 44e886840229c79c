#pragma once

// Depends on: the level's board and the movable objects it makes (blocks,
// weights and balloons); the engine's tile maps are only named here. The
// base of every builder of level pieces, and the builder of the movable
// objects, which the beam balance uses too (it hangs its weights from text).

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"

#include <new>

namespace engine {
class TMXTiledMap;
} // namespace engine

class LevelObject;

// What every builder holds: the window size and the board.
class BaseLevelObjectBuilder : public engine::Ref {
public:
    virtual GameBoard* getGameBoard() { return _gameBoard.get(); }
    virtual void setGameBoard(GameBoard* board) { _gameBoard.set(board); }
    virtual bool init();

protected:
    BaseLevelObjectBuilder() = default;

    // new, init, the board, autorelease; null when init fails.
    template <class Builder> static Builder* createBuilder(GameBoard* board) {
        Builder* builder = new (std::nothrow) Builder();
        if (!builder || !builder->init()) {
            delete builder;
            return nullptr;
        }
        builder->setGameBoard(board);
        builder->autorelease();
        return builder;
    }

    // The map node's scale, for object coordinates.
    static engine::Vec2 mapScale(engine::TMXTiledMap* map);

    engine::Size _windowSize;

private:
    Retained<GameBoard> _gameBoard;
};

#define LEVEL_BUILDER_CREATE(Builder)                                                                          \
public:                                                                                                        \
    static Builder* create(GameBoard* board) { return createBuilder<Builder>(board); }                         \
                                                                                                               \
protected:                                                                                                     \
    Builder() = default;                                                                                       \
    friend class BaseLevelObjectBuilder;                                                                       \
                                                                                                               \
public:

class UserInputObjectBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(UserInputObjectBuilder)
    // Blocks, weights and flying weights of "userInputObjects".
    engine::__Array* build(engine::TMXTiledMap* map);
    // One object of a short text such as 5, #5 (frozen) or b12 (a block),
    // physics active and at its start position; null for 0.
    LevelObject* createUserInputObject(const engine::Vec2& startPosition, engine::__String* text);
};

