/*
 * Reads tile maps from XML text or from files in a scratch resource folder and compares layers,
 * tilesets, objects and properties with what was written. The reader keeps track of the element it
 * last stood in, so many tests change the order of elements or leave out a parent. A damaged part
 * costs only that part, such as the tiles of one layer, while a missing, empty, refused or too
 * deeply nested map gives null. Object positions depend on the director's content scale factor
 * while the map is read, so tests that change it set it back.
 */
#include "engine/tilemap/TMXMapInfo.h"

#include "tests/engine/tilemap/TileMapTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using namespace tilemaptest;

class TMXMapInfoTest : public ::testing::Test {
protected:
    TMXMapInfo* read(const std::string& xml) { return TMXMapInfo::createWithXML(xml, files.resources()); }
    // Turns the description into XML first, so maps built in code and maps written by hand go
    // through the same reader.
    TMXMapInfo* read(const tmw::Map& map) { return read(tmw::writeMap(map)); }

    // A map element of 4 x 2 tiles of 32 pixels around the given body.
    static std::string mapAround(const std::string& body, const std::string& mapAttributes = "") {
        // The extra attributes are appended straight after a closing quote, so a caller has to
        // start them with a space, as in " orientation=\"hexagonal\"".
        return "<map version=\"1.0\" width=\"4\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"" + mapAttributes +
               ">\n" + body + "</map>\n";
    }

    // Declared before the director, so the scratch files are set up first and removed last.
    ScratchResources files;
    DirectorScope director;
};

// --- map and layer attributes ------------------------------------------------

TEST_F(TMXMapInfoTest, OrientationAndStaggerFollowTheirWordsAndKeepTheirDefaultsOtherwise) {
    struct Case {
        std::string attributes;
        int orientation, axis, index, hexSide;
    };
    // Unknown words such as sideways, z and third neither fail nor carry over; they give the same
    // result as a missing attribute. The side length is cut to a whole number, so 12.7 becomes 12.
    const std::vector<Case> cases = {
        {"", TMXOrientationOrtho, TMXStaggerAxis_Y, TMXStaggerIndex_Even, 0},
        {" orientation=\"staggered\"", TMXOrientationStaggered, TMXStaggerAxis_Y, TMXStaggerIndex_Even, 0},
        {" orientation=\"isometric\"", TMXOrientationIso, TMXStaggerAxis_Y, TMXStaggerIndex_Even, 0},
        {" orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"12.7\"",
         TMXOrientationHex, TMXStaggerAxis_X, TMXStaggerIndex_Odd, 12},
        {" orientation=\"sideways\" staggeraxis=\"z\" staggerindex=\"third\"", TMXOrientationOrtho,
         TMXStaggerAxis_Y, TMXStaggerIndex_Even, 0},
    };
    for (const Case& c : cases) {
        TMXMapInfo* info = read(mapAround("", c.attributes));
        ASSERT_NE(info, nullptr) << c.attributes;
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.attributes;
        EXPECT_EQ(info->getStaggerAxis(), c.axis) << c.attributes;
        EXPECT_EQ(info->getStaggerIndex(), c.index) << c.attributes;
        EXPECT_EQ(info->getHexSideLength(), c.hexSide) << c.attributes;
        // Holds for every row: the additional attributes do not disturb the sizes of 4 x 2 tiles
        // and 32 pixels.
        EXPECT_EQ(info->getMapSize(), Size(4, 2));
        EXPECT_EQ(info->getTileSize(), Size(32, 32));
    }
}

TEST_F(TMXMapInfoTest, LayerVisibilityOpacityAndOffsetComeFromTheirAttributes) {
    struct Case {
        std::string attributes;
        bool visible;
        int opacity;
        Vec2 offset;
    };
    // Both 0 and false hide a layer. Opacity is scaled to 255 and cut, so 0.5 gives 127.5 and then
    // 127, and a missing opacity means 255.
    const std::vector<Case> cases = {
        {"", true, 255, Vec2(0, 0)},
        {" visible=\"0\"", false, 255, Vec2(0, 0)},
        {" visible=\"false\"", false, 255, Vec2(0, 0)},
        {" visible=\"1\" opacity=\"0.5\"", true, 127, Vec2(0, 0)},
        {" opacity=\"0\" x=\"1\" y=\"2\"", true, 0, Vec2(1, 2)},
    };
    for (const Case& c : cases) {
        TMXMapInfo* info = read(mapAround("<layer name=\"a\" width=\"4\" height=\"2\"" + c.attributes + "/>\n"));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1);
        const TMXLayerInfo* layer = info->getLayers().at(0);
        EXPECT_EQ(layer->_name, "a");
        EXPECT_EQ(layer->_visible, c.visible) << c.attributes;
        EXPECT_EQ(layer->_opacity, c.opacity) << c.attributes;
        EXPECT_EQ(layer->_offset, c.offset) << c.attributes;
        EXPECT_EQ(layer->_tiles, nullptr) << "a layer without data has no tiles";
    }
}

TEST_F(TMXMapInfoTest, MissingFilesAndEmptyTextReadAsNothing) {
    // All three calls report failure through a null pointer, so a caller has to test the result
    // before using it.
    EXPECT_EQ(TMXMapInfo::create("no-such-map.tmx"), nullptr);
    EXPECT_EQ(TMXMapInfo::create(""), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("", files.resources()), nullptr);
}

