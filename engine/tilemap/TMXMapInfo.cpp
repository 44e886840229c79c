/*
 * Reads the XML of a tile map into descriptions of its layers, tilesets and object groups. A SAX
 * parser reports to startElement, textHandler and endElement, and what has been read stays in
 * members between those calls. New items go to the end of their list and nested elements act on
 * the last one, while _parentElement says who receives a property. Cells are either written as
 * tile elements arrive or collected as text and decoded when the data element ends. A tileset kept
 * in its own file is parsed in the middle of the map's parse, into the same object.
 */
#include "engine/tilemap/TMXMapInfo.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

// One switch for the whole process, off by default. It is consulted when a map file is about to be
// read, so it has to be set before the map is created.
bool gWritableFolderMapsAllowed = false;

// Float to int without undefined behaviour: NaN gives 0, the rest saturates.
int truncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int clampToInt(int64_t value) {
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

// A layer size in whole tiles: what is not a finite positive number is 0.
float wholeTiles(float value) {
    // The negated comparison catches NaN as well as zero and negative sizes.
    if (!(value > 0.0f) || !std::isfinite(value)) {
        return 0.0f;
    }
    // As a float the limit is 2^31, so width times height is at most 2^62 and getCellCount cannot
    // overflow its 64 bits.
    return std::floor(std::min(value, 2147483647.0f));
}

ValueMap attributeMap(const char** atts) {
    ValueMap map;
    // Names and values alternate and a null pointer ends the list; a name without a value ends it
    // too.
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        map.emplace(atts[i], Value(atts[i + 1])); // the first of a repeated name wins
    }
    return map;
}

// A missing attribute gives the shared null Value, whose type NONE lets callers tell it from one
// written as 0. The result may refer into the map and must not outlive it.
const Value& attribute(const ValueMap& map, const char* name) {
    auto it = map.find(name);
    return it == map.end() ? Value::Null : it->second;
}

// The folder part of a path, through its last "/"; "" without one.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    namespace fs = std::filesystem;
    // Both paths are normalised as text, so that ".." steps are resolved before the comparison:
    // "/data/maps/../x" becomes "/data/x" and does not count as inside "/data/maps".
    const std::string normalPath = fs::path(path).lexically_normal().string();
    std::string normalFolder = fs::path(folder).lexically_normal().string();
    if (normalFolder.empty() || normalFolder.back() != '/') {
        // Without the closing slash, "/data/maps2/a.tmx" would pass as lying in "/data/maps".
        normalFolder += '/';
    }
    return normalPath.compare(0, normalFolder.size(), normalFolder) == 0;
}

// Map files come from the resource folder or a search path; from the
// writable folder only when a developer option allowed it.
bool mayReadMapFile(const std::string& fullPath) {
    FileUtils* files = FileUtils::getInstance();
    // The writable folder is decided first, because it may itself lie under the resource root or a
    // search path and would then be let in whatever the option says.
    if (isInside(fullPath, files->getWritablePath())) {
        return gWritableFolderMapsAllowed;
    }
    if (!files->isAbsolutePath(fullPath) || isInside(fullPath, FileUtils::getResourceRootPath())) {
        return true;
    }
    for (const std::string& searchPath : files->getSearchPaths()) {
        if (files->isAbsolutePath(searchPath) && isInside(fullPath, searchPath)) {
            return true;
        }
    }
    return false;
}

