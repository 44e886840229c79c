// Writes a tile map of our own and its tileset image, drawn in code:
//   make_tile_map demo DIR
//       the demo's level (tiles-demo.tmx, tiles-demo.png) and its parallax
//       pictures (tiles-sky.png, tiles-far-hills.png, tiles-near-hills.png)
//   make_tile_map bridge DIR
//       the game's sandbox bridge level (bridge-001.tmx, bridge-tiles.png):
//       40 x 12 tiles of 64 pixels, ground on both sides of one gap
//   make_tile_map fire-water DIR
//       the game's sandbox fire-and-water level (fire-water-001.tmx,
//       fire-water-tiles.png)
//   make_tile_map balancing DIR
//       the sandbox balancing level (balancing-001.tmx, balancing-tiles.png):
//       a beam balance over the gap with weights, loose weights and a
//       balloon, and the lock screen's question
//   make_tile_map friendly DIR
//       the sandbox friendly-numbers level (bridge-007.tmx,
//       friendly-tiles.png): a level gap of 15 split 8 + 7 by a triangle
//   make_tile_map level DIR [xml|csv|base64|base64-zlib|base64-gzip]
//       a level-size map (level.tmx, level-tiles.png): 120 x 40 tiles of 32
//       pixels, three layers, 200 objects

#include "tools/tilemap/FireWaterSandbox.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace tilemapwriter;

namespace {

// A band of hills across a picture that repeats sideways: transparent above
// the ridge, the colour below it.
Picture hills(int width, int height, double base, double amplitude, double waves, uint32_t colour) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int x = 0; x < width; ++x) {
        const double phase = 2.0 * M_PI * waves * x / width;
        const double ridge = height * (1.0 - base - amplitude * (0.5 + 0.5 * std::sin(phase)) * 0.8 -
                                       amplitude * 0.2 * std::sin(phase * 3.0));
        for (int y = 0; y < height; ++y) {
            if (y < ridge) {
                continue;
            }
            uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(colour >> 24);
            p[1] = static_cast<uint8_t>(colour >> 16);
            p[2] = static_cast<uint8_t>(colour >> 8);
            p[3] = 255;
        }
    }
    return picture;
}

Picture sky(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(90 + 100 * t);
            p[1] = static_cast<uint8_t>(150 + 70 * t);
            p[2] = static_cast<uint8_t>(235);
            p[3] = 255;
        }
    }
    return picture;
}

bool writeMapAndTiles(const std::string& dir, const std::string& name, const Map& map) {
    return writeTextFile(dir + "/" + name, writeMap(map)) &&
           writePng(dir + "/" + map.tilesets[0].image, drawTileset(map.tilesets[0]));
}

// The sandbox bridge: ground of three rows with a gap of four tiles, the
// player's start on the left, the finish on the right, blocks of 3 and 5
// lying on the ground and one pair of scissors on the way.
Map bridgeSandbox() {
    const int width = 40;
    const int height = 12;
    const int tile = 64;
    const int gapFrom = 14;
    const int gapTo = 18;
    Map map = levelLikeMap(width, height, tile, 2, 0, Encoding::Base64Zlib, "bridge-tiles.png");
    for (Layer& layer : map.layers) {
        for (int y = 0; y < height; ++y) {
            for (int x = gapFrom; x < gapTo; ++x) {
                layer.gids[static_cast<size_t>(y) * width + x] = 0;
            }
        }
    }
    const int ground = (height - 3) * tile; // the ground's top, from the map's top
    auto at = [](const std::string& name, const std::string& type, int x, int y, int w, int h) {
        return placedObject(name, type, x, y, w, h);
    };
    map.groups.clear();

    ObjectGroup settings;
    settings.name = "mapProperties";
    settings.properties = {{"blockSize", "3,5"}, {"maxBlockSize", "10"}, {"slicePower", "3"},
                           {"joinPower", "2"},   {"minimumSteps", "2"},  {"onboarding", "first-bridge"}};
    map.groups.push_back(settings);

    ObjectGroup level;
    level.name = "levelObjects";
    level.objects.push_back(at("startPosition", "", tile * 2, ground - tile * 2, tile, tile * 2));
    level.objects.push_back(at("finishPosition", "", tile * 36, ground - tile * 2, tile, tile * 2));
    map.groups.push_back(level);

    ObjectGroup input;
    input.name = "userInputObjects";
    for (int i = 0; i < 3; ++i) {
        Object block = at("", "block", tile * (6 + 2 * i), ground - tile, tile, tile);
        block.properties = {{"value", i == 1 ? "5" : "3"}};
        input.objects.push_back(block);
    }
    map.groups.push_back(input);

    ObjectGroup powers;
    powers.name = "powerUps";
    powers.objects.push_back(at("", "slicePower", tile * 24, ground - tile * 2, tile, tile));
    map.groups.push_back(powers);

    ObjectGroup connectors;
    connectors.name = "connectors";
    Object gap = at("", "", tile * gapFrom, ground, 0, 0);
    gap.polyline = "0,0 " + std::to_string(tile * (gapTo - gapFrom)) + ",0";
    gap.properties = {{"ctype", "SIMPLE"}, {"distance", "4"}};
    connectors.objects.push_back(gap);
    map.groups.push_back(connectors);

    ObjectGroup collision;
    collision.name = "collision";
    collision.objects.push_back(at("left ground", "", 0, ground, tile * gapFrom, tile * 3));
    collision.objects.push_back(at("right ground", "", tile * gapTo, ground, tile * (width - gapTo), tile * 3));
    map.groups.push_back(collision);
    return map;
}

