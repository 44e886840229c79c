#pragma once

// The game's sandbox bridge, balancing and friendly-numbers levels as maps:
// written by make_tile_map, and by the tests into their own folders (the
// bundle's level maps come from the level catalogue, not from here).
// Header only: the tests and make_tile_map share it without another library.

#include "tools/tilemap/TileMapWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace tilemapwriter {

// The bridge sandbox's layout, in tiles of 64 on a map 40 x 12.
constexpr int kSandboxTile = 64;
constexpr int kSandboxGapFrom = 14;
constexpr int kSandboxGapTo = 18;
// The balancing and friendly-numbers sandboxes are 20 rows high: a level's
// tile follows the window's height over the map's, and the lock screens lay
// their count-down seven tiles under the middle of the screen, off a
// phone's screen for a map of 12 rows.
constexpr int kSandboxPuzzleRows = 20;
// Where the weight of 4 and the balloon of -3 start (their left tile). Both
// lie past the gap, still in view while the player waits there: on a phone
// a weight's touch reaches a quarter of the window beyond each side (in its
// picture's own space), and next to the blocks it would take the swipe that
// cuts them.
constexpr int kSandboxWeightTile = 19;
constexpr int kSandboxBalloonTile = 22;

// Ground of three rows on both sides of a gap from tile `from` to `to`, the
// start on the left and the finish on the right; the caller adds the rest.
inline Map sandboxGroundWithGap(const std::string& tiles, int from, int to, const Attributes& settings,
                                int height = kSandboxPuzzleRows) {
    const int width = 40;
    const int tile = kSandboxTile;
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
inline void addSandboxGap(Map& map, int from, int to, const Attributes& properties) {
    const int tile = kSandboxTile;
    const int ground = (map.height - 3) * tile;
    ObjectGroup connectors;
    connectors.name = "connectors";
    Object gap = placedObject("", "", tile * from, ground, 0, 0, properties);
    gap.polyline = "0,0 " + std::to_string(tile * (to - from)) + ",0";
    connectors.objects.push_back(gap);
    map.groups.push_back(connectors);
}

// A loose object of the sandboxes: its type, its value, its first tile and
// how many tiles above the ground its top starts.
struct SandboxInput {
    std::string type;
    std::string value;
    int tile;
    int above = 1;
};

// The objects, falling from where they start.
inline void addSandboxInputs(Map& map, const std::vector<SandboxInput>& objects) {
    const int tile = kSandboxTile;
    ObjectGroup input;
    input.name = "userInputObjects";
    for (const SandboxInput& object : objects) {
        input.objects.push_back(placedObject("", object.type, tile * object.tile, (map.height - 3 - object.above) * tile, tile, tile,
                                             {{"value", object.value}}));
    }
    map.groups.push_back(input);
}

// The sandbox bridge: ground of three rows with a gap of four tiles, the
// player's start on the left, the finish on the right, blocks of 3 and 5
// lying on the ground, a weight of 4 that falls and a balloon of -3 that
// rises past the gap, and one pair of scissors on the way.
inline Map bridgeSandbox() {
    const int tile = kSandboxTile;
    const int ground = (12 - 3) * tile; // the ground's top, from the map's top
    Map map = sandboxGroundWithGap("bridge-tiles.png", kSandboxGapFrom, kSandboxGapTo,
                                   {{"blockSize", "3,5"},
                                    {"maxBlockSize", "10"},
                                    {"slicePower", "3"},
                                    {"joinPower", "2"},
                                    {"minimumSteps", "2"},
                                    {"onboarding", "first-bridge"}},
                                   12);
    ObjectGroup input;
    input.name = "userInputObjects";
    for (int i = 0; i < 3; ++i) {
        input.objects.push_back(
            placedObject("", "block", tile * (6 + 2 * i), ground - tile, tile, tile, {{"value", i == 1 ? "5" : "3"}}));
    }
    input.objects.push_back(
        placedObject("", "weight", tile * kSandboxWeightTile, ground - tile * 4, tile, tile, {{"value", "4"}}));
    input.objects.push_back(
        placedObject("", "weight", tile * kSandboxBalloonTile, ground - tile * 3, tile, tile, {{"value", "-3"}}));
    map.groups.push_back(input);

    ObjectGroup powers;
    powers.name = "powerUps";
    powers.objects.push_back(placedObject("", "slicePower", tile * 24, ground - tile * 2, tile, tile));
    map.groups.push_back(powers);

    addSandboxGap(map, kSandboxGapFrom, kSandboxGapTo, {{"ctype", "SIMPLE"}, {"distance", "4"}});
    return map;
}

// The balancing sandbox: 3 + 2 hang on the left and 2 on the right; the
// child hangs the loose 3 on the right (or the 1 there and lifts with the
// balloon), and the lock screen asks for 3 + 2. The loose objects lie in
// view of the player waiting at the beam, each out of the others' touch
// margins: the 3 before the beam, the 1 and the balloon (which rises)
// after it.
inline Map balancingSandbox() {
    Map map = sandboxGroundWithGap("balancing-tiles.png", 14, 20, {{"maxBlockSize", "10"}, {"minimumSteps", "1"}});
    addSandboxGap(map, 14, 20,
                  {{"ctype", "BEAM_BALANCE"},
                   {"left_weight", "3,2"},
                   {"right_weight", "2"},
                   {"test_weight", "3,1,-1"},
                   {"question", "What is 3 + 2 = ?"},
                   {"answer", "5"}});
    addSandboxInputs(map, {{"weight", "3", 11}, {"weight", "1", 22}, {"weight", "-1", 24}});
    return map;
}

// The friendly-numbers sandbox: 15 split 8 + 7; moved to 10 + 5 the two
// blocks fill it. The 5 falls onto the 10 before the gap, where the player
// waiting there sees the 5 whole and the right end of the 10.
inline Map friendlySandbox(int height = kSandboxPuzzleRows) {
    Map map = sandboxGroundWithGap("friendly-tiles.png", 12, 27,
                                   {{"blockSize", "5"}, {"maxBlockSize", "15"}, {"joinPower", "2"}, {"slicePower", "2"}},
                                   height);
    addSandboxGap(map, 12, 27, {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}});
    addSandboxInputs(map, {{"block", "10", 5}, {"block", "5", 8, 6}});
    return map;
}

} // namespace tilemapwriter
