/*
 * Checks how a tile map file becomes a map node with layer children, and how those layers place
 * and draw their tiles. A test describes a map in memory and usually passes it to the fixture's
 * load, which writes the map and its tileset images into a scratch folder and creates the node
 * from that file. Assertions then read the node tree, the quads in a layer's texture atlas and the
 * atlas index list that ties each quad to its cell, or render and sample pixels. Tests that change
 * the director's content scale factor set it back to 1, because later expectations count one point
 * per pixel.
 */
#include "engine/tilemap/TMXTiledMap.h"

#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/engine/tilemap/TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

using namespace tilemaptest;
using rendertest::kTargetSize;

// Takes the channels from the top byte down, red first and alpha last; each cast to uint8_t drops
// the bits above its own byte. For example, 0x11223344 gives red 0x11, green 0x22, blue 0x33 and
// alpha 0x44.
Color4B colourOf(uint32_t rgba) {
    return Color4B(static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                   static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba));
}

// Maps written into a scratch resource folder and built on the 64 x 64
// off-screen target, one point per pixel.
class TMXTiledMapTest : public rendertest::NodeRenderFixture {
protected:
    // Writes the map and its tileset images under names of their own and builds it.
    TMXTiledMap* load(tmw::Map map) {
        // The counter gives each call a fresh stem, so a test that loads several maps can't get a
        // file or image left by an earlier load.
        const std::string stem = "map" + std::to_string(_maps++);
        for (tmw::Tileset& tileset : map.tilesets) {
            // The map was passed by value, so the prefix lands on a copy. Callers can load the
            // same description in a loop without the prefixes piling up.
            tileset.image = stem + "-" + tileset.image;
            files.writeImage(tileset);
        }
        // The map must be written after the renaming above, or it would name images that were not
        // written.
        files.write(stem + ".tmx", tmw::writeMap(map));
        return TMXTiledMap::create(stem + ".tmx");
    }

    // A map of one layer of tiles of `tile` pixels from a 4 x 2 tileset.
    static tmw::Map smallMap(const std::string& orientation, int width, int height, int tile,
                             const std::vector<uint32_t>& gids) {
        // Sets map tile, tileset tile and image sizes together so that they agree: tile 8 gives a
        // 32 x 16 image of 4 columns and 2 rows. A test that changes one size afterwards has to
        // adjust the others it depends on.
        tmw::Map map = oneLayerMap(width, height, gids);
        map.orientation = orientation;
        map.tileWidth = map.tileHeight = tile;
        tmw::Tileset& tileset = map.tilesets[0];
        tileset.tileWidth = tileset.tileHeight = tile;
        tileset.imageWidth = tile * 4;
        tileset.imageHeight = tile * 2;
        return map;
    }

    // Gives null both when no child has the tag and when that child is not a TMXLayer, so check
    // the result before use where a layer may be missing.
    static TMXLayer* layerOf(TMXTiledMap* map, int tag) { return dynamic_cast<TMXLayer*>(map->getChildByTag(tag)); }

    ScratchResources files;

private:
    // Grows by one with each load and is never reset within a fixture object.
    int _maps = 0;
};

// --- the map node ------------------------------------------------------------------