// Ground of three rows on both sides of a gap from tile `from` to `to`, the
// start on the left and the finish on the right; the caller adds the rest.
Map groundWithGap(const std::string& tiles, int from, int to, const Attributes& settings) {
    const int width = 40;
    const int height = 12;
    const int tile = 64;
    Map map = levelLikeMap(width, height, tile, 2, 0, Encoding::Base64Zlib, tiles);
    for (Layer& layer : map.layers) {
        for (int y = 0; y < height; ++y) {
            for (int x = from; x < to; ++x) layer.gids[static_cast<size_t>(y) * width + x] = 0;
        }
    }
    const int ground = (height - 3) * tile;
    map.groups.clear();
    ObjectGroup properties;
    properties.name = "mapProperties";
    properties.properties = settings;
    map.groups.push_back(properties);
    ObjectGroup level;
    level.name = "levelObjects";
    level.objects.push_back(placedObject("startPosition", "", tile * 2, ground - tile * 2, tile, tile * 2));
    level.objects.push_back(placedObject("finishPosition", "", tile * 36, ground - tile * 2, tile, tile * 2));
    map.groups.push_back(level);
    ObjectGroup collision;
    collision.name = "collision";
    collision.objects.push_back(placedObject("left ground", "", 0, ground, tile * from, tile * 3));
    collision.objects.push_back(placedObject("right ground", "", tile * to, ground, tile * (width - to), tile * 3));
    map.groups.push_back(collision);
    return map;
}

// One gap line over the hole, with the kind's properties.
void addGap(Map& map, int from, int to, const Attributes& properties) {
    const int tile = 64;
    ObjectGroup connectors;
    connectors.name = "connectors";
    Object gap = placedObject("", "", tile * from, (12 - 3) * tile, 0, 0, properties);
    gap.polyline = "0,0 " + std::to_string(tile * (to - from)) + ",0";
    connectors.objects.push_back(gap);
    map.groups.push_back(connectors);
}

void addInputs(Map& map, const std::vector<std::pair<std::string, std::string>>& objects) {
    const int tile = 64;
    ObjectGroup input;
    input.name = "userInputObjects";
    int x = 5;
    for (const auto& [type, value] : objects) {
        input.objects.push_back(placedObject("", type, tile * x, (12 - 3) * tile - tile, tile, tile, {{"value", value}}));
        x += 2;
    }
    map.groups.push_back(input);
}

// The balancing sandbox: 3 + 2 hang on the left and 2 on the right; the
// child hangs the loose 3 on the right (or the 1 there and lifts with the
// balloon), and the lock screen asks for 3 + 2.
Map balancingSandbox() {
    Map map = groundWithGap("balancing-tiles.png", 14, 20, {{"maxBlockSize", "10"}, {"minimumSteps", "1"}});
    addGap(map, 14, 20,
           {{"ctype", "BEAM_BALANCE"},
            {"left_weight", "3,2"},
            {"right_weight", "2"},
            {"test_weight", "3,1,-1"},
            {"question", "What is 3 + 2 = ?"},
            {"answer", "5"}});
    addInputs(map, {{"weight", "3"}, {"weight", "1"}, {"weight", "-1"}});
    return map;
}

// The friendly-numbers sandbox: 15 split 8 + 7; moved to 10 + 5 the two
// blocks fill it.
Map friendlySandbox() {
    Map map = groundWithGap("friendly-tiles.png", 12, 27,
                            {{"blockSize", "5"}, {"maxBlockSize", "15"}, {"joinPower", "2"}, {"slicePower", "2"}});
    addGap(map, 12, 27, {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}});
    addInputs(map, {{"block", "10"}, {"block", "5"}});
    return map;
}

int usage() {
    std::fprintf(stderr, "usage: make_tile_map demo DIR | make_tile_map bridge DIR | make_tile_map fire-water DIR | "
                         "make_tile_map balancing DIR | make_tile_map friendly DIR | make_tile_map level DIR [ENCODING]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string what = argv[1];
    const std::string dir = argv[2];
    if (what == "demo") {
        Map map = levelLikeMap(64, 24, 32, 3, 0, Encoding::Base64Zlib, "tiles-demo.png");
        bool ok = writeMapAndTiles(dir, "tiles-demo.tmx", map) && writePng(dir + "/tiles-sky.png", sky(64, 256)) &&
                  writePng(dir + "/tiles-far-hills.png", hills(512, 256, 0.25, 0.45, 3, 0x7a9cc6ff)) &&
                  writePng(dir + "/tiles-near-hills.png", hills(512, 256, 0.1, 0.35, 2, 0x4f8a4fff));
        if (!ok) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    if (what == "bridge") {
        if (!writeMapAndTiles(dir, "bridge-001.tmx", bridgeSandbox())) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    if (what == "fire-water") {
        if (!writeMapAndTiles(dir, "fire-water-001.tmx", fireWaterSandbox())) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    if (what == "balancing" || what == "friendly") {
        const bool balancing = what == "balancing";
        if (!writeMapAndTiles(dir, balancing ? "balancing-001.tmx" : "bridge-007.tmx",
                              balancing ? balancingSandbox() : friendlySandbox())) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    if (what == "level") {
        Encoding encoding = Encoding::Base64Zlib;
        if (argc > 3) {
            bool known = false;
            for (Encoding e : allEncodings()) {
                if (encodingName(e) == std::string(argv[3])) {
                    encoding = e;
                    known = true;
                }
            }
            if (!known) {
                return usage();
            }
        }
        if (!writeMapAndTiles(dir, "level.tmx", levelLikeMap(120, 40, 32, 3, 200, encoding))) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
