#pragma once

// The game's level catalogue: one table (assets/levels/catalogue.txt) with a
// row per level, read here, checked for being winnable as written and for
// staying within what the game opens (the limits it shares with the game,
// game/levels/LevelLimits.h), and turned into the level's tile map and its
// row of the seed's Levels table. Plain C++ on the map writer; it knows
// nothing of the engine.

#include "tools/tilemap/TileMapWriter.h"

#include <string>
#include <vector>

namespace levelcatalog {

// Every map is 12 tiles of 64 pixels high; the ground's top lies on row 9
// (three rows of earth below), so a gap's posts and every start, finish and
// loose object stand at the same height.
constexpr int kTile = 64;
constexpr int kMapRows = 12;
constexpr int kGroundRow = 9;
constexpr int kGroundTop = kGroundRow * kTile;
// The width, in tiles, of what the narrowest screen shows of a 12-row map:
// no loose object as long as this can be seen whole.
constexpr int kScreenTiles = 16;
// How far before a gap's left post the narrowest screen (4:3) still shows
// the middle of an object, the player stopped at the gap: the view keeps
// the player a fifth of its width from its left edge.
constexpr int kSightBehindGap = 5;
// The player at the start: its left edge on this tile, two tiles wide and
// three high (in the fire-and-water editions four and a half high, so three
// wide). A touch within its box grown by a thirtieth of the window on each
// side goes to the player, which claims it and does nothing, so no loose
// object may stand there. The window that is widest in tiles gives the
// widest margin: 1136 x 640, where a 12-row map is shown at 1.25 times the
// window's height, holds 17.04 tiles.
constexpr int kStartTile = 2;
constexpr int kPlayerWidth = 2 * kTile;
constexpr int kFireWaterPlayerWidth = 3 * kTile;
constexpr double kWidestWindowTiles = kMapRows / 1.25 * 1136.0 / 640.0;
// The margin in map pixels, rounded up.
constexpr int kTouchMargin = static_cast<int>(kWidestWindowTiles * kTile / 30.0) + 1;
// The tileset every catalogue map draws its layers from (rendered by the
// build from assets/levels/ground-tiles.svg).
constexpr const char* kTilesetImage = "ground-tiles.png";
constexpr int kTilesetColumns = 6;

enum class Kind { Bridge, Balancing, FireWater };
const char* kindName(Kind kind); // "BRIDGE", "BALANCING", "FIRE_WATER"

// One gap of a level, with the connector it becomes.
struct Gap {
    std::string ctype;       // "SIMPLE", "MOVING_TRIANGLE", "FIRE", ...
    int distance = 0;        // simple and moving-triangle gaps
    int leftDistance = 0;    // moving triangle
    std::string intensity;   // fire kinds, as the map writes it
    std::vector<std::vector<int>> fires; // fire kinds: the fires, each its parts
    std::vector<std::string> left, right, test; // beam balance weight texts
    std::string question;    // beam balance lock screen
    int answer = 0;
    std::string prompt;      // beam balance voice keys, comma-separated
    int widthTiles = 0;      // the gap's width in tiles
};

struct Row {
    int line = 0; // in the table, for messages
    std::string code, grade, skill;
    Kind kind = Kind::Bridge;
    std::string teaches;                           // the numbers it teaches, as written
    std::vector<Gap> gaps;                         // in the order the player meets them
    std::vector<std::vector<std::string>> inputs;  // each gap's loose objects ("b3", "4", "-1")
    std::vector<std::string> pickups;              // power-ups on the way ("slicePower" ...)
    std::vector<int> blockSizes;                   // factories (water: the pump's size)
    int slice = 0, join = 0, balloon = 0;
    int water = 0;                                 // "maximumFactoryCapacity" (fire and water)
    bool lockScreen = false;                       // shown after a win
    std::vector<std::string> solution;             // each gap's intended solution
    int par = 0;                                   // "minimumSteps" as written
    std::string onboarding;                        // tips file, or empty
};

// What the intended solution takes.
struct Plan {
    int steps = 0;
    int joins = 0, cuts = 0, taps = 0, pumps = 0, hangs = 0, lifts = 0, balloons = 0;
    int water = 0;
};

// Reads the table; false with a message naming the line on a bad row.
bool parseTable(const std::string& text, std::vector<Row>* rows, std::string* error);

// Works the row's intended solution through; false with the reason when it
// does not add up, needs more than the level gives, or has a fire that
// fewer pumps than its solution's put out (the rest of 1 to 4 that goes out
// by itself counted).
bool planSolution(const Row& row, Plan* plan, std::string* error);

// The smallest par under which `steps` steps earn three stars.
int parForSteps(int steps);

// Checks a whole table: each row's plan and par, unique codes, codes that
// begin with their grade, onboarding names among the kit's tips files.
bool checkTable(const std::vector<Row>& rows, std::string* error);

// The grades in play order (the Levels sequence runs grade by grade).
const std::vector<std::string>& gradeOrder();

// The map file of a row ("KG-ADD-03" gives "kg-add-03.tmx").
std::string mapFileName(const Row& row);

// The row's tile map.
tilemapwriter::Map buildMap(const Row& row);

// The seed's "insert into Levels" statement of the whole table (rows sorted
// grade by grade, ids and sequences from 1).
std::string levelsSql(const std::vector<Row>& rows);
// The rows in play order.
std::vector<Row> inPlayOrder(const std::vector<Row>& rows);

// Where things stand in a row's map, in tiles from the left: for the tests.
struct Layout {
    int width = 0;                  // the map's width
    int start = 0, finish = 0;      // the start and finish objects' x
    std::vector<int> gapFrom;       // each gap's left post
    std::vector<std::vector<int>> inputAt;   // each gap's objects' x (the game takes it as their middle), in pixels
    std::vector<std::vector<int>> inputLift; // and the rows above the ground each starts at
    std::vector<int> pickupAt;
};
Layout layoutOf(const Row& row);

// The first tile clear of the player's touch area at the start (where the
// first gap's objects begin).
int firstTileClearOfStart();
// Whether every loose object of the layout lies clear of the player's touch
// area at the start; false with the first that does not.
bool objectsClearOfStart(const Row& row, const Layout& layout, std::string* error);

} // namespace levelcatalog
