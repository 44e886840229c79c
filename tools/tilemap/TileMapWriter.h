#pragma once

// Writes tile maps and tileset images of our own: the fixtures of the tile-map
// tests, the fuzzer's seeds, the benchmark's maps and the demo's level. Plain
// C++ with zlib and libpng; it knows nothing of the engine.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tilemapwriter {

using Attributes = std::vector<std::pair<std::string, std::string>>;

enum class Encoding { Xml, Csv, Base64, Base64Zlib, Base64Gzip };

// Every encoding, in a fixed order, with its name for test labels.
const std::vector<Encoding>& allEncodings();
const char* encodingName(Encoding encoding);

struct TileProperties {
    int id = 0;
    Attributes properties;
};

struct Tileset {
    std::string name = "tiles";
    int firstGid = 1;
    int tileWidth = 32;
    int tileHeight = 32;
    int spacing = 0;
    int margin = 0;
    std::string image = "tiles.png";
    int imageWidth = 128;
    int imageHeight = 128;
    bool hasTileOffset = false;
    int tileOffsetX = 0;
    int tileOffsetY = 0;
    std::vector<TileProperties> tiles;
    // When set the map only names this file (firstgid and source) and the
    // tileset itself goes into that file (writeTilesetFile).
    std::string externalSource;
};

struct Layer {
    std::string name = "layer";
    int width = 0;
    int height = 0;
    std::vector<uint32_t> gids; // width x height, rows from the top
    Encoding encoding = Encoding::Base64Zlib;
    Attributes extraAttributes; // visible, opacity, x, y ...
    Attributes properties;
};

struct Object {
    Attributes attributes; // name, type, x, y, width, height, rotation ...
    Attributes properties;
    std::string polygon;  // "x,y x,y ..." when the object is a polygon
    std::string polyline; // likewise for a polyline
    bool ellipse = false;
};

// An object with its name and type (left out when empty), its position and,
// unless both are 0, its size; and its properties.
Object placedObject(const std::string& name, const std::string& type, int x, int y, int width, int height,
                    const Attributes& properties = {});

struct ObjectGroup {
    std::string name;
    Attributes extraAttributes; // x, y (in tiles) ...
    Attributes properties;
    std::vector<Object> objects;
};

struct Map {
    std::string orientation = "orthogonal";
    std::string staggerAxis;  // "" leaves the attribute out
    std::string staggerIndex; // likewise
    int hexSideLength = 0;    // 0 leaves it out
    int width = 0;
    int height = 0;
    int tileWidth = 32;
    int tileHeight = 32;
    Attributes properties;
    std::vector<Tileset> tilesets;
    std::vector<Layer> layers;
    std::vector<ObjectGroup> groups;
};

// The map as XML text.
std::string writeMap(const Map& map);
// An external tileset file: a "tileset" root with its image, offset and tiles.
std::string writeTilesetFile(const Tileset& tileset);
// A layer's "data" element alone (what the map writes for it).
std::string writeData(const std::vector<uint32_t>& gids, Encoding encoding);

// Text forms of the data.
std::string base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> littleEndianGids(const std::vector<uint32_t>& gids);
// zlib (gzip false) or gzip (true) stream of bytes.
std::vector<uint8_t> compress(const std::vector<uint8_t>& bytes, bool gzip);

// RGBA pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The colours (0xRRGGBBAA) of the quarters of tile number `index` (0-based)
// of a drawn tileset: its top-left and top-right quarters are marked in
// colours of their own, the bottom half has the tile's colour, so that every
// flip and turn shows.
enum class Quarter { TopLeft, TopRight, BottomLeft, BottomRight };
uint32_t tileColour(int index);
uint32_t quarterColour(int index, Quarter quarter);

// A tileset image of columns x rows tiles drawn with quarterColour, spacing
// and margin left transparent.
Picture drawTileset(int columns, int rows, int tileWidth, int tileHeight, int spacing = 0, int margin = 0);
// The tileset image that fits the tileset's own sizes.
Picture drawTileset(const Tileset& tileset);
// Writes a PNG file; false when it cannot be written.
bool writePng(const std::string& path, const Picture& picture);
bool writeTextFile(const std::string& path, const std::string& text);

// A map shaped like one of the game's levels: an orthogonal map of
// width x height tiles of tileSize pixels, `layers` tile layers (ground, hills,
// decoration, some tiles flipped and turned) in the given encoding, and the
// object groups a level reads: "mapProperties", "levelObjects",
// "userInputObjects", "powerUps", "connectors", "collision" and
// "finalGameScreen". Extra user-input objects are added until the map holds
// `objects` objects in all.
Map levelLikeMap(int width, int height, int tileSize, int layers, int objects, Encoding encoding,
                 const std::string& image = "level-tiles.png");

} // namespace tilemapwriter
