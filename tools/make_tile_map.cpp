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

#include "tools/ToolArguments.h"
#include "tools/tilemap/FireWaterSandbox.h"
#include "tools/tilemap/SandboxMaps.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cmath>
#include <cstdio>
#include <string>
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

const char kUsage[] =
    "usage: make_tile_map demo DIR | make_tile_map bridge DIR | make_tile_map fire-water DIR |\n"
    "       make_tile_map balancing DIR | make_tile_map friendly DIR |\n"
    "       make_tile_map level DIR [xml|csv|base64|base64-zlib|base64-gzip]\n"
    "  writes that map and its tileset image into DIR\n";

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_tile_map", kUsage);
    if (!line.read(argc, argv)) return line.exitStatus();
    const std::vector<std::string>& operands = line.operands();
    if (operands.size() < 2 || (operands.size() > 2 && (operands.size() > 3 || operands[0] != "level"))) {
        return line.refuse("takes a map's name and a folder (and, for level, an encoding)");
    }
    const std::string& what = operands[0];
    const std::string& dir = operands[1];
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
        if (operands.size() > 2) {
            bool known = false;
            for (Encoding e : allEncodings()) {
                if (encodingName(e) == operands[2]) {
                    encoding = e;
                    known = true;
                }
            }
            if (!known) {
                return line.refuse("unknown encoding " + operands[2]);
            }
        }
        if (!writeMapAndTiles(dir, "level.tmx", levelLikeMap(120, 40, 32, 3, 200, encoding))) {
            std::fprintf(stderr, "make_tile_map: cannot write into %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    return line.refuse("unknown map " + what);
}
