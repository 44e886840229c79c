#pragma once

// The game's level catalogue: one table (assets/levels/catalogue.txt) with a
// row per level, read here, checked for being winnable as written and for
// staying within what the game opens (the limits it shares with the game,
// game/levels/LevelLimits.h), laid out so that what a child must see lies
// in sight where the player stands on every device profile (the model of
// the windows in LevelSight.h), and turned into the level's tile map and
// its row of the seed's Levels table. Plain C++ on the map writer; it knows
// nothing of the engine.

#include "tools/tilemap/TileMapWriter.h"

#include <string>
#include <vector>

namespace levelcatalog {

// Every map is 12 tiles of 64 pixels high. Where its ground stands depends
// on the level's kind (layoutOf): low in a bridge level, so that the blocks
// float over a gap in the sky a phone shows; high enough in a balancing
// level for the pans to hang in its ravine; in between in a fire level,
// where the player stands clear above the pump.
constexpr int kTile = 64;
constexpr int kMapRows = 12;
// The width, in tiles, of a pad's window: a block that long, or a gap twice
// that long, is refused (see checkTable).
constexpr int kScreenTiles = 16;
// The largest block the game draws as one log; a larger one is a stack of
// ten-rods (see checkTable).
constexpr int kLargestLogBlock = 100;
// The player: the start object's left edge is a tile left of its middle;
// it is two tiles wide and three high (in the fire-and-water editions four
// and a half high, so three wide). A touch within its box grown by a
// thirtieth of the window on each side goes to the player, which claims it
// and does nothing, so no loose object may stand there. The window that is
// widest in tiles gives the widest margin: 1136 x 640, where a 12-row map
// is shown at 1.25 times the window's height, holds 17.04 tiles.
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

// Where a triangle gap's solution ("f10/5", "5+3/2") puts the split: the
// sum of its left side's terms (a factory's "fN", a loose "N", a cut "N-M"
// leaving N - M); 0 without a "/".
int solutionSplit(const std::string& solution);

// The map file of a row ("KG-ADD-03" gives "kg-add-03.tmx").
std::string mapFileName(const Row& row);

// The row's tile map.
tilemapwriter::Map buildMap(const Row& row);

// The seed's "insert into Levels" statement of the whole table (rows sorted
// grade by grade, ids and sequences from 1).
std::string levelsSql(const std::vector<Row>& rows);
// The rows in play order.
std::vector<Row> inPlayOrder(const std::vector<Row>& rows);

// Where things stand in a row's map: for the map and the tests.
struct Layout {
    int width = 0;                  // the map's width, tiles
    int groundRow = 9;              // the ground's top, rows from the map's top
    int finishGroundRow = 9;        // and past the last gap (a balance's may step down there)
    int start = 0;                  // the start object's left edge, pixels
    int finish = 0;                 // the finish object's x, tiles
    std::vector<int> gapFrom;       // each gap's left post, tiles
    std::vector<int> gapLine;       // the height of each gap's line above the map's foot, pixels
    std::vector<std::vector<int>> inputAt;     // each gap's objects' x (the game takes it as their middle), pixels
    std::vector<std::vector<int>> inputHeight; // and the height of their middles above the map's foot, pixels
    std::vector<int> pickupAt;
    bool powerUpPanelHidden = false;

    // The ground's top above the map's foot, tiles; past the last gap.
    int ground() const { return kMapRows - groundRow; }
    int finishGround() const { return kMapRows - finishGroundRow; }
};
Layout layoutOf(const Row& row);

// Where the player's middle stands at each gap of the layout (tiles from
// the map's left) and whether it walked there (the view follows a walking
// player).
struct Stop {
    double player = 0;
    bool walked = false;
};
std::vector<Stop> stopsOf(const Row& row, const Layout& layout);
// The left edge of a screen's window (tiles from the map's left) where the
// player stands at gap `gap`: the walk's view from stop to stop, never
// scrolled back, moved on at each stop to show its gap (LevelSight.h). The
// map's width given (before the layout has one, a width no view reaches).
double viewLeftAt(const Row& row, const Layout& layout, size_t gap, double screenWidth, double mapWidth);

// Whether every loose object of the layout lies clear of the player's touch
// area at the start; false with the first that does not.
bool objectsClearOfStart(const Row& row, const Layout& layout, std::string* error);
// Whether, on every device profile, every piece a child must see or touch
// (the gap it stands at and that gap's material, the pans of a beam through
// its whole swing, a fire, the finish sign at the win) lies in the window,
// clear of the player and the controls, where the player stands; and no
// other piece lies across the window's edge. A piece the window cannot hold
// by its size is let pass there: a gap or a row of blocks longer than the
// window reaches past the player, the pans of three weights to a chain, the
// wide beam of a lock screen swung full on a phone, a row of fires whose
// dome rises over four tiles. False with the first that does not.
bool piecesInSight(const Row& row, const Layout& layout, std::string* error);

} // namespace levelcatalog
