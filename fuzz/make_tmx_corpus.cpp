// Writes the tile-map fuzzer's seeds into the folder it is given: maps of
// every orientation and data encoding from the map writer, maps naming the
// fuzzer's tileset files, a small level, and damaged maps of the kinds the
// reader must survive.

#include "fuzz/SeedFolder.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tilemapwriter;

namespace {

// Builds a 5 by 4 map with one tileset and one layer, varying only what orientation and encoding
// call for. The layer's size and its 20 gids must be changed together with the map's size.
Map orientedMap(const std::string& orientation, const std::string& axis, const std::string& index, Encoding encoding) {
    Map map;
    map.orientation = orientation;
    map.staggerAxis = axis;
    map.staggerIndex = index;
    map.hexSideLength = orientation == "hexagonal" ? 8 : 0;
    map.width = 5;
    map.height = 4;
    map.tileWidth = map.tileHeight = 16;
    Tileset tileset;
    tileset.tileWidth = tileset.tileHeight = 16;
    tileset.spacing = 1;
    tileset.margin = 2;
    // Counting the leading margin, four tiles take 2 + 4 * 16 + 3 * 1 = 69 of the 70 pixels, so
    // the image has room for 16 tiles, as many as the gids below use.
    tileset.imageWidth = tileset.imageHeight = 70;
    tileset.tiles = {{3, {{"kind", "rock"}}}};
    map.tilesets.push_back(tileset);
    Layer layer;
    layer.width = 5;
    layer.height = 4;
    layer.encoding = encoding;
    for (uint32_t i = 0; i < 20; ++i) {
        // Every sixth cell is empty. In the others, the unsigned product wraps so that the low
        // three bits of i land in the top three bits of the gid, where TMX keeps its flip flags: i
        // = 3 gives 0x60000004, and i = 9 gives 0x2000000A. The eight flag combinations all occur.
        layer.gids.push_back(i % 6 == 5 ? 0 : (1 + i % 16) | ((i * 0x20000000U) & 0xE0000000U));
    }
    // The property takes both of its forms across the seeds, a word with CSV and a number with the
    // other encodings.
    layer.properties = {{"eng_vertexz", encoding == Encoding::Csv ? "automatic" : "-3"}};
    map.layers.push_back(layer);
    return map;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tmx_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int count = 0;
    // The shared counter numbers the files in the order of the calls, so inserting a seed renames
    // those after it.
    auto put = [&](const std::string& text) {
        return writeTextFile(dir + "/seed-" + std::to_string(count++) + ".tmx", text);
    };
    bool ok = true;
    struct Orientation {
        const char* name;
        const char* axis;
        const char* index;
    };
    const Orientation orientations[] = {{"orthogonal", "", ""},  {"isometric", "", ""},   {"staggered", "x", "odd"},
                                        {"hexagonal", "y", "odd"}, {"hexagonal", "x", "even"}};
    for (const Orientation& o : orientations) {
        for (Encoding encoding : allEncodings()) {
            // The write stands before "&& ok" so that short-circuiting cannot skip it: after one
            // failure the remaining seeds are still attempted, and ok stays false.
            ok = put(writeMap(orientedMap(o.name, o.axis, o.index, encoding))) && ok;
        }
    }

    Map external = orientedMap("orthogonal", "", "", Encoding::Csv);
    Tileset outside;
    outside.firstGid = 11;
    outside.externalSource = "outside.tsx";
    Tileset chained;
    chained.firstGid = 30;
    chained.externalSource = "chained.tsx";
    // The external tilesets go in front, and the embedded one, still last, moves up to 40, which
    // keeps the first gids ascending: 11, 30, 40.
    external.tilesets.insert(external.tilesets.begin(), {outside, chained});
    external.tilesets.back().firstGid = 40;
    // Gid 12 is the second tile from 11 in the outside tileset, and 41 the second from 40 in the
    // embedded one. Gids below 11 left in the layer come before every tileset.
    external.layers[0].gids[0] = 12;
    external.layers[0].gids[1] = 41;
    ok = put(writeMap(external)) && ok;

    ok = put(writeMap(levelLikeMap(12, 6, 16, 3, 20, Encoding::Base64Gzip))) && ok;

    const std::string head = "<map width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">";
    // The head declares 3 by 2, six cells, and the bodies disagree with it or with the format:
    // data outside a layer, a layer without data, two tiles or eight numbers for six cells, a
    // point lacking its y, a tile width of 0, and coordinates at or far beyond the ends of a
    // 32-bit int.
    for (const std::string& body : {
             std::string("<data encoding=\"csv\">1,2</data><layer name=\"a\" width=\"3\" height=\"2\"/>"),
             std::string("<tile id=\"1\"/><image source=\"x.png\"/><tileoffset x=\"1\"/><object name=\"o\">"
                         "<polygon points=\"1,2 3\"/><properties><property name=\"p\"/></properties></object>"),
             std::string("<layer name=\"a\" width=\"3\" height=\"2\"><data encoding=\"base64\" "
                         "compression=\"zlib\">eJzLSM3JyQcABiwCFQ==</data></layer>"),
             std::string("<layer name=\"a\" width=\"3\" height=\"2\"><data><tile gid=\"1\"/><tile gid=\"2\"/>"
                         "</data></layer><layer name=\"b\" width=\"3\" height=\"2\"><data encoding=\"csv\">\r\n"
                         "1,2,3,\r\n4,5,6,7,8\r\n  </data></layer>"),
             std::string("<tileset firstgid=\"1\" source=\"../outside.tsx\"/><tileset firstgid=\"2\" "
                         "name=\"z\" tilewidth=\"0\" tileheight=\"8\" spacing=\"0\"><image source=\"/x.png\"/>"
                         "</tileset><layer name=\"a\" width=\"3\" height=\"2\"><data encoding=\"csv\">2,3</data>"
                         "</layer>"),
             std::string("<objectgroup name=\"g\" x=\"1e30\" y=\"-1e30\"><object x=\"2147483647\" "
                         "y=\"-2147483648\"><polyline points=\"2147483647,-2147483648\"/></object></objectgroup>"),
         }) {
        ok = put(head + body + "</map>") && ok;
    }
    // Elements nested past the engine's limit.
    for (const auto& depth : seeds::pastLimitDepths()) {
        // Only the nesting count of the pair is used; a count of 2 puts the object inside two
        // object groups.
        ok = put(head +
                 seeds::nested(depth.second, "<objectgroup name=\"g\">", "<object/>", "</objectgroup>") +
                 "</map>") &&
             ok;
    }
    // Failures are reported once, after all seeds were tried, with exit code 1; 2 is kept for
    // wrong usage.
    if (!ok) {
        std::fprintf(stderr, "make_tmx_corpus: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