TEST_F(TMXMapInfoTest, MapsNestedAMillionLevelsAreRefusedWhole) {
    // The nesting is well-formed XML, so it is the depth alone that has to make the reader give
    // up.
    const std::string deep =
        mapAround(deepnesting::nested(deepnesting::kMillion, "<objectgroup>", "", "</objectgroup>"));
    const std::string path = files.write("maps/deep.tmx", deep);
    // The refusal must be logged as well as returned, and for a map read from a file the message
    // names the path. The same map read from text below has no path to name.
    std::string logged = deepnesting::logOf([&] { EXPECT_EQ(TMXMapInfo::create("maps/deep.tmx"), nullptr); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "XML", path));
    logged = deepnesting::logOf([&] { EXPECT_EQ(read(deep), nullptr); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "XML"));
}

// --- data encodings ------------------------------------------------------------

TEST_F(TMXMapInfoTest, EveryEncodingGivesTheLayersGidsFlipBitsIncluded) {
    // Twelve cells for a 4 x 3 layer. Some carry one flip bit each and one has all 32 bits set,
    // which does not fit a signed 32-bit number, so a decoder must read the text forms as
    // unsigned. The zeros are empty cells.
    const std::vector<uint32_t> gids = {1, 2, 0, 4, 5 | kTMXTileHorizontalFlag, 6 | kTMXTileVerticalFlag,
                                        7 | kTMXTileDiagonalFlag, 0xFFFFFFFFu, 0, 3, 2, 1};
    for (tmw::Encoding encoding : tmw::allEncodings()) {
        TMXMapInfo* info = read(oneLayerMap(4, 3, gids, encoding));
        ASSERT_NE(info, nullptr) << tmw::encodingName(encoding);
        ASSERT_EQ(info->getLayers().size(), 1);
        // The flip bits must still be in the stored value; they are not stripped while decoding.
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), gids) << tmw::encodingName(encoding);
    }
}

TEST_F(TMXMapInfoTest, LayersOfDifferentEncodingsInOneMapAreEachDecodedTheirOwnWay) {
    // Neighbouring layers differ in encoding or compression, so a setting left over from the layer
    // before would spoil the next one.
    const std::vector<tmw::Encoding> order = {tmw::Encoding::Base64Zlib, tmw::Encoding::Csv, tmw::Encoding::Xml,
                                              tmw::Encoding::Base64,     tmw::Encoding::Csv, tmw::Encoding::Base64Gzip};
    tmw::Map map = oneLayerMap(2, 2, {}, tmw::Encoding::Xml);
    // The helper is used for the map's own settings, and the layer it made is dropped.
    map.layers.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        tmw::Layer layer;
        layer.name = "l" + std::to_string(i);
        layer.width = 2;
        layer.height = 2;
        // Each layer gets its own range of numbers: layer 2 holds 21 to 24. Cells that end up in
        // the wrong layer can be told by their value.
        const uint32_t base = static_cast<uint32_t>(i * 10);
        layer.gids = {base + 1, base + 2, base + 3, base + 4};
        layer.encoding = order[i];
        map.layers.push_back(layer);
    }
    TMXMapInfo* info = read(map);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), static_cast<ssize_t>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t base = static_cast<uint32_t>(i * 10);
        EXPECT_EQ(gidsOf(info->getLayers().at(static_cast<ssize_t>(i))),
                  (std::vector<uint32_t>{base + 1, base + 2, base + 3, base + 4}))
            << "layer " << i << " " << tmw::encodingName(order[i]);
    }
}

TEST_F(TMXMapInfoTest, CsvTextLayoutDoesNotShiftTheCells) {
    const std::vector<uint32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8};
    // A line break after a comma must not count as an empty cell, and blanks before the closing
    // tag must not add one. Either mistake would move the cells after it or leave a wrong value at
    // the end.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"one line", "1,2,3,4,5,6,7,8"},
        {"leading line break", "\n1,2,3,4,\n5,6,7,8"},
        {"blanks before the closing tag", "\n1,2,3,4,\n5,6,7,8\n   "},
        {"carriage returns", "\r\n1,2,3,4,\r\n5,6,7,8\r\n  "},
        {"blanks inside", " 1, 2,3,4,\n 5,6 ,7,8\n"},
    };
    for (const auto& [label, text] : texts) {
        TMXMapInfo* info =
            read(mapAround("<layer name=\"a\" width=\"4\" height=\"2\"><data encoding=\"csv\">" + text +
                           "</data></layer>\n"));
        ASSERT_NE(info, nullptr) << label;
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), expected) << label;
    }
}

TEST_F(TMXMapInfoTest, ShortDataIsPaddedWithEmptyCellsAndSurplusIsIgnored) {
    // The layers have 4 x 2 = 8 cells. Three values leave five cells to fill with 0, and of eleven
    // values the last three have no cell.
    const std::vector<uint32_t> shortGids = {7, 8, 9};
    const std::vector<uint32_t> longGids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (tmw::Encoding encoding : tmw::allEncodings()) {
        const std::string name = tmw::encodingName(encoding);
        const std::string shortMap =
            mapAround("<layer name=\"a\" width=\"4\" height=\"2\">" + tmw::writeData(shortGids, encoding) + "</layer>");
        TMXMapInfo* info = read(shortMap);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{7, 8, 9, 0, 0, 0, 0, 0})) << name;

        const std::string longMap =
            mapAround("<layer name=\"a\" width=\"4\" height=\"2\">" + tmw::writeData(longGids, encoding) + "</layer>");
        info = read(longMap);
        ASSERT_NE(info, nullptr) << name;
        // The layer's size sets the length, not the data, so the surplus must not be written past
        // the eighth cell in any encoding.
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8})) << name;
    }
}

