/*
 * Turns a level map's properties into settings and sizes, and owns the Box2D world from
 * construction to destruction. readMapProperties rejects a map it cannot scale, then
 * readMapPropertyValues resets and fills the fields, and last the scale is worked out and applied
 * to the map and tile sizes. The scale needs _mapScale, so the values have to be read first.
 */
#include "game/levels/board/LevelConfiguration.h"

#include "engine/foundation/Value.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/renderer/EngineServices.h"
#include "game/levels/board/WorldChanges.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdlib>

LevelConfiguration* LevelConfiguration::create() { return createAutoreleased<LevelConfiguration>(); }

// The window size is taken once here, so a later resize does not reach the scale.
LevelConfiguration::LevelConfiguration() : _windowSize(engine::services().winSize), _world(createPhysicsWorld()) {}

LevelConfiguration::~LevelConfiguration() {
    if (_blockSizes) _blockSizes->release();
    // Done while the world still exists, since the pending changes are named by its pointer.
    dropPendingWorldChanges(_world);
    delete _world;
}

namespace {

// Null means the key is absent, which lets the helpers below tell a stored zero or false from a
// missing value. The pointer is into the map and lasts only as long as its entry.
const engine::Value* property(const engine::ValueMap& properties, const char* key) {
    auto it = properties.find(key);
    return it == properties.end() ? nullptr : &it->second;
}

int intOr(const engine::ValueMap& properties, const char* key, int fallback) {
    const engine::Value* value = property(properties, key);
    return value ? value->asInt() : fallback;
}

float floatOr(const engine::ValueMap& properties, const char* key, float fallback) {
    const engine::Value* value = property(properties, key);
    return value ? value->asFloat() : fallback;
}

bool boolOr(const engine::ValueMap& properties, const char* key, bool fallback) {
    const engine::Value* value = property(properties, key);
    return value ? value->asBool() : fallback;
}

} // namespace

void LevelConfiguration::readMapPropertyValues(engine::TMXTiledMap* map) {
    _mapScale = 1.0f;
    _cellVsBlockScale = 1.0f;
    // The list is held by one reference: the retain below is matched here on the next read, or in
    // the destructor.
    if (_blockSizes) _blockSizes->release();
    _blockSizes = engine::__Array::create();
    _blockSizes->retain();
    _maxBlockSize = 0;
    _slicePowerCount = 0;
    _joinPowerCount = 0;
    _balloonPowerCount = 0;
    _minimumSteps = 0;
    _tileSize = map->getTileSize();

    engine::TMXObjectGroup* group = map->getObjectGroup("mapProperties");
    // Without the group the block list stays empty and the maximum 0; the fallbacks 2 and 15 below
    // apply only when the group exists.
    if (!group) return;
    const engine::ValueMap& properties = group->getProperties();
    _mapScale = floatOr(properties, "scale", 1.0f) * 1.0f;
    // A scale of zero, below it or of no number would leave the level without
    // any size (and the snapping scale infinite): the map is drawn unscaled.
    // (A level refuses such a map before it is read here, LevelMapCheck.h;
    // this keeps a configuration read on its own usable.)
    if (!(std::isfinite(_mapScale) && _mapScale > 0.0f)) {
        gameLog("The level map's scale %f is no scale: 1 is used", _mapScale);
        _mapScale = 1.0f;
    }
    _cellVsBlockScale = floatOr(properties, "cellVsBlockScale", 1.0f);
    if (!std::isfinite(_cellVsBlockScale)) _cellVsBlockScale = 1.0f;
    _blockOriginVsSnappingScale = 1.0f / _mapScale;

    const engine::Value* sizes = property(properties, "blockSize");
    const std::string sizesText = sizes ? sizes->asString() : std::string();
    engine::__Array* entries = sizesText.empty() ? nullptr : ZorvantaUtil::splitString(sizesText);
    if (!entries || entries->count() == 0) {
        _blockSizes->addObject(engine::__Integer::create(2));
    } else {
        for (ssize_t i = 0; i < entries->count(); ++i) {
            auto* entry = dynamic_cast<engine::__String*>(entries->getObjectAtIndex(i));
            // Text without a leading number becomes 0 and is kept, so an entry "x" still takes a
            // place in the list.
            _blockSizes->addObject(engine::__Integer::create(entry ? std::atoi(entry->getCString()) : 0));
        }
    }

    _maxBlockSize = intOr(properties, "maxBlockSize", 15);
    _slicePowerCount = intOr(properties, "slicePower", 0);
    _joinPowerCount = intOr(properties, "joinPower", 0);
    _balloonPowerCount = intOr(properties, "balloonPower", 0);
    _minimumSteps = intOr(properties, "minimumSteps", 0);
    const engine::Value* onboarding = property(properties, "onboarding");
    _onboardingName = onboarding ? onboarding->asString() : std::string();
    _powerUpPanelNotShown = boolOr(properties, "powerUpPanelNotShown", false);
    _textEnabled = !boolOr(properties, "disableText", false);
    _blockFactoryNotShown = boolOr(properties, "blockFactoryNotShown", false);
    // In these editions the lock screen hides on the absence of the finalGameScreen group, and the
    // hideLockScreen property is not read.
    if (isFireWaterFreeEdition() || isFireWaterEdition()) {
        _hideLockScreen = map->getObjectGroup("finalGameScreen") == nullptr;
    } else {
        _hideLockScreen = boolOr(properties, "hideLockScreen", false);
    }
}

float LevelConfiguration::deviceFactor() {
    if (isCompensationFreeEdition() || isCompensationEdition() || isFireWaterFreeEdition() || isFireWaterEdition()) {
        return 1.0f;
    }
    return ZorvantaUtil::getInstance()->isTablet() ? 1.0f : 1.25f;
}

bool LevelConfiguration::readMapProperties(engine::TMXTiledMap* map) {
    if (!map) {
        gameLog("No level map to read the settings from");
        return false;
    }
    const float mapHeight = map->getMapSize().height * map->getTileSize().height;
    // Written as a negation so that NaN is refused too; the height is a divisor below.
    if (!(mapHeight > 0.0f)) {
        gameLog("The level map has no height: %f tiles of %f pixels", map->getMapSize().height,
                map->getTileSize().height);
        return false;
    }
    readMapPropertyValues(map);
    const engine::EngineServices& engineServices = engine::services();
    // A map of 12 rows of 64 pixels is 768 high; with a 960 window, content scale 1, map scale 1
    // and device factor 1.25 this gives 1.5625. _tileSize was just reset to map pixels, so a 64
    // tile becomes 100 and repeated reads do not compound.
    _scale = deviceFactor() * _mapScale * engineServices.contentScale * _windowSize.height / mapHeight;
    const engine::Size content = map->getContentSize();
    _mapSize = engine::Size(content.width * _scale, content.height * _scale);
    _tileSize = engine::Size(_tileSize.width * _scale, _tileSize.height * _scale);
    return true;
}
