#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/platform/SAXParser.h"
#include "engine/tilemap/TMXObjectGroup.h"

#include <cstdint>
#include <string>

namespace engine {

// Flag bits of a global tile id; the rest is the tile's number.
enum TMXTileFlags : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000,
    kTMXTileVerticalFlag = 0x40000000,
    kTMXTileDiagonalFlag = 0x20000000,
    kTMXFlipedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
    kTMXFlippedMask = ~kTMXFlipedAll,
};

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

enum {
    TMXStaggerAxis_X = 0,
    TMXStaggerAxis_Y = 1,
};

enum {
    TMXStaggerIndex_Odd = 0,
    TMXStaggerIndex_Even = 1,
};

// What properties attach to while reading.
enum {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

// How the current layer's data is written.
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
    TMXLayerAttribCSV = 1 << 4,
};

// One tile layer as read: its size in tiles and its width x height gids,
// rows from the top.
class TMXLayerInfo : public Ref {
public:
    // Largest layer (in cells) whose tiles are read: 2048 x 2048.
    static constexpr int64_t kMaxCells = int64_t(2048) * 2048;
    // Most cells all the layers of one map may hold together.
    static constexpr int64_t kMaxMapCells = kMaxCells * 4;

    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMap& getProperties() { return _properties; }

    // Number of gids the tile array holds when there is one: width x height.
    int64_t getCellCount() const;
    // Replaces the tile array (freeing the old one while owned).
    void setTiles(uint32_t* tiles);

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

// One tileset: where its tiles lie in its image.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // Number of tile columns in the image; 0 when not even one fits (or the
    // tile width plus the spacing is not positive), and then no tile is cut.
    int getColumnCount() const;
    // The tile's rectangle in the image, in pixels, y downwards; the zero
    // rectangle when the image has no columns.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    int _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    Vec2 _tileOffset;
    std::string _sourceImage;
    Size _imageSize;
    std::string _originSourceImage;
};

// Reads a tile map (XML) into layers, tilesets, object groups and
// properties, through the SAX parser.
//
// Paths named inside a map (tileset files, images) are resolved next to the
// map and may neither be absolute nor climb with "..". A map file itself is
// read only inside the resource folder or a search path, and inside the
// writable folder only once setWritableFolderMapsAllowed(true) has been
// called (a developer option).
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Null when the file cannot be read.
    static TMXMapInfo* create(const std::string& tmxFile);
    // Paths in the text resolve against resourcePath; null for empty text.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The full path a map read from the file `tmxFile` reads the tileset
    // file `source` from (a tileset's "source" as the map names it): beside
    // the map (a file that is not there is read as nothing). Empty when it
    // reads none: the name is empty, absolute or climbs with "..", or the
    // map itself is not found. For a caller that must weigh what reading the
    // map will read before it is read.
    static std::string tilesetFilePath(const std::string& tmxFile, const std::string& source);
    // Whether maps in the writable folder may be read (off by default).
    static void setWritableFolderMapsAllowed(bool allowed);
    static bool isWritableFolderMapsAllowed();

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    int getStaggerAxis() const { return _staggerAxis; }
    void setStaggerAxis(int axis) { _staggerAxis = axis; }
    int getStaggerIndex() const { return _staggerIndex; }
    void setStaggerIndex(int index) { _staggerIndex = index; }
    int getHexSideLength() const { return _hexSideLength; }
    void setHexSideLength(int length) { _hexSideLength = length; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }

    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }

    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }

    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getExternalTilesetFileName() const { return _externalTilesetFilename; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    // The path of a file named in the map: next to the map file, or in the
    // resource path for XML text; "" (with a log line) when the name is
    // absolute or climbs with "..".
    std::string pathNamedInMap(const std::string& name, const char* what) const;
    void startTileset(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void startData(const ValueMap& attributes);
    void endData();
    // A zeroed array for the layer's cells, or null (with a log line) when
    // the layer or the map would grow beyond what is read.
    uint32_t* allocateCells(const TMXLayerInfo* layer);
    // The last object of the last group, or null.
    ValueMap* lastObject();

    int _orientation = TMXOrientationOrtho;
    int _staggerAxis = TMXStaggerAxis_Y;
    int _staggerIndex = TMXStaggerIndex_Even;
    int _hexSideLength = 0;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = TMXLayerAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    std::string _externalTilesetFilename;
    // Depth of external tileset files being read: one never names another.
    int _externalDepth = 0;
    // The current data element was taken (it has a layer to fill).
    bool _dataOpen = false;
    // Cells given to layers so far, against TMXLayerInfo::kMaxMapCells.
    int64_t _cellsRead = 0;
};

} // namespace engine