// Inflates a zlib or gzip stream into exactly `size` bytes: output past them
// is dropped, a stream that ends before them leaves zeros. False for a
// corrupt or truncated stream.
bool inflateInto(const unsigned char* in, size_t inLength, unsigned char* out, size_t size, size_t* produced) {
    z_stream stream{};
    // Window bits of 15 are zlib's maximum, and adding 32 makes it detect a zlib or gzip header by
    // itself, so one function serves both kinds of compression.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(inLength, UINT_MAX));
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(size);
    int result = Z_OK;
    // Runs until the buffer is full or zlib stops. When the input ends too early, inflate can make
    // no progress and returns Z_BUF_ERROR, which leaves the loop and counts as failure.
    while (result == Z_OK && stream.avail_out > 0) {
        result = inflate(&stream, Z_NO_FLUSH);
    }
    *produced = size - stream.avail_out;
    inflateEnd(&stream);
    // A full buffer is a success even if the stream has more to give, because nothing past the
    // layer's cells is wanted.
    return result == Z_STREAM_END || (result == Z_OK && stream.avail_out == 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Layer and tileset descriptions

TMXLayerInfo::~TMXLayerInfo() {
    // TMXLayer clears the flag when it takes the cells over, and its own destructor frees them
    // then.
    if (_ownTiles) {
        std::free(_tiles);
    }
}

int64_t TMXLayerInfo::getCellCount() const {
    return static_cast<int64_t>(_layerSize.width) * static_cast<int64_t>(_layerSize.height);
}

void TMXLayerInfo::setTiles(uint32_t* tiles) {
    // Takes over a block from malloc or calloc, or null. The comparison keeps a repeated call with
    // the same pointer from freeing the block that is about to be stored.
    if (_ownTiles && _tiles != tiles) {
        std::free(_tiles);
    }
    _tiles = tiles;
    _ownTiles = true;
}

int TMXTilesetInfo::getColumnCount() const {
    const double step = static_cast<double>(_tileSize.width) + _spacing;
    if (!(step > 0.0)) {
        return 0;
    }
    // No spacing follows the last column, so one is added before dividing. With margin and spacing
    // 1 and tiles of 32, an image 264 wide gives (264 - 1 + 1) / 33 = 8 columns.
    const double columns = (static_cast<double>(_imageSize.width) - _margin + _spacing) / step;
    return columns >= 1.0 ? truncToInt(columns) : 0;
}

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const int columns = getColumnCount();
    if (columns <= 0) {
        return Rect::ZERO;
    }
    // The gid must not be below _firstGid, or the unsigned subtraction wraps;
    // TMXLayer::appendTileForGID checks that. With a first gid of 1 and 8 columns, gid 11 has
    // index 10, which is column 2 of row 1. For tiles of 32 with spacing 1 and margin 1 its
    // rectangle starts at pixel (67, 34).
    const uint32_t index = (gid & kTMXFlippedMask) - static_cast<uint32_t>(_firstGid);
    const uint32_t column = index % static_cast<uint32_t>(columns);
    const uint32_t row = index / static_cast<uint32_t>(columns);
    Rect rect;
    rect.size = _tileSize;
    rect.origin.x = static_cast<float>(column * (_tileSize.width + _spacing) + _margin);
    rect.origin.y = static_cast<float>(row * (_tileSize.height + _spacing) + _margin);
    return rect;
}

// ---------------------------------------------------------------------------
// Map description

void TMXMapInfo::setWritableFolderMapsAllowed(bool allowed) {
    gWritableFolderMapsAllowed = allowed;
}

bool TMXMapInfo::isWritableFolderMapsAllowed() {
    return gWritableFolderMapsAllowed;
}

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info && info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info && info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

std::string TMXMapInfo::tilesetFilePath(const std::string& tmxFile, const std::string& source) {
    // The steps a read of the map takes (internalInit, pathNamedInMap and
    // startTileset), without their log lines.
    if (source.empty() || FileUtils::leavesResourceRoot(source)) {
        return std::string();
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string map = files->fullPathForFilename(tmxFile);
    return map.empty() ? std::string() : files->fullPathForFilename(folderOf(map) + source);
}

TMXMapInfo::TMXMapInfo() = default;
TMXMapInfo::~TMXMapInfo() = default;

// An empty argument leaves its member as it is, so reading from a file and reading from a string
// share this reset. The parse state is set here because the callbacks rely on it from the first
// element on.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) {
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    }
    if (!resourcePath.empty()) {
        _resources = resourcePath;
    }
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    if (_TMXFileName.empty()) {
        return false;
    }
    // The resolved path is judged, not the name the caller gave, since the search decides which
    // folder the file comes from.
    if (!mayReadMapFile(_TMXFileName)) {
        log("TMXMapInfo: %s lies outside the folders maps are read from; not read", _TMXFileName.c_str());
        return false;
    }
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    // Each call has a parser of its own while this object stays the receiver. startTileset depends
    // on that to read a second file in the midst of the first.
    SAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) {
        return false;
    }
    SAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

std::string TMXMapInfo::pathNamedInMap(const std::string& name, const char* what) const {
    if (FileUtils::leavesResourceRoot(name)) {
        log("TMXMapInfo: the %s \"%s\" lies outside the map's folder; ignored", what, name.c_str());
        return std::string();
    }
    // Names are relative to the map file's folder: "maps/level.tmx" and "tiles.png" give
    // "maps/tiles.png". A map read from a string has no file name, so the resource path takes that
    // role.
    if (_TMXFileName.find('/') != std::string::npos) {
        return folderOf(_TMXFileName) + name;
    }
    return _resources.empty() ? name : _resources + "/" + name;
}