TEST_F(TMXMapInfoTest, AFailedDecodeLeavesThatLayerEmptyAndTheNextLayerWhole) {
    // Placed behind each broken layer to show that the reader recovers and no text or setting is
    // carried over.
    const std::string next = "<layer name=\"next\" width=\"4\" height=\"2\"><data encoding=\"csv\">"
                             "1,2,3,4,5,6,7,8</data></layer>\n";
    // The failures lie at different stages: the digits themselves, a stream that decodes but is
    // not zlib, and a stream that starts well and breaks off. In the first row the fifth digit
    // carries only six bits, too few for another byte.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"base64 ending after one digit", "<data encoding=\"base64\">QUJDR=</data>"},
        {"zlib that is not zlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                                      tmw::base64({1, 2, 3, 4, 5, 6, 7, 8}) + "</data>"},
        {"truncated gzip",
         "<data encoding=\"base64\" compression=\"gzip\">" +
             tmw::base64([] {
                 auto bytes = tmw::compress(tmw::littleEndianGids({1, 2, 3, 4, 5, 6, 7, 8}), true);
                 // Half of the compressed bytes are kept, so the gzip data begins correctly and
                 // ends too soon.
                 bytes.resize(bytes.size() / 2);
                 return bytes;
             }()) +
             "</data>"},
    };
    for (const auto& [label, data] : broken) {
        TMXMapInfo* info = read(mapAround("<layer name=\"bad\" width=\"4\" height=\"2\">" + data + "</layer>\n" + next));
        ASSERT_NE(info, nullptr) << label;
        ASSERT_EQ(info->getLayers().size(), 2) << label;
        // The layer stays in the list with its name and size but has a null tile pointer, which
        // code that walks the layers has to check.
        EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr) << label;
        EXPECT_EQ(gidsOf(info->getLayers().at(1)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8})) << label;
        // The collected text must be emptied after a failure too, or it would run into the data of
        // a later layer.
        EXPECT_TRUE(info->getCurrentString().empty()) << label;
    }
}

TEST_F(TMXMapInfoTest, ElementsWithoutTheirParentAreIgnored) {
    // Each body puts elements where the element they belong to is missing,
    // then a well-formed layer that must still be read.
    const std::string layer = "<layer name=\"ok\" width=\"4\" height=\"2\"><data encoding=\"csv\">"
                              "1,2,3,4,5,6,7,8</data></layer>\n";
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"data before any layer", "<data encoding=\"csv\">9,9,9</data><data><tile gid=\"3\"/></data>"},
        {"tile, image and offset before any tileset",
         "<tile id=\"3\"><properties><property name=\"p\" value=\"v\"/></properties></tile>"
         "<image source=\"x.png\"/><tileoffset x=\"1\" y=\"2\"/>"},
        {"objects and points before any group",
         "<object name=\"o\" x=\"1\"><polygon points=\"1,2 3,4\"/><polyline points=\"1,2\"/></object>"},
        {"points and properties in a group before any object",
         "<objectgroup name=\"g\"><polygon points=\"1,2\"/><polyline points=\"1,2\"/></objectgroup>"},
    };
    for (const auto& [label, body] : bodies) {
        TMXMapInfo* info = read(mapAround(body + layer));
        ASSERT_NE(info, nullptr) << label;
        ASSERT_EQ(info->getLayers().size(), 1) << label;
        // The layer has to hold its own eight values. Orphaned data such as 9,9,9 may not be kept
        // and given to the layer that follows.
        EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8})) << label;
        // The orphaned elements may not create a tileset to belong to. Without one there is no
        // first gid, so the property of tile 3 is dropped as well.
        EXPECT_TRUE(info->getTilesets().empty()) << label;
        EXPECT_TRUE(info->getTileProperties().empty()) << label;
    }
}

TEST_F(TMXMapInfoTest, LayerSizesAreCheckedBeforeAllocating) {
    // The first size would be 10,000,000,000 cells, more than 32 bits can count. The others are
    // negative, not a number, far too large for an integer, and zero, which leaves no cell at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"100000", "100000"}, {"-4", "2"}, {"nan", "2"}, {"1e30", "1e30"}, {"0", "5"}};
    for (const auto& [width, height] : cases) {
        // The three forms of data are decoded differently, and each of them has to respect the
        // size check.
        for (const char* data : {"<data/>", "<data encoding=\"csv\">1,2,3</data>",
                                 "<data encoding=\"base64\">AQAAAA==</data>"}) {
            TMXMapInfo* info = read(mapAround("<layer name=\"huge\" width=\"" + width + "\" height=\"" + height +
                                              "\">" + data + "</layer>"));
            ASSERT_NE(info, nullptr) << width << " x " << height;
            // The map and the layer are still returned; the layer merely has no tiles.
            EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr) << width << " x " << height << " " << data;
        }
    }
}

