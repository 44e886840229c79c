/*
 * Turns level data into movable objects: build takes the entries of a map's object group,
 * createUserInputObject a single short text. Both pick the class in the same way: a block comes
 * from BlockFactory whatever its sign, otherwise a value below 0 gives a FlyingWeight and the rest
 * a Weight. Both need a board with a configuration, without which build returns an empty array and
 * createUserInputObject null.
 */
#include "game/levels/objects/ObjectBuilders.h"

#include "engine/foundation/Value.h"
#include "engine/renderer/EngineServices.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/LevelMapValues.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"

#include <string>

bool BaseLevelObjectBuilder::init() {
    _windowSize = engine::services().winSize;
    return true;
}

// Without a map the scale is 1 on both axes, so multiplying by it changes nothing.
engine::Vec2 BaseLevelObjectBuilder::mapScale(engine::TMXTiledMap* map) {
    return map ? engine::Vec2(map->getScaleX(), map->getScaleY()) : engine::Vec2(1.0f, 1.0f);
}

// --- movable objects ----------------------------------------------------------------

engine::__Array* UserInputObjectBuilder::build(engine::TMXTiledMap* map) {
    engine::__Array* objects = engine::__Array::create();
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!map || !configuration) return objects;
    const engine::Vec2 scale = mapScale(map);
    // A return inside the lambda skips one map object only; the walk goes on with the next.
    levelmap::forEachObject(map->getObjectGroup("userInputObjects"), [&](const engine::ValueMap& object) {
        const engine::Vec2 position(scale.x * levelmap::number(object, "x"), scale.y * levelmap::number(object, "y"));
        const std::string type = levelmap::text(object, "type");
        const engine::Value* valueEntry = levelmap::find(object, "value");
        // An entry without a value counts as 0, which for a weight takes the Weight branch.
        const int value = valueEntry ? valueEntry->asInt() : 0;
        LevelObject* made = nullptr;
        if (type == "weight") {
            made = value < 0 ? static_cast<LevelObject*>(
                                   FlyingWeight::create(board, value, configuration->isTextEnabled(), false))
                             : Weight::create(board, value, configuration->isTextEnabled(), false);
        } else if (type == "block") {
            made = BlockFactory::createBlock(board, value, false);
        }
        // A type other than weight or block leaves this null and adds nothing to the array.
        if (!made) return;
        made->setPosition(position);
        made->setStartPosition(position);
        made->setTouchEnabled(true);
        objects->addObject(made);
    });
    return objects;
}

LevelObject* UserInputObjectBuilder::createUserInputObject(const engine::Vec2& startPosition,
                                                           engine::__String* valueText) {
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!valueText || !configuration) return nullptr;
    const std::string content = valueText->getCString();
    // Both marks are looked for anywhere in the text, so their order does not matter: #b12 and
    // b#12 are each a frozen block.
    const bool frozen = content.find('#') != std::string::npos;
    const bool block = content.find('b') != std::string::npos;
    const int value = ZorvantaUtil::parseInteger(content);
    if (value == 0) return nullptr;
    LevelObject* made = nullptr;
    if (!block) {
        made = value < 0 ? static_cast<LevelObject*>(
                               FlyingWeight::create(board, value, configuration->isTextEnabled(), frozen))
                         : Weight::create(board, value, configuration->isTextEnabled(), frozen);
    } else {
        made = BlockFactory::createBlock(board, value, frozen);
    }
    if (!made) return nullptr;
    made->activatePhysics();
    // The start position has to be set before resetPosition, which places the object there.
    made->setStartPosition(startPosition);
    made->resetPosition();
    return made;
}