TEST_F(TMXTiledMapTest, VisibleLayersGetTagsAndZOrdersByTheirCountEmptyOnesIncluded) {
    tmw::Map map = smallMap("orthogonal", 2, 2, 8, {1, 2, 3, 4});
    const tmw::Layer base = map.layers[0];
    map.layers.clear();
    // Copies the base layer, so the added layers differ only in name, visibility and whether they
    // hold tiles.
    auto add = [&](const std::string& name, bool visible, bool empty) {
        tmw::Layer layer = base;
        layer.name = name;
        if (!visible) {
            layer.extraAttributes = {{"visible", "0"}};
        }
        if (empty) {
            // One zero gid for each of the 2 x 2 cells: the layer exists in the file but has no
            // tile to draw.
            layer.gids.assign(4, 0);
        }
        map.layers.push_back(layer);
    };
    add("a", true, false);
    add("hidden", false, false);
    add("b", true, false);
    add("empty", true, true);
    add("c", true, false);
    TMXTiledMap* tiled = load(map);
    ASSERT_NE(tiled, nullptr);

    // Tag and z order come from a count of visible layers. Here a takes 0, the hidden layer takes
    // nothing, b takes 1, the empty layer uses up 2 without becoming a child, and c takes 3.
    std::vector<std::tuple<std::string, int, int>> children;
    for (Node* child : tiled->getChildren()) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        ASSERT_NE(layer, nullptr);
        children.emplace_back(layer->getLayerName(), layer->getTag(), layer->getLocalZOrder());
    }
    EXPECT_EQ(children, (std::vector<std::tuple<std::string, int, int>>{{"a", 0, 0}, {"b", 1, 1}, {"c", 3, 3}}));
    // Four, not three: the empty visible layer is counted although it has no node, while the
    // hidden one is not.
    EXPECT_EQ(tiled->getLayerNum(), 4);

    map.layers = {base, base};
    // Uses the word "false" where the first half used "0"; both spellings must hide a layer.
    map.layers[0].extraAttributes = map.layers[1].extraAttributes = {{"visible", "false"}};
    TMXTiledMap* hidden = load(map);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->getChildren().empty());
    EXPECT_EQ(hidden->getContentSize(), Size::ZERO);
    EXPECT_EQ(hidden->getLayerNum(), 0);
}

TEST_F(TMXTiledMapTest, ContentSizeIsTheLargestLayerInPoints) {
    tmw::Map map = smallMap("orthogonal", 10, 12, 32, std::vector<uint32_t>(10 * 8, 1));
    // The map stays 12 rows high while this layer has 8, which matches its 80 gids and makes layer
    // size differ from map size.
    map.layers[0].height = 8;
    tmw::Layer tall = map.layers[0];
    tall.name = "tall";
    tall.width = 4;
    tall.height = 12;
    tall.gids.assign(4 * 12, 2);
    map.layers.push_back(tall);

    for (float scale : {1.0f, 2.0f}) {
        director->setContentScaleFactor(scale);
        TMXTiledMap* tiled = load(map);
        ASSERT_NE(tiled, nullptr);
        // Width and height are maximised separately: 10 x 32 = 320 comes from the first layer and
        // 12 x 32 = 384 from the tall one. At scale 2 the size in points is 160 x 192, while the
        // map size in tiles and the tile size in pixels below do not change.
        EXPECT_EQ(tiled->getContentSize(), Size(320 / scale, 384 / scale)) << "scale " << scale;
        EXPECT_EQ(layerOf(tiled, 0)->getContentSize(), Size(320 / scale, 256 / scale));
        EXPECT_EQ(tiled->getMapSize(), Size(10, 12));
        EXPECT_EQ(tiled->getTileSize(), Size(32, 32));
    }
    director->setContentScaleFactor(1.0f);
}