TEST_F(TMXMapInfoTest, AllTheLayersOfAMapTogetherHoldAtMostTheMapsShareOfCells) {
    // Layers of the largest size: the map takes four of them, not a fifth.
    std::string body;
    for (int i = 0; i < 5; ++i) {
        // Each layer has 2048 * 2048 = 4,194,304 cells. The empty data element is enough to have
        // them allocated, so no tile needs to be written.
        body += "<layer name=\"l" + std::to_string(i) + "\" width=\"2048\" height=\"2048\"><data/></layer>";
    }
    TMXMapInfo* info = read(mapAround(body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 5);
    for (int i = 0; i < 5; ++i) {
        // The share is used up in file order. Four layers reach 16,777,216 cells exactly, which is
        // still allowed, and the fifth is left without tiles.
        EXPECT_EQ(info->getLayers().at(i)->_tiles != nullptr, i < 4) << "layer " << i;
    }
    // Ties the expected count of four to the constant. If the limit is changed, this line fails
    // and says why.
    ASSERT_EQ(TMXLayerInfo::kMaxMapCells, 4 * int64_t(2048) * 2048);
}

// --- tilesets ---------------------------------------------------------------------

TEST_F(TMXMapInfoTest, AnExternalTilesetTakesTheFirstGidOfItsReferenceAndTheNextInlineOneItsOwn) {
    tmw::Tileset external;
    external.name = "outside";
    external.firstGid = 99; // not written to the file: the reference gives it
    external.tileWidth = 16;
    external.tileHeight = 16;
    external.image = "outside.png";
    // The ids count from the start of the tileset, so tile 2 is looked up under the first gid plus
    // 2.
    external.tiles = {{2, {{"kind", "rock"}}}};
    files.write("maps/sets/outside.tsx", tmw::writeTilesetFile(external));

    tmw::Map map = oneLayerMap(2, 1, {11, 50});
    map.tilesets.clear();
    // In the map this tileset is only a first gid and a file name; its name, tile size and image
    // come from the file.
    tmw::Tileset reference;
    reference.firstGid = 11;
    reference.externalSource = "sets/outside.tsx";
    tmw::Tileset inline_;
    inline_.name = "inside";
    inline_.firstGid = 50;
    inline_.image = "inside.png";
    inline_.tiles = {{1, {{"kind", "grass"}}}};
    map.tilesets = {reference, inline_};
    const std::string path = files.write("maps/level.tmx", tmw::writeMap(map));

    // A name relative to the resources and the full path must lead to the same result, including
    // the paths built from the map's folder.
    for (const std::string& name : {std::string("maps/level.tmx"), path}) {
        TMXMapInfo* info = TMXMapInfo::create(name);
        ASSERT_NE(info, nullptr) << name;
        ASSERT_EQ(info->getTilesets().size(), 2);
        const TMXTilesetInfo* first = info->getTilesets().at(0);
        EXPECT_EQ(first->_name, "outside");
        EXPECT_EQ(first->_firstGid, 11);
        EXPECT_EQ(first->_tileSize, Size(16, 16));
        // An image of an external tileset resolves against the map's folder.
        EXPECT_EQ(first->_sourceImage, files.resources() + "/maps/outside.png");
        EXPECT_EQ(first->_originSourceImage, "outside.png");
        const TMXTilesetInfo* second = info->getTilesets().at(1);
        EXPECT_EQ(second->_name, "inside");
        // The first gid 11 given by the reference must be used up by the external tileset and not
        // passed on to the inline one.
        EXPECT_EQ(second->_firstGid, 50);
        EXPECT_EQ(info->getExternalTilesetFileName(), "sets/outside.tsx");
        // Tile 2 of the tileset starting at 11 has gid 13, and tile 1 of the one starting at 50
        // has gid 51.
        EXPECT_EQ(info->getTileProperties().at(13).asValueMap().at("kind").asString(), "rock");
        EXPECT_EQ(info->getTileProperties().at(51).asValueMap().at("kind").asString(), "grass");
    }
}

TEST_F(TMXMapInfoTest, TilesetFilesAreNotFollowedFromInsideAnotherAndNamesMustStayInTheMapsFolder) {
    // A tileset file naming itself, and one naming another file.
    files.write("maps/self.tsx", "<tileset name=\"self\" tilewidth=\"8\" tileheight=\"8\">"
                                 "<tileset source=\"self.tsx\" firstgid=\"3\"/></tileset>");
    files.write("maps/chain.tsx", "<tileset source=\"self.tsx\" firstgid=\"7\"/>");
    files.write("outside.tsx", "<tileset name=\"escaped\" tilewidth=\"8\" tileheight=\"8\"/>");
    const std::string map = "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                            "<tileset firstgid=\"1\" source=\"self.tsx\"/>"
                            "<tileset firstgid=\"5\" source=\"chain.tsx\"/>"
                            "<tileset firstgid=\"9\" source=\"../outside.tsx\"/>"
                            "<tileset firstgid=\"10\" source=\"/etc/passwd\"/>"
                            "<tileset firstgid=\"12\" name=\"local\" tilewidth=\"8\" tileheight=\"8\">"
                            "<image source=\"../../secret.png\"/></tileset>"
                            "</map>";
    files.write("maps/loop.tmx", map);
    TMXMapInfo* info = TMXMapInfo::create("maps/loop.tmx");
    ASSERT_NE(info, nullptr);
    // Of five references two give a tileset. The file self.tsx is read once and its inner
    // reference is ignored, chain.tsx holds nothing but a reference and so gives none, and the two
    // names outside the folder are refused.
    ASSERT_EQ(info->getTilesets().size(), 2);
    EXPECT_EQ(info->getTilesets().at(0)->_name, "self");
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 1);
    EXPECT_EQ(info->getTilesets().at(1)->_name, "local");
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 12);
    // An image name that climbs out of the folder gives an empty path, while the name as written
    // stays readable in _originSourceImage. The tileset itself is kept.
    EXPECT_EQ(info->getTilesets().at(1)->_sourceImage, "");
    EXPECT_EQ(info->getTilesets().at(1)->_originSourceImage, "../../secret.png");
}

