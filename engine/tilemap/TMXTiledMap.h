#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/tilemap/TMXObjectGroup.h"

#include <string>

namespace engine {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// The node of a tile map: one layer node per visible layer that has tiles,
// and the map's sizes, orientation, object groups and properties.
class TMXTiledMap : public Node {
public:
    // Null when the file cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Null when the text cannot be read.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The tileset a layer's cells are cut from: the last one in file order
    // that one of its non-empty cells reaches; null when none does.
    static TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    ~TMXTiledMap() override;
    std::string getDescription() const override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first group of that name, or null.
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;

    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    // Number of visible layers, counted while building.
    int getLayerNum() const { return _tmxLayerNum; }

protected:
    TMXTiledMap();

    void buildWithMapInfo(TMXMapInfo* mapInfo);
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
    std::string _tmxFile;
    int _tmxLayerNum = 0;
};

} // namespace engine