TEST_F(TMXTiledMapTest, ALayerTakesTheLastTilesetItsGidsReachAndDrawsOnlyThatTilesetsCells) {
    tmw::Map map = smallMap("orthogonal", 3, 1, 8, {1, 20, 3});
    tmw::Tileset second = map.tilesets[0];
    second.name = "second";
    // Gid 20 reaches this range and becomes tile 20 - 17 = 3 of the second tileset, whereas 1 and
    // 3 stay below it.
    second.firstGid = 17;
    second.image = "second.png";
    map.tilesets.push_back(second);
    tmw::Layer low = map.layers[0];
    low.name = "low";
    // The flip flag sits in the high bits, so it has to be masked off before the gid is compared
    // with 17. Unmasked, this 9 would look large enough for the second tileset.
    low.gids = {1, 0, 9 | kTMXTileHorizontalFlag};
    map.layers.push_back(low);

    TMXTiledMap* tiled = load(map);
    ASSERT_NE(tiled, nullptr);
    TMXLayer* mixed = layerOf(tiled, 0);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getTileSet()->_name, "second");
    // One layer draws from one texture, so only gid 20 gets a quad; gids 1 and 3 belong to the
    // other tileset. The index list then says that quad 0 shows cell 1.
    EXPECT_EQ(mixed->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(mixed->getAtlasIndexEntry(0), 1);
    TMXLayer* below = layerOf(tiled, 1);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->getTileSet()->_name, "tiles");
    EXPECT_EQ(below->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(TMXTiledMapTest, GroupsAreFoundByNameAndDescriptionsNameTagsAndSizes) {
    tmw::Map map = smallMap("orthogonal", 2, 1, 16, {1, 2});
    // Makes the map's tiles 32 wide while the tileset's stay 16, so the layer description at the
    // end shows which of the two sizes it prints: the map's.
    map.tileWidth = 32;
    for (const char* name : {"first", "twin", "twin"}) {
        tmw::ObjectGroup group;
        group.name = name;
        // The group count is read before the push, so the groups get order 0, 1 and 2 and the two
        // twins can be told apart.
        group.properties = {{"order", std::to_string(map.groups.size())}};
        map.groups.push_back(group);
    }
    for (int i = 0; i < 2; ++i) {
        // Pushing a vector's own element is well defined even when the vector has to reallocate.
        map.layers.push_back(map.layers[0]);
    }
    TMXTiledMap* tiled = load(map);
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(tiled->getObjectGroup("twin"), nullptr);
    // With duplicate names the first match in file order wins, hence 1 and not 2.
    EXPECT_EQ(tiled->getObjectGroup("twin")->getProperty("order").asString(), "1");
    EXPECT_EQ(tiled->getObjectGroup("nobody"), nullptr);
    EXPECT_EQ(tiled->getObjectGroups().size(), 3);

    tiled->setTag(7);
    EXPECT_EQ(tiled->getDescription(), "<TMXTiledMap | Tag = 7, Layers = 3");
    EXPECT_EQ(layerOf(tiled, 2)->getDescription(), "<TMXLayer | tag = 2, size = 32,16>");
}

TEST_F(TMXTiledMapTest, MissingFilesTilesetsAndImagesGiveNoMapOrNoLayer) {
    EXPECT_EQ(TMXTiledMap::create("absent.tmx"), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("", files.resources()), nullptr);

    tmw::Map map = smallMap("orthogonal", 2, 1, 8, {1, 2});
    tmw::Layer second = map.layers[0];
    map.layers.push_back(second);
    // Writes the map directly instead of through load, which would also have created the image.
    files.write("no-image.tmx", tmw::writeMap(map)); // its image is never drawn
    TMXTiledMap* tiled = TMXTiledMap::create("no-image.tmx");
    ASSERT_NE(tiled, nullptr);
    EXPECT_TRUE(tiled->getChildren().empty());
    // Both layers still count as visible, so the layer number is 2 even though neither became a
    // child.
    EXPECT_EQ(tiled->getLayerNum(), 2);

    // With no tilesets, load writes no image and no gid can be matched to a tileset; the map node
    // must still be created.
    map.tilesets.clear();
    tiled = load(map);
    ASSERT_NE(tiled, nullptr);
    EXPECT_TRUE(tiled->getChildren().empty());
}

TEST_F(TMXTiledMapTest, ATilesetWithoutAWholeColumnDrawsNoneOfItsTiles) {
    struct Case {
        const char* label;
        int imageWidth, tileWidth, spacing;
    };
    // Both cases leave zero usable columns. In the first, a 6-pixel image cannot hold an 8-pixel
    // tile; in the second, the column step is 8 - 8 = 0, which the image width cannot be divided
    // by.
    for (const Case& c : {Case{"image narrower than a tile", 6, 8, 0}, Case{"tile width plus spacing 0", 32, 8, -8}}) {
        tmw::Map map = smallMap("orthogonal", 2, 1, 8, {1, 2});
        map.tilesets[0].spacing = c.spacing;
        map.tilesets[0].tileWidth = c.tileWidth;
        map.tilesets[0].imageWidth = c.imageWidth;
        TMXTiledMap* tiled = load(map);
        ASSERT_NE(tiled, nullptr) << c.label;
        TMXLayer* layer = layerOf(tiled, 0);
        ASSERT_NE(layer, nullptr) << c.label;
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0) << c.label;
        EXPECT_EQ(layer->getAtlasIndexCount(), 0) << c.label;
        render(tiled);
        // Point (4, 4) is the middle of the first cell, so opaque black there means that the tile
        // left the background untouched.
        EXPECT_TRUE(rendertest::pixelIs(4, 4, Color4B(0, 0, 0, 255))) << c.label;
    }
}

