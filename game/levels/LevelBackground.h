#pragma once

// Depends on: the scene graph and the level's board.
//
// The least form of a level's background: a layer (tag 22) that names its
// theme and follows the level's scroll; the pictures come with the themes
// proper.

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/data/BaseModel.h"
#include "game/levels/GameBoard.h"

#include <string>

class LevelBackgroundLayer : public engine::Node {
public:
    // The theme's folder name.
    const std::string& getThemeName() const { return _themeName; }
    // The level moved to this position (its parallax follows).
    virtual void setLevelPosition(const engine::Vec2& position) { _levelPosition = position; }
    const engine::Vec2& getLevelPosition() const { return _levelPosition; }

    bool initForGameBoard(GameBoard* board);

protected:
    LevelBackgroundLayer() = default;

private:
    Retained<GameBoard> _board;
    std::string _themeName = "0";
    engine::Vec2 _levelPosition;
};

class BridgingTheme : public LevelBackgroundLayer {
public:
    static BridgingTheme* createForGameBoard(GameBoard* board);
    BridgingTheme() = default;
};

class MansionTheme : public LevelBackgroundLayer {
public:
    static MansionTheme* createForGameBoard(GameBoard* board);
    MansionTheme() = default;
};
