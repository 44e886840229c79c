/*
 * Turns a map description into a node with child layers. Both ways of creating one read a
 * TMXMapInfo from a file or from text, then share buildWithMapInfo, which copies the map-wide data
 * and makes a child for each visible layer that has a usable tileset.
 */
#include "engine/tilemap/TMXTiledMap.h"

#include "engine/foundation/StringUtils.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"

#include <algorithm>
#include <new>

namespace engine {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    // A failed map was never autoreleased, so it is deleted directly; deleting null after a failed
    // allocation does nothing.
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap::TMXTiledMap() = default;
TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    _tmxFile = tmxFile;
    // Starts from zero because buildWithMapInfo only ever enlarges the size.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo) {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    _tmxFile = tmxString;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    if (&_properties != &mapInfo->getProperties()) {
        _properties = mapInfo->getProperties();
    }
    if (&_tileProperties != &mapInfo->getTileProperties()) {
        _tileProperties = mapInfo->getTileProperties();
    }

    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) {
            continue;
        }
        if (TMXLayer* child = parseLayer(layerInfo, mapInfo)) {
            // The index counts visible layers, whether or not they gave a child. With layers A,
            // hidden B, empty C and D, A gets 0, D gets 2 and _tmxLayerNum ends as 3.
            addChild(child, index, index);
            const Size& childSize = child->getContentSize();
            // Width and height grow separately: children of 320 x 480 and 640 x 200 give 640 x
            // 480.
            setContentSize(Size(std::max(_contentSize.width, childSize.width),
                                std::max(_contentSize.height, childSize.height)));
        }
        ++index;
    }
    _tmxLayerNum = index;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // The tileset must be chosen before the layer is created, while the description still has its
    // cells to scan.
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset) {
        return nullptr;
    }
    // The layer takes the cells over from the description as it is made.
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer) {
        layer->setupTiles();
    }
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo || !layerInfo->_tiles) {
        return nullptr;
    }
    // The last tileset whose first gid some tile of the layer reaches: one
    // pass finds the highest gid, which reaches every tileset any tile does.
    const int64_t cells = layerInfo->getCellCount();
    bool anyTile = false;
    int64_t highest = 0;
    for (int64_t cell = 0; cell < cells; ++cell) {
        const uint32_t gid = layerInfo->_tiles[cell];
        if (gid != 0) {
            anyTile = true;
            // Flip bits are masked off so they can't inflate the number: 0x80000005 counts as 5.
            highest = std::max(highest, static_cast<int64_t>(gid & kTMXFlippedMask));
        }
    }
    if (!anyTile) {
        return nullptr;
    }
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // Searching from the back relies on tilesets being listed by rising first gid. With first gids
    // 1 and 101, a highest gid of 150 picks the second and 100 the first.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        if (tileset && highest >= tileset->_firstGid) {
            return tileset;
        }
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName) {
            return group;
        }
    }
    return nullptr;
}

std::string TMXTiledMap::getDescription() const {
    // Counts children, so it can differ from _tmxLayerNum.
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

} // namespace engine