// What a caller weighing a map's files before reading it is told: the file a
// read of the map reads for each name, or none where the read reads none.
TEST_F(TMXMapInfoTest, ATilesetFilesPathIsTheFileAReadOfTheMapReads) {
    const std::string beside =
        files.write("maps/sets/beside.tsx", "<tileset name=\"beside\" tilewidth=\"8\" tileheight=\"8\"/>");
    files.write("outside.tsx", "<tileset name=\"escaped\" tilewidth=\"8\" tileheight=\"8\"/>");
    // Cuts the known ending off the path, which leaves the map's folder with its closing slash.
    const std::string folder = beside.substr(0, beside.size() - std::string("sets/beside.tsx").size());
    struct Case {
        const char* source;
        std::string path; // empty: none is read
        size_t tilesets;  // read from it
    };
    // A file that does not exist still has a path but gives no tileset. Names that leave the
    // folder have no path, even when they first enter sets and then climb two levels. The last row
    // has no path either, yet it counts one tileset.
    for (const Case& c : {Case{"sets/beside.tsx", beside, 1}, Case{"missing.tsx", folder + "missing.tsx", 0},
                          Case{"../outside.tsx", "", 0}, Case{"sets/../../outside.tsx", "", 0},
                          Case{"/etc/passwd", "", 0},
                          // No name: the element is a tileset itself, of no file.
                          Case{"", "", 1}}) {
        SCOPED_TRACE(c.source);
        files.write("maps/level.tmx", "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                                      "<tileset firstgid=\"1\" source=\"" +
                                          std::string(c.source) + "\"/></map>");
        // The path is asked for from the names alone and must agree with what the read below does.
        EXPECT_EQ(TMXMapInfo::tilesetFilePath("maps/level.tmx", c.source), c.path);
        TMXMapInfo* info = TMXMapInfo::create("maps/level.tmx");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getTilesets().size(), c.tilesets);
    }
}

TEST_F(TMXMapInfoTest, MapFilesAreReadFromTheResourcesAndFromTheWritableFolderOnlyWhenAllowed) {
    const std::string text = tmw::writeMap(oneLayerMap(1, 1, {1}));
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    files.tree.writeFile("data/orrinvale/testFile.tmx", text);
    // Makes certain that the file lies in the writable folder, so that the null results below come
    // from that folder and not from a wrong path.
    ASSERT_EQ(writable, files.tree.path("data/orrinvale/"));
    files.tree.writeFile("elsewhere/map.tmx", text);

    EXPECT_NE(TMXMapInfo::create(files.write("in.tmx", text)), nullptr);
    // The map exists and is well formed, so the folder is the sole reason for refusing it. The
    // same text is accepted from the resources in the line above.
    EXPECT_EQ(TMXMapInfo::create(writable + "testFile.tmx"), nullptr);
    EXPECT_EQ(TMXMapInfo::create(files.tree.path("elsewhere/map.tmx")), nullptr);
    // The path begins with the resource folder but leaves it again, so comparing the start of the
    // text would not be enough.
    EXPECT_EQ(TMXMapInfo::create(files.resources() + "/../elsewhere/map.tmx"), nullptr);

    // A search path is a resource folder too, but not when it is the writable one.
    FileUtils::getInstance()->addSearchPath(files.tree.path("elsewhere"));
    FileUtils::getInstance()->addSearchPath(writable);
    EXPECT_NE(TMXMapInfo::create(files.tree.path("elsewhere/map.tmx")), nullptr);
    EXPECT_NE(TMXMapInfo::create("map.tmx"), nullptr);
    // The bare name can be found through the search path just added, but the file still lies in
    // the writable folder and is refused.
    EXPECT_EQ(TMXMapInfo::create("testFile.tmx"), nullptr);

    // The switch is static and belongs to no single map, so it applies to the create calls that
    // follow, by full path and by bare name.
    TMXMapInfo::setWritableFolderMapsAllowed(true);
    TMXMapInfo* info = TMXMapInfo::create(writable + "testFile.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gidsOf(info->getLayers().at(0)), (std::vector<uint32_t>{1}));
    EXPECT_NE(TMXMapInfo::create("testFile.tmx"), nullptr);
}

TEST_F(TMXMapInfoTest, TileRectanglesCountTheMarginOnceAndNeedAtLeastOneColumn) {
    struct Case {
        const char* label;
        float imageWidth, tileWidth;
        int spacing, margin, firstGid;
        uint32_t gid;
        Rect expected;
    };
    // In the first row gid 5 with first gid 1 is index 4. With three columns that is column 1 of
    // row 1, and 1 * (32 + 2) + 1 = 35 in both directions. In the third row, index 5 in four
    // columns gives column 1, row 1 and so (32, 32) once the flip bits are removed.
    const std::vector<Case> cases = {
        {"index 4 of three columns", 128, 32, 2, 1, 1, 5, Rect(35, 35, 32, 32)},
        {"index 0", 128, 32, 2, 1, 1, 1, Rect(1, 1, 32, 32)},
        {"flip bits ignored", 128, 32, 0, 0, 1, 6 | kTMXFlipedAll, Rect(32, 32, 32, 32)},
        {"first gid 10", 64, 32, 0, 0, 10, 13, Rect(32, 32, 32, 32)},
        {"image narrower than a tile", 20, 32, 0, 0, 1, 1, Rect::ZERO},
        {"tile width plus spacing zero", 128, 2, -2, 0, 1, 3, Rect::ZERO},
        {"no image size yet", 0, 32, 0, 0, 1, 1, Rect::ZERO},
    };
    for (const Case& c : cases) {
        TMXTilesetInfo tileset;
        tileset._imageSize = Size(c.imageWidth, 128);
        tileset._tileSize = Size(c.tileWidth, 32);
        tileset._spacing = c.spacing;
        tileset._margin = c.margin;
        tileset._firstGid = c.firstGid;
        // The last three rows have no column or a step of zero, where the calculation would divide
        // by zero. They must give the empty rectangle instead.
        EXPECT_EQ(tileset.getRectForGID(c.gid), c.expected) << c.label;
    }
}

// --- properties ---------------------------------------------------------------------

TEST_F(TMXMapInfoTest, PropertiesKeepTheFirstValueOnMapsLayersAndGroupsAndTheLastOnObjectsAndTiles) {
    // The property p is given twice in each place that can own properties, with values that name
    // the place and the order, so the result shows which one was kept.
    const std::string body =
        "<properties><property name=\"p\" value=\"map1\"/><property name=\"p\" value=\"map2\"/></properties>"
        "<tileset firstgid=\"5\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
        "<tile id=\"3\"><properties><property name=\"p\" value=\"tile1\"/>"
        "<property name=\"p\" value=\"tile2\"/></properties></tile></tileset>"
        "<layer name=\"l\" width=\"4\" height=\"2\"><properties><property name=\"p\" value=\"layer1\"/>"
        "<property name=\"p\" value=\"layer2\"/></properties></layer>"
        "<objectgroup name=\"g\"><properties><property name=\"p\" value=\"group1\"/>"
        "<property name=\"p\" value=\"group2\"/><property name=\"empty\"/></properties>"
        "<object name=\"o\" x=\"3\"><properties><property name=\"p\" value=\"object1\"/>"
        "<property name=\"p\" value=\"object2\"/><property name=\"x\" value=\"replaced\"/></properties></object>"
        "</objectgroup>";
    TMXMapInfo* info = read(mapAround(body));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("p").asString(), "map1");
    EXPECT_EQ(info->getLayers().at(0)->_properties.at("p").asString(), "layer1");
    const TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getProperty("p").asString(), "group1");
    // A property without a value attribute has no type, not an empty string.
    EXPECT_EQ(group->getProperty("empty").getType(), Value::Type::NONE);
    const ValueMap object = group->getObject("o");
    EXPECT_EQ(object.at("p").asString(), "object2");
    // Properties share one map with the object's own attributes, so a property called x replaces
    // the position read from the XML.
    EXPECT_EQ(object.at("x").asString(), "replaced");
    // Tile properties are filed under the gid, here 5 + 3 = 8, and not under the id within the
    // tileset.
    ASSERT_EQ(info->getTileProperties().count(8), 1u) << "tile id 3 of first gid 5";
    EXPECT_EQ(info->getTileProperties().at(8).asValueMap().at("p").asString(), "tile2");
}

