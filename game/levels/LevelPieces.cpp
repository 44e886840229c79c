/*
 * Creates the weights, power-ups, factories and water pieces of a level through the shared
 * createLevelObject helper. The init methods here share one pattern: take a tile-sized transparent
 * picture, then set the tag that marks the kind of piece. Values and kinds come from the
 * constructors, so they are already set when init reads them.
 */
#include "game/levels/LevelPieces.h"

#include "engine/scene/Node.h"
#include "game/app/base/GameLog.h"
#include "game/levels/LevelConfiguration.h"
#include "game/levels/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

// The picture of the pieces that have none of their own yet.
constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";

// A sprite of the transparent picture sized w x h, or a bare sprite of that
// size when the picture is missing.
bool initSized(engine::Sprite* sprite, const engine::Size& size) {
    // The qualified call is needed: a plain init() would dispatch to the piece's own override,
    // which calls this function again without end.
    if (!sprite->initWithFile(kTransparentPicture) && !sprite->engine::Sprite::init()) return false;
    // Set after loading, so the tile size replaces the picture's own size.
    sprite->setContentSize(size);
    return true;
}

} // namespace

// --- weights -----------------------------------------------------------------------

Weight* Weight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<Weight>(board, value, textEnabled, frozen);
}
// The constructor keeps the type kTypeWeight set by Weight, so the class name is what tells the
// two apart.
FlyingWeight* FlyingWeight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<FlyingWeight>(board, value, textEnabled, frozen);
}

// --- power-ups, factories and the rest -----------------------------------------

bool BasePowerUp::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagPowerUp);
    return true;
}

SlicePower* SlicePower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<SlicePower>(board, position);
}
JoinPower* JoinPower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<JoinPower>(board, position);
}
BalloonPower* BalloonPower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<BalloonPower>(board, position);
}

bool BaseFactory::init() {
    if (!initSized(this, getTileSize())) return false;
    // Water factories get a tag of their own; block and weight factories share one and differ by
    // getKind.
    setTag(_kind == 2 ? kTagWaterFactory : kTagFactory);
    return true;
}

BlockFactory* BlockFactory::create(GameBoard* board, int value) { return createLevelObject<BlockFactory>(board, value); }

Block* BlockFactory::createBlock(GameBoard* board, int value, bool frozen) {
    // A value of 100 still makes a plain Block, 101 a BigBlock. The frozen flag reaches only the
    // plain Block.
    if (value > 100) return BigBlock::create(board, value);
    return Block::create(board, value, frozen);
}
WeightFactory* WeightFactory::create(GameBoard* board, int value) {
    return createLevelObject<WeightFactory>(board, value);
}
WaterFactory* WaterFactory::create(GameBoard* board, int value) { return createLevelObject<WaterFactory>(board, value); }

// Production starts at 0 and must stay below the capacity, so a capacity of 0 allows no water from
// the start.
WaterIndicator* WaterIndicator::create(GameBoard* board, const engine::Vec2& position, int capacity) {
    return createLevelObject<WaterIndicator>(board, position, capacity);
}

bool WaterIndicator::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagWaterIndicator);
    return true;
}

FactoryNozzle* FactoryNozzle::create(GameBoard* board) { return createLevelObject<FactoryNozzle>(board); }

bool FactoryNozzle::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagWaterNozzle);
    return true;
}