// --- layer geometry -------------------------------------------------------------------

struct PositionCase {
    // Expected positions and sizes are in points. The expected cell is relative to the layer, with
    // y growing upwards from the layer's bottom, while rows and layer offsets in the file count
    // downwards.
    const char* label;
    std::string orientation, axis, index;
    int hexSide;
    int width, height, tileWidth, tileHeight;
    float scale;
    Vec2 layerOffset; // in tiles
    Vec2 cell;
    Vec2 expectedCell;
    Vec2 expectedLayer;
    Size expectedSize;
};

TEST_F(TMXTiledMapTest, CellsAndLayersArePlacedByTheMapsOrientation) {
    // Orthogonal: row 0 of 8 sits at (8 - 1) x 32 = 224. Isometric: cell (0, 0) of 4 x 4 sits at
    // 32 x 3 = 96 across and 16 x 6 = 96 up. Hexagonal with side 16: rows or columns step by (32 +
    // 16) / 2 = 24, so "hex y odd" puts cell (1, 1) at 32 + 16 = 48 across and 2 x 24 = 48 up.
    const std::vector<PositionCase> cases = {
        {"ortho first cell", "orthogonal", "", "", 0, 10, 8, 32, 32, 1, {0, 0}, {0, 0}, {0, 224}, {0, 0}, {320, 256}},
        {"ortho last cell", "orthogonal", "", "", 0, 10, 8, 32, 32, 1, {0, 0}, {9, 7}, {288, 0}, {0, 0}, {320, 256}},
        {"ortho at scale 2", "orthogonal", "", "", 0, 10, 8, 32, 32, 2, {0, 0}, {0, 0}, {0, 112}, {0, 0}, {160, 128}},
        {"ortho offset", "orthogonal", "", "", 0, 10, 8, 32, 32, 1, {1, 2}, {0, 0}, {0, 224}, {32, -64}, {320, 256}},
        {"ortho offset at scale 2", "orthogonal", "", "", 0, 4, 4, 32, 32, 2, {1, 2}, {1, 1}, {16, 32}, {16, -32},
         {64, 64}},
        {"iso first cell", "isometric", "", "", 0, 4, 4, 64, 32, 1, {0, 0}, {0, 0}, {96, 96}, {0, 0}, {256, 128}},
        {"iso last cell", "isometric", "", "", 0, 4, 4, 64, 32, 1, {1, 2}, {3, 3}, {96, 0}, {-32, -48}, {256, 128}},
        {"staggered odd row", "staggered", "", "", 0, 4, 4, 32, 32, 1, {1, 1}, {1, 1}, {48, 32}, {48, -16},
         {128, 128}},
        {"staggered even row", "staggered", "", "", 0, 4, 4, 32, 32, 1, {0, 0}, {2, 2}, {64, 16}, {0, 0}, {128, 128}},
        {"hex y odd", "hexagonal", "y", "odd", 16, 4, 4, 32, 32, 1, {1, 2}, {1, 1}, {48, 48}, {32, -48}, {144, 96}},
        {"hex y even", "hexagonal", "y", "even", 16, 4, 4, 32, 32, 1, {1, 2}, {1, 1}, {16, 48}, {48, -48},
         {144, 96}},
        {"hex y odd first cell", "hexagonal", "y", "odd", 16, 4, 4, 32, 32, 1, {0, 0}, {0, 0}, {0, 72}, {0, 0},
         {144, 96}},
        {"hex x odd", "hexagonal", "x", "odd", 16, 4, 4, 32, 32, 1, {1, 2}, {1, 1}, {24, 48}, {24, -48}, {96, 144}},
        {"hex x even", "hexagonal", "x", "even", 16, 4, 4, 32, 32, 1, {1, 2}, {1, 1}, {24, 80}, {24, -64},
         {96, 144}},
        {"hex x odd, 5 wide", "hexagonal", "x", "odd", 16, 5, 3, 32, 32, 1, {0, 0}, {4, 0}, {96, 64}, {0, 16},
         {128, 112}},
    };
    // Where the staggered lines shift towards negative coordinates, the layer moves the other way
    // by half a tile. In "hex y even", cell (1, 1) is at 32 - 16 = 16, and the layer, offset by
    // one tile, is at 32 + 16 = 48. That is also why "hex x odd, 5 wide" has its layer at y 16
    // with no offset given.
    for (const PositionCase& c : cases) {
        director->setContentScaleFactor(c.scale);
        tmw::Map map = smallMap(c.orientation, c.width, c.height, c.tileWidth,
                                std::vector<uint32_t>(static_cast<size_t>(c.width * c.height), 1));
        // The helper makes square tiles, so the 64 x 32 isometric cases need the height changed in
        // the map, the tileset and the image, which keeps its two rows.
        map.tileHeight = c.tileHeight;
        map.tilesets[0].tileHeight = c.tileHeight;
        map.tilesets[0].imageHeight = c.tileHeight * 2;
        map.staggerAxis = c.axis;
        map.staggerIndex = c.index;
        map.hexSideLength = c.hexSide;
        // The offset is written as whole tiles; turning it into points for the orientation is the
        // loader's work. For instance, isometric (1, 2) becomes 32 x (1 - 2) = -32 and -16 x (1 +
        // 2) = -48.
        map.layers[0].extraAttributes = {{"x", std::to_string(int(c.layerOffset.x))},
                                         {"y", std::to_string(int(c.layerOffset.y))}};
        TMXTiledMap* tiled = load(map);
        ASSERT_NE(tiled, nullptr) << c.label;
        TMXLayer* layer = layerOf(tiled, 0);
        ASSERT_NE(layer, nullptr) << c.label;
        EXPECT_EQ(layer->getPositionAt(c.cell), c.expectedCell) << c.label;
        EXPECT_EQ(layer->getPosition(), c.expectedLayer) << c.label;
        EXPECT_EQ(layer->getContentSize(), c.expectedSize) << c.label;
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), c.width * c.height) << c.label;
    }
    director->setContentScaleFactor(1.0f);
}