TEST_F(TMXMapInfoTest, PropertiesInsideATilesetGoWhereTheReaderLastStood) {
    // The tileset element does not become an owner of properties itself. The property a comes
    // before the tile and b after it, so each shows where the reader stood at that moment.
    const std::string tileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
                                "<properties><property name=\"a\" value=\"1\"/></properties>"
                                "<tile id=\"0\"/>"
                                "<properties><property name=\"b\" value=\"2\"/></properties>"
                                "</tileset>";
    // Right after the map element: the first goes to the map, the second to the tile.
    TMXMapInfo* info = read(mapAround(tileset));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().count("a"), 1u);
    EXPECT_EQ(info->getProperties().count("b"), 0u);
    // Tile 0 of the tileset starting at gid 1 is filed under 1.
    EXPECT_EQ(info->getTileProperties().at(1).asValueMap().count("b"), 1u);
    EXPECT_EQ(info->getTileProperties().at(1).asValueMap().count("a"), 0u);

    // After a layer has ended: the first goes nowhere.
    info = read(mapAround("<layer name=\"l\" width=\"4\" height=\"2\"/>" + tileset));
    ASSERT_NE(info, nullptr);
    // The end of the layer leaves the reader without an owner, so a is dropped: it goes neither
    // back to the map nor to the layer just closed.
    EXPECT_TRUE(info->getProperties().empty());
    EXPECT_TRUE(info->getLayers().at(0)->_properties.empty());
    EXPECT_EQ(info->getTileProperties().at(1).asValueMap().count("b"), 1u);
}

// --- objects ------------------------------------------------------------------------

TEST_F(TMXMapInfoTest, ObjectPositionsAreIntegerPixelsTurnedToPointsFromTheLowerLeft) {
    struct Case {
        float scale;
        std::string x, y, width, height;
        float ex, ey, ew, eh;
    };
    // Map of 10 tiles of 32 pixels high: 320 pixels.
    const std::vector<Case> cases = {
        {1.0f, "10", "20", "0", "30", 10.0f, 270.0f, 0.0f, 30.0f},
        {2.0f, "10", "20", "0", "30", 5.0f, 135.0f, 0.0f, 15.0f},
        {1.0f, "12.7", "20.9", "8.5", "30.99", 12.0f, 270.0f, 8.0f, 30.0f},
        {1.0f, "", "", "", "", 0.0f, 320.0f, 0.0f, 0.0f},
    };
    // In the first row y is 320 - 20 - 30 = 270, the lower edge of the object measured from below.
    // Scale 2 halves all of it to 5, 135 and 15. In the third row the fractions are cut before the
    // sum, 320 - 20 - 30, so y is 270 again.
    for (const Case& c : cases) {
        // Set before the map is read, because the conversion to points happens during reading and
        // is stored in the object.
        director.director->setContentScaleFactor(c.scale);
        std::string attributes = " name=\"o\"";
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{"x", c.x}, {"y", c.y}, {"width", c.width}, {"height", c.height}}) {
            // An empty string leaves the attribute out, which tests the default of 0. With y and
            // height both missing, y comes out as the full 320.
            if (!value.empty()) {
                attributes += std::string(" ") + key + "=\"" + value + "\"";
            }
        }
        TMXMapInfo* info = read("<map width=\"10\" height=\"10\" tilewidth=\"32\" tileheight=\"32\">"
                                "<objectgroup name=\"g\"><object" +
                                attributes + "/></objectgroup></map>");
        ASSERT_NE(info, nullptr);
        const ValueMap object = info->getObjectGroups().at(0)->getObject("o");
        ASSERT_FALSE(object.empty());
        EXPECT_EQ(object.at("x").getType(), Value::Type::FLOAT);
        EXPECT_FLOAT_EQ(object.at("x").asFloat(), c.ex) << attributes << " at scale " << c.scale;
        EXPECT_FLOAT_EQ(object.at("y").asFloat(), c.ey) << attributes << " at scale " << c.scale;
        EXPECT_FLOAT_EQ(object.at("width").asFloat(), c.ew) << attributes;
        EXPECT_FLOAT_EQ(object.at("height").asFloat(), c.eh) << attributes;
        // The rotation is present although none of the objects states one, and its type differs
        // from that of the position.
        EXPECT_EQ(object.at("rotation").getType(), Value::Type::DOUBLE);
    }
    director.director->setContentScaleFactor(1.0f);
}

