#pragma once

#include "engine/foundation/Value.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/scene/SpriteBatchNode.h"

#include <cstdint>
#include <string>

namespace engine {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;
struct _engCArray;

// One layer of a tile map: a sprite batch node over the tileset's image with
// one quad per non-empty cell, placed by the map's orientation and flipped or
// turned by the gid's flag bits. No node exists per tile.
class TMXLayer : public SpriteBatchNode {
public:
    // Null without a tileset or when its image does not load.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    std::string getDescription() const override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Builds the quads of all cells; once, after creation.
    void setupTiles();

    Value getProperty(const std::string& propertyName) const;
    // The lower-left corner of a cell in points, in the layer's space.
    Vec2 getPositionAt(const Vec2& tileCoordinate);

    // Tiles are not child nodes: nothing is added.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    // Empties the cell the child's quad shows, when the child is this layer's
    // own and its atlas index is in range.
    void removeChild(Node* child, bool cleanup) override;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }

    // For each atlas quad, in atlas order, the number of the cell it shows.
    ssize_t getAtlasIndexCount() const;
    ssize_t getAtlasIndexEntry(ssize_t index) const;
    // The depth every tile gets, and whether it follows the cell instead.
    int getVertexZValue() const { return _vertexZvalue; }
    bool isUsingAutomaticVertexZ() const { return _useAutomaticVertexZ; }

protected:
    Vec2 calculateLayerOffset(const Vec2& offset);
    void parseInternalProperties();
    Sprite* appendTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    int getVertexZForPos(const Vec2& pos);
    ssize_t getZForPos(const Vec2& pos) const;
    Vec2 getPositionForOrthoAt(const Vec2& pos);
    Vec2 getPositionForIsoAt(const Vec2& pos);
    Vec2 getPositionForHexAt(const Vec2& pos);
    Vec2 getPositionForStaggeredAt(const Vec2& pos);

    std::string _layerName;
    unsigned char _opacity = 0;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    _engCArray* _atlasIndexArray = nullptr;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    int _staggerAxis = 1;
    int _staggerIndex = 1;
    int _hexSideLength = 0;
    ValueMap _properties;
    // Tiles left out of the last set-up because the atlas was full.
    int64_t _droppedTiles = 0;
};

} // namespace engine