TEST_F(TMXTiledMapTest, TheHexagonalTileOffsetMovesOnlyHexagonalCells) {
    for (const std::string& orientation : {std::string("hexagonal"), std::string("orthogonal")}) {
        tmw::Map map = smallMap(orientation, 4, 4, 32, std::vector<uint32_t>(16, 1));
        map.staggerAxis = "y";
        map.staggerIndex = "odd";
        map.hexSideLength = 16;
        map.tilesets[0].hasTileOffset = true;
        map.tilesets[0].tileOffsetX = 3;
        map.tilesets[0].tileOffsetY = 5;
        TMXTiledMap* tiled = load(map);
        ASSERT_NE(tiled, nullptr);
        // Without an offset the hexagonal cell is at (48, 48). The tileset's x is added and its y
        // subtracted, because y points down in the file: (48 + 3, 48 - 5) = (51, 43). The
        // orthogonal cell stays at (32, (4 - 1 - 1) x 32).
        const Vec2 expected = orientation == "hexagonal" ? Vec2(51, 43) : Vec2(32, 64);
        EXPECT_EQ(layerOf(tiled, 0)->getPositionAt(Vec2(1, 1)), expected) << orientation;
    }
}

TEST_F(TMXTiledMapTest, VertexDepthIsFixedByPropertyOrFollowsTheRow) {
    struct Case {
        const char* label;
        std::string orientation, property;
        // cell -> depth
        std::map<int, float> depths;
    };
    // Layers of 3 x 8 cells, all filled.
    const std::vector<Case> cases = {
        {"none", "orthogonal", "", {{0, 0}, {23, 0}}},
        {"fixed", "orthogonal", "-5", {{0, -5}, {23, -5}}},
        {"automatic ortho", "orthogonal", "automatic", {{0, -8}, {2, -8}, {21, -1}}},
        {"automatic iso", "isometric", "automatic", {{0, -11}, {4, -9}, {23, -2}}},
    };
    for (const Case& c : cases) {
        tmw::Map map = smallMap(c.orientation, 3, 8, 8, std::vector<uint32_t>(24, 2));
        if (!c.property.empty()) {
            // An empty property string means that the layer is written without properties, the
            // case where depth stays 0.
            map.layers[0].properties = {{"eng_vertexz", c.property}, {"eng_alpha_func", "0.5"}};
        }
        TMXTiledMap* tiled = load(map);
        ASSERT_NE(tiled, nullptr) << c.label;
        TMXLayer* layer = layerOf(tiled, 0);
        ASSERT_EQ(layer->getAtlasIndexCount(), 24) << c.label;
        std::map<int, float> found;
        for (ssize_t i = 0; i < layer->getAtlasIndexCount(); ++i) {
            // Entry i of the index list names the cell drawn by quad i, so the quad's depth can be
            // matched to a cell without assuming the quad order.
            const int cell = static_cast<int>(layer->getAtlasIndexEntry(i));
            if (c.depths.count(cell)) {
                const V3F_C4B_T2F_Quad& quad = layer->getTextureAtlas()->getQuads()[i];
                found[cell] = quad.bl.vertices.z;
                // Opposite corners must share one depth; automatic depth changes between tiles,
                // not across one.
                EXPECT_EQ(quad.tr.vertices.z, quad.bl.vertices.z);
            }
        }
        // Comparing whole maps also catches an expected cell that had no quad, since it would be
        // absent from the result.
        EXPECT_EQ(found, c.depths) << c.label;
        EXPECT_EQ(layer->isUsingAutomaticVertexZ(), c.property == "automatic") << c.label;
    }
}