TEST_F(TMXMapInfoTest, PolygonAndPolylinePointsAreIntegersShiftedByTheGroupOffsetOnly) {
    // Scale 2 would halve the points if they were converted like positions, so the whole numbers
    // expected below show that they are left in pixels.
    director.director->setContentScaleFactor(2.0f);
    TMXMapInfo* info = read("<map width=\"10\" height=\"10\" tilewidth=\"32\" tileheight=\"32\">"
                            "<objectgroup name=\"g\" x=\"2\" y=\"0\">"
                            "<object name=\"poly\" x=\"5\" y=\"5\"><polygon points=\"0,0 32,0 32,-16\"/></object>"
                            "<object name=\"line\"><polyline points=\"1.9,2.9 -3,4\"/></object>"
                            "<object name=\"lone\"><polyline points=\"7\"/></object>"
                            "</objectgroup></map>");
    ASSERT_NE(info, nullptr);
    const TMXObjectGroup* group = info->getObjectGroups().at(0);
    // The group's offset is given in tiles: 2 * 32 pixels gives 64.
    EXPECT_EQ(group->getPositionOffset(), Vec2(64, 0));

    // Collects the points as pairs and puts -999 where a point has no y, which keeps a missing y
    // apart from a y of 0.
    auto points = [](const ValueMap& object, const char* key) {
        std::vector<std::pair<int, int>> out;
        for (const Value& vertex : object.at(key).asValueVector()) {
            const ValueMap& map = vertex.asValueMap();
            EXPECT_EQ(map.at("x").getType(), Value::Type::INTEGER);
            out.push_back({map.at("x").asInt(), map.count("y") ? map.at("y").asInt() : -999});
        }
        return out;
    };
    // Just the 64 of the group is added to x, so 32 becomes 96. The object's own position (5, 5)
    // is left out, and y keeps the direction it has in the file.
    EXPECT_EQ(points(group->getObject("poly"), "points"),
              (std::vector<std::pair<int, int>>{{64, 0}, {96, 0}, {96, -16}}));
    // Fractions are cut before the shift: 1.9 becomes 1 and then 65, 2.9 becomes 2, and -3 becomes
    // 61.
    EXPECT_EQ(points(group->getObject("line"), "polylinePoints"),
              (std::vector<std::pair<int, int>>{{65, 2}, {61, 4}}));
    // A point without a comma has an x of 7 + 64 = 71 and no y key at all.
    EXPECT_EQ(points(group->getObject("lone"), "polylinePoints"), (std::vector<std::pair<int, int>>{{71, -999}}));
    // The object's own position is converted as usual (offset included, scale 2).
    EXPECT_FLOAT_EQ(group->getObject("poly").at("x").asFloat(), (64.0f + 5.0f) / 2.0f);
    director.director->setContentScaleFactor(1.0f);
}

TEST(TMXObjectGroupTest, ObjectsAreFoundByExactNameFirstInFileOrderAndHandedOutAsCopies) {
    // Created with new, so the test owns the reference and gives it back with release at the end.
    auto* group = new TMXObjectGroup();
    auto object = [](const Value& name, int id) {
        ValueMap map;
        map["name"] = name;
        map["id"] = Value(id);
        return Value(map);
    };
    // Has a name that differs from another only in case, a name used twice and two objects whose
    // name has no value.
    group->getObjects() = {object(Value("Start"), 1), object(Value(), 2), object(Value("start"), 3),
                           object(Value("start"), 4), object(Value(), 5)};
    group->getProperties()["blockSize"] = Value("3,5");

    struct Case {
        const char* name;
        int id;
    };
    // The name start gives 3, the earlier of the two exact matches, and not the object called
    // Start. The empty name finds the first object whose name has no value, and id 0 stands for no
    // match.
    for (const Case& c : {Case{"start", 3}, Case{"Start", 1}, Case{"", 2}, Case{"nobody", 0}}) {
        const ValueMap found = group->getObject(c.name);
        if (c.id == 0) {
            EXPECT_TRUE(found.empty()) << c.name;
        } else {
            ASSERT_FALSE(found.empty()) << c.name;
            EXPECT_EQ(found.at("id").asInt(), c.id) << c.name;
        }
    }
    ValueMap copy = group->getObject("start");
    copy["id"] = Value(99);
    // Changing the returned map may not reach the group, so a second lookup still gives 3.
    EXPECT_EQ(group->getObject("start").at("id").asInt(), 3);

    EXPECT_EQ(group->getProperty("blockSize").asString(), "3,5");
    EXPECT_EQ(group->getProperty("missing").getType(), Value::Type::NONE);
    EXPECT_EQ(group->getProperty("missing").asString(), "");
    group->release();

    auto* empty = new TMXObjectGroup();
    // In a group without objects even the empty name, which matched above, finds nothing.
    EXPECT_TRUE(empty->getObject("").empty());
    empty->release();
}