ValueMap* TMXMapInfo::lastObject() {
    TMXObjectGroup* group = _objectGroups.back();
    if (!group || group->getObjects().empty()) {
        return nullptr;
    }
    // The pointer refers into the group's list and is good only until another object is added.
    Value& object = group->getObjects().back();
    return object.getType() == Value::Type::MAP ? &object.asValueMap() : nullptr;
}

// ---------------------------------------------------------------------------
// Element starts

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    const std::string elementName = name ? name : "";
    const ValueMap attributes = attributeMap(atts);

    if (elementName == "map") {
        const std::string orientation = attribute(attributes, "orientation").asString();
        if (orientation == "orthogonal") {
            _orientation = TMXOrientationOrtho;
        } else if (orientation == "isometric") {
            _orientation = TMXOrientationIso;
        } else if (orientation == "hexagonal") {
            _orientation = TMXOrientationHex;
        } else if (orientation == "staggered") {
            _orientation = TMXOrientationStaggered;
        }
        const std::string axis = attribute(attributes, "staggeraxis").asString();
        if (axis == "x") {
            _staggerAxis = TMXStaggerAxis_X;
        } else if (axis == "y") {
            _staggerAxis = TMXStaggerAxis_Y;
        }
        const std::string index = attribute(attributes, "staggerindex").asString();
        if (index == "odd") {
            _staggerIndex = TMXStaggerIndex_Odd;
        } else if (index == "even") {
            _staggerIndex = TMXStaggerIndex_Even;
        }
        _hexSideLength = truncToInt(attribute(attributes, "hexsidelength").asFloat());
        _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
        _tileSize =
            Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _parentElement = TMXPropertyMap;
    } else if (elementName == "tileset") {
        startTileset(attributes);
    } else if (elementName == "tile") {
        // A tile element has two meanings: within a layer it is the next cell of the data,
        // elsewhere it names a tile of the last tileset, whose properties may follow.
        if (_parentElement == TMXPropertyLayer) {
            TMXLayerInfo* layer = _layers.back();
            if (layer && layer->_tiles && _xmlTileIndex < layer->getCellCount()) {
                const std::string gid = attribute(attributes, "gid").asString();
                // The text is parsed as unsigned because the flag bits at the top of a gid can
                // take it past INT_MAX.
                layer->_tiles[_xmlTileIndex] = static_cast<uint32_t>(std::strtoul(gid.c_str(), nullptr, 10));
                ++_xmlTileIndex;
            }
        } else if (TMXTilesetInfo* tileset = _tilesets.back()) {
            // Tile properties are stored under the gid: id 5 in a tileset that starts at 1 goes
            // under 6. The sum is formed in 64 bits and then clamped, so it cannot overflow.
            _parentGID = clampToInt(static_cast<int64_t>(tileset->_firstGid) + attribute(attributes, "id").asInt());
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXPropertyTile;
        }
    } else if (elementName == "layer") {
        auto* layer = new (std::nothrow) TMXLayerInfo();
        if (!layer) {
            return;
        }
        layer->_name = attribute(attributes, "name").asString();
        layer->_layerSize =
            Size(wholeTiles(attribute(attributes, "width").asFloat()),
                 wholeTiles(attribute(attributes, "height").asFloat()));
        const Value& visible = attribute(attributes, "visible");
        // Testing the type keeps a missing attribute, which means visible, apart from an explicit
        // 0.
        layer->_visible = visible.getType() == Value::Type::NONE ? true : visible.asBool();
        const Value& opacity = attribute(attributes, "opacity");
        if (opacity.getType() != Value::Type::NONE) {
            // A fraction from 0 to 1 becomes a byte with the remainder cut off: 0.5 gives 127.5
            // and is stored as 127.
            const double scaled = 255.0 * static_cast<double>(opacity.asFloat());
            layer->_opacity = static_cast<unsigned char>(static_cast<unsigned>(truncToInt(scaled)) & 0xFFu);
        } else {
            layer->_opacity = 255;
        }
        layer->_offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
        _layers.pushBack(layer);
        layer->release();
        _parentElement = TMXPropertyLayer;
    } else if (elementName == "objectgroup") {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group) {
            return;
        }
        group->setGroupName(attribute(attributes, "name").asString());
        // The file gives a group's offset in tiles. It becomes pixels through the map's tile size,
        // so the map element must have been read before.
        group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                      attribute(attributes, "y").asFloat() * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = TMXPropertyObjectGroup;
    } else if (elementName == "tileoffset") {
        if (TMXTilesetInfo* tileset = _tilesets.back()) {
            tileset->_tileOffset = Vec2(static_cast<float>(attribute(attributes, "x").asDouble()),
                                        static_cast<float>(attribute(attributes, "y").asDouble()));
        }
    } else if (elementName == "image") {
        if (TMXTilesetInfo* tileset = _tilesets.back()) {
            const std::string source = attribute(attributes, "source").asString();
            tileset->_originSourceImage = source;
            tileset->_sourceImage = pathNamedInMap(source, "image");
        }
    } else if (elementName == "data") {
        startData(attributes);
    } else if (elementName == "object") {
        startObject(attributes);
    } else if (elementName == "property") {
        startProperty(attributes);
    } else if (elementName == "polygon") {
        startPoints(attributes, "points");
    } else if (elementName == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty()) {
        // Only one level of tileset files is followed; without this stop, a file that names itself
        // would be parsed without end.
        if (_externalDepth > 0) {
            log("TMXMapInfo: the tileset file %s names another tileset file; ignored", source.c_str());
            return;
        }
        _externalTilesetFilename = source;
        const std::string path = pathNamedInMap(source, "tileset file");
        // The first gid stands in the map, not in the tileset file. It is kept here, and the
        // cleared flag tells the nested tileset element to take it instead of reading its own
        // attribute.
        _currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
        _recordFirstGID = false;
        if (path.empty()) {
            return;
        }
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
        if (fullPath.empty()) {
            return;
        }
        ++_externalDepth;
        parseXMLFile(fullPath);
        --_externalDepth;
        return;
    }
    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset) {
        return;
    }
    tileset->_name = attribute(attributes, "name").asString();
    if (_recordFirstGID) {
        // Held at 0 or more because getRectForGID converts it to unsigned.
        tileset->_firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
    } else {
        tileset->_firstGid = std::max(0, _currentFirstGID);
        _currentFirstGID = 0;
    }
    tileset->_spacing = attribute(attributes, "spacing").asInt();
    tileset->_margin = attribute(attributes, "margin").asInt();
    tileset->_tileSize =
        Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
    _tilesets.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    TMXLayerInfo* layer = _layers.back();
    _currentString.clear();
    _storingCharacters = false;
    _xmlTileIndex = 0;
    _dataOpen = layer != nullptr;
    if (!layer) {
        return;
    }
    // Every data element is decoded the way it says, whatever came before.
    _layerAttribs = 0;
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    if (encoding.empty()) {
        _layerAttribs |= TMXLayerAttribNone;
        // Tiles written as elements go straight into the cells, so the block must exist before the
        // first of them arrives. The text encodings get theirs in endData.
        layer->setTiles(allocateCells(layer));
    } else if (encoding == "base64") {
        _layerAttribs |= TMXLayerAttribBase64;
        _storingCharacters = true;
        if (compression == "gzip") {
            _layerAttribs |= TMXLayerAttribGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= TMXLayerAttribZlib;
        }
    } else if (encoding == "csv") {
        _layerAttribs |= TMXLayerAttribCSV;
        _storingCharacters = true;
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    TMXObjectGroup* group = _objectGroups.back();
    if (!group) {
        return;
    }
    ValueMap object;
    for (const char* key : {"name", "type", "width", "height", "gid", "id"}) {
        object[key] = attribute(attributes, key);
    }
    const float scale = services().contentScale;
    const Vec2 offset = group->getPositionOffset();
    const int x = attribute(attributes, "x").asInt();
    const int y = attribute(attributes, "y").asInt();
    const int width = attribute(attributes, "width").asInt();
    const int height = attribute(attributes, "height").asInt();
    object["x"] = Value((offset.x + static_cast<float>(x)) / scale);
    // The file measures y down from the top of the map to the object's upper edge; what is stored
    // is the lower edge, counted up from the bottom. With a map 320 pixels high, y 64, height 32,
    // no offset and a scale of 1, that is 224.
    object["y"] = Value((_mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y -
                         static_cast<float>(height)) /
                        scale);
    object["width"] = Value(static_cast<float>(width) / scale);
    object["height"] = Value(static_cast<float>(height) / scale);
    object["rotation"] = Value(attribute(attributes, "rotation").asDouble());
    group->getObjects().push_back(Value(std::move(object)));
    _parentElement = TMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    // On maps, layers and groups the first property of a name stays, because emplace does not
    // replace. On objects and tiles the last one wins, and on an object it can also replace a
    // built-in entry such as "x".
    switch (_parentElement) {
    case TMXPropertyMap:
        _properties.emplace(name, value);
        break;
    case TMXPropertyLayer:
        if (TMXLayerInfo* layer = _layers.back()) {
            layer->getProperties().emplace(name, value);
        }
        break;
    case TMXPropertyObjectGroup:
        if (TMXObjectGroup* group = _objectGroups.back()) {
            group->getProperties().emplace(name, value);
        }
        break;
    case TMXPropertyObject:
        if (ValueMap* object = lastObject()) {
            (*object)[name] = value;
        }
        break;
    case TMXPropertyTile: {
        auto it = _tileProperties.find(_parentGID);
        if (it != _tileProperties.end() && it->second.getType() == Value::Type::MAP) {
            it->second.asValueMap()[name] = value;
        }
        break;
    }
    default:
        break;
    }
}