// --- pixels --------------------------------------------------------------------------

// Where the tile's own top-left (A) and top-right (B) quarters land on screen.
struct FlipCase {
    uint32_t flags;
    tmw::Quarter a, b;
};

// The diagonal flag swaps the tile's axes first, then the horizontal and vertical flips apply to
// the result. With diagonal and horizontal, B goes from top right to bottom left and then to
// bottom right. Flipping before the swap would give different rows for these combinations.
const std::vector<FlipCase>& flipTable() {
    using Q = tmw::Quarter;
    // Static storage keeps the returned reference, and references to its rows, valid between
    // calls.
    static const std::vector<FlipCase> table = {
        {0, Q::TopLeft, Q::TopRight},
        {kTMXTileHorizontalFlag, Q::TopRight, Q::TopLeft},
        {kTMXTileVerticalFlag, Q::BottomLeft, Q::BottomRight},
        {kTMXTileHorizontalFlag | kTMXTileVerticalFlag, Q::BottomRight, Q::BottomLeft},
        {kTMXTileDiagonalFlag, Q::TopLeft, Q::BottomLeft},
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag, Q::TopRight, Q::BottomRight},
        {kTMXTileDiagonalFlag | kTMXTileVerticalFlag, Q::BottomLeft, Q::TopLeft},
        {kTMXFlipedAll, Q::BottomRight, Q::TopRight},
    };
    return table;
}