// --- a level ----------------------------------------------------------------------

TEST_F(TMXMapInfoTest, ALevelLikeMapReadsBackEveryGroupObjectAndProperty) {
    // A larger map from the generator with 3 layers and 30 objects. Its 40 rows of 32 pixels make
    // it 1280 pixels high, the number used for the y values below.
    const tmw::Map map = tmw::levelLikeMap(120, 40, 32, 3, 30, tmw::Encoding::Base64Gzip);
    TMXMapInfo* info = read(map);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), static_cast<ssize_t>(map.groups.size()));
    ASSERT_EQ(info->getLayers().size(), 3);
    for (size_t l = 0; l < map.layers.size(); ++l) {
        EXPECT_EQ(gidsOf(info->getLayers().at(static_cast<ssize_t>(l))), map.layers[l].gids) << l;
    }
    int objects = 0;
    for (size_t g = 0; g < map.groups.size(); ++g) {
        const tmw::ObjectGroup& written = map.groups[g];
        const TMXObjectGroup* group = info->getObjectGroups().at(static_cast<ssize_t>(g));
        EXPECT_EQ(group->getGroupName(), written.name);
        for (const auto& [name, value] : written.properties) {
            // The reader keeps property values as text even when they look like numbers;
            // conversion happens when a value is asked for.
            EXPECT_EQ(group->getProperty(name).getType(), Value::Type::STRING) << name;
            EXPECT_EQ(group->getProperty(name).asString(), value) << name;
        }
        ASSERT_EQ(group->getObjects().size(), written.objects.size()) << written.name;
        for (size_t o = 0; o < written.objects.size(); ++o, ++objects) {
            const ValueMap& object = group->getObjects()[o].asValueMap();
            const tmw::Object& source = written.objects[o];
            ASSERT_EQ(object.count("name"), 1u);
            // Attributes that were not written count as 0, the same default the reader uses.
            float x = 0, y = 0, h = 0;
            for (const auto& [key, value] : source.attributes) {
                if (key == "name" || key == "type") {
                    EXPECT_EQ(object.at(key).asString(), value) << key;
                }
                x = key == "x" ? std::stof(value) : x;
                y = key == "y" ? std::stof(value) : y;
                h = key == "height" ? std::stof(value) : h;
            }
            EXPECT_FLOAT_EQ(object.at("x").asFloat(), x);
            // The file measures y downwards to the top edge, so the lower edge seen from below is
            // 1280 - y - h.
            EXPECT_FLOAT_EQ(object.at("y").asFloat(), 40 * 32 - y - h);
            for (const auto& [key, value] : source.properties) {
                EXPECT_EQ(object.at(key).getType(), Value::Type::STRING) << key;
                EXPECT_EQ(object.at(key).asString(), value) << key;
            }
            // The keys for a polygon and a polyline exist only when the object has that shape, so
            // their presence can be used to tell shapes apart.
            EXPECT_EQ(object.count("points"), source.polygon.empty() ? 0u : 1u);
            EXPECT_EQ(object.count("polylinePoints"), source.polyline.empty() ? 0u : 1u);
        }
    }
    // Proves that the loops above really visited all the objects that were asked for, and did not
    // pass over empty groups.
    EXPECT_EQ(objects, 30);

    const TMXObjectGroup* settings = info->getObjectGroups().at(0);
    EXPECT_EQ(settings->getGroupName(), "mapProperties");
    // The stored texts are converted on request to a float, an integer and a boolean.
    EXPECT_FLOAT_EQ(settings->getProperty("scale").asFloat(), 1.5f);
    EXPECT_EQ(settings->getProperty("minimumSteps").asInt(), 4);
    EXPECT_FALSE(settings->getProperty("onboarding").asBool());
    const ValueMap start = info->getObjectGroups().at(1)->getObject("startPosition");
    EXPECT_FLOAT_EQ(start.at("x").asFloat(), 64.0f);
    // The object was written at y = 1280 - 160 = 1120 with height 64, which gives 1280 - 1120 - 64
    // = 96.
    EXPECT_FLOAT_EQ(start.at("y").asFloat(), 40 * 32 - (40 * 32 - 32 * 5) - 64);
    const ValueMap ramp = info->getObjectGroups().at(5)->getObject("ramp");
    const ValueVector& rampPoints = ramp.at("points").asValueVector();
    ASSERT_EQ(rampPoints.size(), 3u);
    // Polygon points stay relative to the object and are not turned over, so the negative y of -48
    // comes back as written.
    EXPECT_EQ(rampPoints[2].asValueMap().at("x").asInt(), 96);
    EXPECT_EQ(rampPoints[2].asValueMap().at("y").asInt(), -48);
    const ValueMap beam = info->getObjectGroups().at(4)->getObjects()[1].asValueMap();
    EXPECT_EQ(beam.at("ctype").asString(), "BEAM_BALANCE");
    // A value containing a comma stays one piece of text and is not split into a list.
    EXPECT_EQ(beam.at("left_weight").asString(), "2,b3");
    EXPECT_EQ(beam.at("polylinePoints").asValueVector().size(), 2u);
}

} // namespace
} // namespace engine