void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    const std::string points = attribute(attributes, "points").asString();
    ValueMap* object = lastObject();
    if (points.empty() || !object) {
        return;
    }
    const Vec2 offset = _objectGroups.back()->getPositionOffset();
    const int64_t offsetX = truncToInt(offset.x);
    const int64_t offsetY = truncToInt(offset.y);
    ValueVector vertices;
    vertices.reserve(10);
    size_t start = 0;
    // Blanks part the points and commas the coordinates: "0,0 10,20" with a group offset of (5, 5)
    // gives (5, 5) and (15, 25). Unlike the object's own y, these are not turned over and keep
    // counting downwards.
    while (start <= points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) {
            end = points.size();
        }
        const std::string pair = points.substr(start, end - start);
        const size_t comma = pair.find(',');
        ValueMap vertex;
        vertex["x"] = Value(clampToInt(std::atoi(pair.substr(0, comma).c_str()) + offsetX));
        if (comma != std::string::npos) {
            // The second number ends at a further comma, so "1,2,3" gives y from "2". A pair
            // without a comma gets no "y" at all.
            const std::string second = pair.substr(comma + 1, pair.find(',', comma + 1) - comma - 1);
            vertex["y"] = Value(clampToInt(std::atoi(second.c_str()) + offsetY));
        }
        vertices.push_back(Value(std::move(vertex)));
        start = end + 1;
    }
    (*object)[key] = Value(vertices);
}