// The centre of a quarter of the 8 x 8 pixel square whose lower-left corner is (x, y).
std::pair<int, int> quarterCentre(int x, int y, tmw::Quarter quarter) {
    // Each quarter is 4 x 4 pixels, so sampling 2 or 6 pixels from the corner stays clear of the
    // edges between quarters. Screen y grows upwards, so the top uses 6: the top-right quarter of
    // the square at (8, 0) gives (14, 6).
    const bool left = quarter == tmw::Quarter::TopLeft || quarter == tmw::Quarter::BottomLeft;
    const bool top = quarter == tmw::Quarter::TopLeft || quarter == tmw::Quarter::TopRight;
    return {x + (left ? 2 : 6), y + (top ? 6 : 2)};
}

::testing::AssertionResult tileDrawnAt(int x, int y, int index, const FlipCase& flip) {
    using Q = tmw::Quarter;
    // Starts with the plain tile colour in each quarter, then overwrites the two places where the
    // marked quarters should land. Checking the other two as well catches a mark that shows up in
    // the wrong place.
    std::map<Q, uint32_t> expected = {{Q::TopLeft, tmw::tileColour(index)},
                                      {Q::TopRight, tmw::tileColour(index)},
                                      {Q::BottomLeft, tmw::tileColour(index)},
                                      {Q::BottomRight, tmw::tileColour(index)}};
    expected[flip.a] = tmw::quarterColour(index, Q::TopLeft);
    expected[flip.b] = tmw::quarterColour(index, Q::TopRight);
    for (const auto& [quarter, colour] : expected) {
        const auto [px, py] = quarterCentre(x, y, quarter);
        ::testing::AssertionResult result = rendertest::pixelIs(px, py, colourOf(colour));
        // Stops at the first wrong quarter and adds its place and flags to the failure, since one
        // test calls this for many tiles.
        if (!result) {
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%08x", flip.flags);
            return result << " in quarter " << static_cast<int>(quarter) << " of the tile at (" << x << ", " << y
                          << ") with flags " << flags;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TMXTiledMapTest, Tile5IsDrawnFlippedAndTurnedByItsFlagBits) {
    // Eight cells in a row, tile 5 (index 4) under each combination of flags.
    std::vector<uint32_t> gids;
    for (const FlipCase& flip : flipTable()) {
        // The flags use only high bits, so the OR leaves tile number 5 intact.
        gids.push_back(5 | flip.flags);
    }
    TMXTiledMap* tiled = load(smallMap("orthogonal", 8, 1, 8, gids));
    ASSERT_NE(tiled, nullptr);
    render(tiled);
    for (size_t i = 0; i < flipTable().size(); ++i) {
        // Eight cells of 8 pixels fill the 64-pixel width exactly, so cell i starts at x = 8i.
        EXPECT_TRUE(tileDrawnAt(static_cast<int>(i) * 8, 0, 4, flipTable()[i]));
    }
    // The flips are expressed in the quads themselves, so the eight differently turned tiles still
    // share one draw.
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
}

TEST_F(TMXTiledMapTest, EachOrientationDrawsItsCellsWhereItsTablePutsThem) {
    struct Case {
        const char* label;
        std::string orientation, axis, index;
        // screen corner of cell (1, 1) of a 3 x 3 map of 8-pixel tiles (hex side 4),
        // the layer's own offset included
        int x, y;
    };
    // With hex side 4 the step is (8 + 4) / 2 = 6, so "hex y odd" gives x 8 + 4 = 12 and y (3 - 1
    // - 1) x 6 = 6. In "hex y even" the row shifts by -4 and the layer by +4, which leaves x at 8.
    const std::vector<Case> cases = {
        {"orthogonal", "orthogonal", "", "", 8, 8},     {"isometric", "isometric", "", "", 8, 8},
        {"staggered", "staggered", "", "", 12, 4},      {"hex y odd", "hexagonal", "y", "odd", 12, 6},
        {"hex y even", "hexagonal", "y", "even", 8, 6}, {"hex x odd", "hexagonal", "x", "odd", 6, 8},
        {"hex x even", "hexagonal", "x", "even", 6, 12},
    };
    for (const Case& c : cases) {
        // The step of 3 picks rows 0, 3 and 6: no flags, both flips, and diagonal with vertical.
        // That covers a plain, a turned and an axis-swapped tile for each orientation.
        for (size_t f = 0; f < flipTable().size(); f += 3) {
            // Tiles from the previous pass would otherwise remain and could satisfy or spoil this
            // pass's pixel checks.
            glClear(GL_COLOR_BUFFER_BIT);
            const FlipCase& flip = flipTable()[f];
            std::vector<uint32_t> gids(9, 0);
            // Index 4 is column 1 + row 1 x 3. The other cells stay empty, so neighbours cannot
            // cover the pixel checked outside the tile.
            gids[4] = 6 | flip.flags; // cell (1, 1), tile index 5
            tmw::Map map = smallMap(c.orientation, 3, 3, 8, gids);
            map.staggerAxis = c.axis;
            map.staggerIndex = c.index;
            map.hexSideLength = 4;
            TMXTiledMap* tiled = load(map);
            ASSERT_NE(tiled, nullptr) << c.label;
            tiled->setPosition(Vec2(16, 16));
            render(tiled);
            EXPECT_TRUE(tileDrawnAt(16 + c.x, 16 + c.y, 5, flip)) << c.label;
            // Nothing is drawn outside the tile.
            EXPECT_TRUE(rendertest::pixelIs(16 + c.x - 2, 16 + c.y - 2, Color4B(0, 0, 0, 255))) << c.label;
        }
    }
}

// --- the atlas cap and removal -------------------------------------------------------

TEST_F(TMXTiledMapTest, ALayerBeyondTheAtlasCapKeepsItsIndexListInStepWithItsQuads) {
    const int side = 130; // 16,900 cells, more than one atlas holds
    TMXTiledMap* tiled = load(smallMap("orthogonal", side, side, 8, std::vector<uint32_t>(side * side, 1)));
    ASSERT_NE(tiled, nullptr);
    TMXLayer* layer = layerOf(tiled, 0);
    ASSERT_NE(layer, nullptr);
    // Loading must stop adding quads at the cap, and the index list must stop with it. If the list
    // kept growing, its later entries would point at quads that don't exist.
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(layer->getAtlasIndexCount(), TextureAtlas::MAX_CAPACITY);
    // No cell is empty, so quad n shows cell n, and the last entry proves that the list was not
    // shifted or cut unevenly.
    EXPECT_EQ(layer->getAtlasIndexEntry(TextureAtlas::MAX_CAPACITY - 1), TextureAtlas::MAX_CAPACITY - 1);
}

TEST_F(TMXTiledMapTest, RemovingAChildThatIsNotTheLayersOwnChangesNothing) {
    TMXTiledMap* tiled = load(smallMap("orthogonal", 2, 2, 8, {1, 2, 3, 4}));
    ASSERT_NE(tiled, nullptr);
    TMXLayer* layer = layerOf(tiled, 0);
    Sprite* stranger = Sprite::create();
    // Index 1 matches a live quad in the layer. A removal that went by the atlas index without
    // checking the parent would delete that tile.
    stranger->setAtlasIndex(1);
    Node* holder = Node::create();
    holder->addChild(stranger);

    layer->removeChild(nullptr, true);
    layer->removeChild(stranger, true);
    EXPECT_EQ(stranger->getParent(), holder);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(layer->getAtlasIndexCount(), 4);
    // The raw gid array is compared as well, because removing a tile could alter it apart from the
    // quads and the index list.
    EXPECT_EQ(std::vector<uint32_t>(layer->getTiles(), layer->getTiles() + 4), (std::vector<uint32_t>{1, 2, 3, 4}));

    // Tiles are not child nodes.
    layer->addChild(Sprite::create(), 0, 5);
    EXPECT_TRUE(layer->getChildren().empty());
}

} // namespace
} // namespace engine
