#pragma once

// Depends on: the level's board and configuration, the level objects, and the
// engine's tile maps. Each builder turns one object group of the level map
// into level objects, positions converted from map pixels to the level's
// coordinates by the map node's scale.

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/__String.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/objects/ObjectBuilders.h"

#include <new>
#include <string>

class b2Body;

namespace engine {
class Node;
class TMXTiledMap;
} // namespace engine

class BaseLevel;
class Connector;
class FinishLine;
class LevelBackgroundLayer;
class LevelObject;
class Player;
class WaterIndicator;

// One static body in the level's world with one fixture per "collision"
// object: "circle", "polyLine" (solid from both sides), "polygon" (at most 8
// points), anything else a box. Null without the group.
class StaticBodyBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(StaticBodyBuilder)
    b2Body* build(engine::TMXTiledMap* map);
};

class PowerUpBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(PowerUpBuilder)
    engine::__Array* build(engine::TMXTiledMap* map);
};

class PlayerBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(PlayerBuilder)
    // The player at "startPosition" of "levelObjects", physics active; null
    // without it.
    Player* build(engine::TMXTiledMap* map);
};

class FinishLineBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(FinishLineBuilder)
    FinishLine* build(engine::TMXTiledMap* map);
};

class UserInputObjectFactoryBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(UserInputObjectFactoryBuilder)
    // One factory per block size: kind 0 blocks, 1 weights, 2 water. Null
    // without "mapProperties".
    engine::__Array* build(engine::TMXTiledMap* map, int kind);
};

class WaterIndicatorBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(WaterIndicatorBuilder)
    WaterIndicator* build(engine::TMXTiledMap* map);
};

class BackgroundBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(BackgroundBuilder)
    LevelBackgroundLayer* build();
};

// The gaps of "connectors": two-point polylines whose ends are the posts,
// lowered by one snapping unit so that a snapped block lies on the gap. Its
// "ctype" names the kind; the configuration's flags for the moving triangle
// and the beam balance are raised on the way.
class ConnectorBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(ConnectorBuilder)
    // In map order; a polyline of fewer than two points or of no known kind
    // is skipped.
    engine::__Array* build(engine::TMXTiledMap* map);
    // Null when "ctype" names none of the kinds (exact text).
    Connector* createConnector(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                               const engine::ValueMap& object);

private:
    Connector* createMovingFires(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                 const engine::ValueMap& object, bool addition);
    Connector* createBeamBalance(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                 const engine::ValueMap& object);
};

// Loads the level's map into the level and adds, step by step, what each
// group of the map describes. A map that cannot be used (missing,
// unreadable, larger than a level's file may be, its text holding more than
// a level may before it is parsed, without "levelObjects", refused by the
// map check of LevelMapCheck.h, or named outside the levels folder) fails
// the load with a log line: hasFailed() answers true and every later step
// does nothing.
class LevelBuilder : public BaseLevelObjectBuilder {
    LEVEL_BUILDER_CREATE(LevelBuilder)
    LevelBuilder* withLevel(BaseLevel* level);
    LevelBuilder* addBackground(BaseLevel* level);
    LevelBuilder* addBoundaries(engine::Node* level);
    LevelBuilder* addStaticBodies(BaseLevel* level);
    LevelBuilder* addRestingFloor(engine::Node* level);
    LevelBuilder* addPlayer(BaseLevel* level);
    LevelBuilder* addFinishLine(BaseLevel* level);
    LevelBuilder* addConnectors(BaseLevel* level);
    LevelBuilder* addUserInputObjects(BaseLevel* level);
    LevelBuilder* addPowerUps(BaseLevel* level);
    // On the given node (the scene), finding the level as its child 43923.
    LevelBuilder* addFactories(engine::Node* node);
    LevelBuilder* addWaterFactories(engine::Node* node);

    // The map node, or null when the load failed.
    engine::TMXTiledMap* loadMap();
    // The level's child named after the level's map file.
    engine::TMXTiledMap* getMap(engine::Node* level);
    bool hasFailed() const { return _failed; }

    // The developer option that lets a level named "...testFile.tmx" read
    // "testFile.tmx" from the writable folder; off unless the program
    // was started with it.
    static void setTestFileEnabled(bool enabled);
    static bool isTestFileEnabled();
    // Where the level maps live inside the resources.
    static constexpr const char* kLevelsFolder = "Game-Assets/image/zorvanta/levels/";

private:
    bool _failed = false;
};