// ---------------------------------------------------------------------------
// Element ends and text

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    const std::string elementName = name ? name : "";
    if (elementName == "data") {
        if (_dataOpen) {
            endData();
        }
        _dataOpen = false;
        _storingCharacters = false;
        _xmlTileIndex = 0;
    } else if (elementName == "map" || elementName == "layer" || elementName == "objectgroup" ||
               elementName == "object") {
        // The parent is forgotten, not set back to the enclosing element, so properties that come
        // next are dropped until another element sets it.
        _parentElement = TMXPropertyNone;
    } else if (elementName == "tileset") {
        // The end tag in the outer file comes here too, so the flag is restored even when the
        // named tileset file could not be read.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::endData() {
    TMXLayerInfo* layer = _layers.back();
    const bool base64 = (_layerAttribs & TMXLayerAttribBase64) != 0;
    const bool csv = !base64 && (_layerAttribs & TMXLayerAttribCSV) != 0;
    // Tiles given as elements are already in their cells, so there is nothing to decode.
    if (!layer || (!base64 && !csv)) {
        return;
    }
    const std::string text = std::move(_currentString);
    // A moved-from string is valid but its contents are unspecified, so it is emptied explicitly
    // before more text arrives.
    _currentString.clear();

    uint32_t* tiles = allocateCells(layer);
    if (!tiles) {
        layer->setTiles(nullptr);
        return;
    }
    const size_t count = static_cast<size_t>(layer->getCellCount());
    size_t filled = 0;
    bool surplus = false;

    if (base64) {
        unsigned char* decoded = nullptr;
        const int decodedLength = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()),
                                                      static_cast<unsigned int>(std::min<size_t>(text.size(), UINT_MAX)),
                                                      &decoded);
        if (!decoded || decodedLength <= 0) {
            log("TMXMapInfo: layer \"%s\": its base64 data does not decode; left empty", layer->_name.c_str());
            std::free(decoded);
            std::free(tiles);
            layer->setTiles(nullptr);
            return;
        }
        const unsigned char* bytes = decoded;
        size_t length = static_cast<size_t>(decodedLength);
        unsigned char* inflated = nullptr;
        if (_layerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
            // Four bytes per cell, zeroed, so that cells a short stream does not reach come out
            // empty.
            inflated = static_cast<unsigned char*>(std::calloc(count, 4));
            size_t produced = 0;
            if (!inflated || !inflateInto(decoded, length, inflated, count * 4, &produced)) {
                log("TMXMapInfo: layer \"%s\": its compressed data does not inflate; left empty",
                    layer->_name.c_str());
                std::free(inflated);
                std::free(decoded);
                std::free(tiles);
                layer->setTiles(nullptr);
                return;
            }
            bytes = inflated;
            length = produced;
        }
        // Only whole gids count: 10 bytes fill 2 cells and the last 2 bytes are left over. A
        // surplus shows only in uncompressed data, since inflateInto produces no more than count *
        // 4 bytes.
        filled = std::min(count, length / 4);
        surplus = length > count * 4;
        for (size_t i = 0; i < filled; ++i) {
            const unsigned char* b = bytes + i * 4;
            // Gids are stored low byte first, and joining them by shifts works whatever the
            // machine's byte order. The bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
            tiles[i] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        }
        // Both are freed only after the loop, because bytes points at one of them. Without
        // compression inflated is null, which free accepts.
        std::free(inflated);
        std::free(decoded);
    } else {
        // Rows at line feeds, pieces at commas; an empty row gives nothing, a
        // trailing comma no empty piece.
        size_t rowStart = 0;
        while (rowStart < text.size()) {
            size_t rowEnd = text.find('\n', rowStart);
            if (rowEnd == std::string::npos) {
                rowEnd = text.size();
            }
            size_t pieceStart = rowStart;
            while (pieceStart < rowEnd) {
                size_t pieceEnd = text.find(',', pieceStart);
                // A comma beyond the line feed belongs to a later row, so the piece ends with this
                // row instead.
                if (pieceEnd == std::string::npos || pieceEnd > rowEnd) {
                    pieceEnd = rowEnd;
                }
                const std::string piece = text.substr(pieceStart, pieceEnd - pieceStart);
                if (filled < count) {
                    // strtoul skips leading blanks and gives 0 where it finds no number, so "1,,2"
                    // fills three cells with 1, 0 and 2.
                    tiles[filled++] = static_cast<uint32_t>(std::strtoul(piece.c_str(), nullptr, 10));
                } else if (piece.find_first_not_of(" \t\r") != std::string::npos) {
                    // Blanks before the closing tag are layout, not tiles.
                    surplus = true;
                }
                pieceStart = pieceEnd + 1;
            }
            rowStart = rowEnd + 1;
        }
    }
    if (filled < count) {
        log("TMXMapInfo: layer \"%s\" has %zu of its %zu tiles; the rest are empty", layer->_name.c_str(), filled,
            count);
    }
    if (surplus) {
        log("TMXMapInfo: layer \"%s\" has more tiles than its %zu cells; the rest are ignored",
            layer->_name.c_str(), count);
    }
    // The layer owns the block from here on and frees the cells it held before. Too few tiles or
    // too many are only logged, and the layer is still used.
    layer->setTiles(tiles);
}

uint32_t* TMXMapInfo::allocateCells(const TMXLayerInfo* layer) {
    const int64_t cells = layer->getCellCount();
    if (cells <= 0) {
        return nullptr;
    }
    // The limit for a single layer is tested first, so the sum for the whole map is formed only
    // with a number already known to be bounded.
    if (cells > TMXLayerInfo::kMaxCells || _cellsRead + cells > TMXLayerInfo::kMaxMapCells) {
        log("TMXMapInfo: layer \"%s\" has %lld cells, more than a map may hold; left empty", layer->_name.c_str(),
            static_cast<long long>(cells));
        return nullptr;
    }
    // calloc zeroes the cells and 0 is the empty gid, so what the data leaves out needs no
    // filling.
    auto* tiles = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(cells), sizeof(uint32_t)));
    if (tiles) {
        _cellsRead += cells;
    }
    return tiles;
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* text, int len) {
    // A SAX parser may deliver one text in several pieces, so they are appended until the data
    // element ends. The length is used because a piece need not end in a zero byte.
    if (_storingCharacters && text && len > 0) {
        _currentString.append(text, static_cast<size_t>(len));
    }
}

} // namespace engine
