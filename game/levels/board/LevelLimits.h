#pragma once

// Depends on: nothing (plain constants). What a level may hold, read by the
// game when it opens a level (LevelMapCheck, the tips builder) and by the
// tools that write the levels (tools/levels, tools/tips), so that a map or
// tips file the tools accept is one the game opens.
//
// Where the limits come from. The shipped levels and the level maps of the
// tests and benchmarks lie inside them: the catalogue's maps are at most 61
// x 12 tiles of 64 pixels with 2 tile layers, 16 objects, lists of 5, gaps
// of 30 tiles, values from -150 to 900 and files of 4 KB; the tests' tallest
// map has 20 rows; the benchmarks' levels have up to 3 tile layers and 210
// objects, and their pieces come to at most 240 of work (the fire level's
// 165 weights and 25 fires). Beyond that a level is damaged, not big, and
// each limit is set where measuring showed a cost (release build,
// bench_level_frame, two cores of a loaded machine; docs/performance.md): a
// map at every limit at once, with the costliest pieces its work allows
// (BM_LevelAtLimitsLoad, BM_LevelAtLimitsFrame), loads in 0.1 s (0.2 s on
// the loaded machine) and draws a frame in 2.8 ms of engine time (3.5 ms
// loaded), under the 4 ms a level's frame may take, and a file within the size
// limit is refused, or read, in well under a second. Before these limits a
// map of 994 blocks played at 140 times a shipped level's cost a frame.

namespace levellimits {

// The map file with the tileset files it names (read into the map as if
// written in it), together, before they are read: reading costs many times
// their size before their objects can be counted (a file of 50,000 blocks,
// 7 MB, took 170 MB more under the address sanitizer; a tileset file of a
// million empty objects, 9 MB, 5 s and 2 GB). A map at every limit below
// fits written tile by tile as XML (740 KB), or compressed as the
// catalogue's are.
constexpr long kMaxMapFileBytes = 2L << 20;

// Counted in the text of the map and its tileset files together, before it
// is parsed (levelMapTextFault, levelMapFilesFault), where parsing is what
// costs: a file of 2 MB of empty objects took 0.95 s and 220
// MB more to refuse once parsed, of polyline points 0.77 s and 350 MB; 200
// tile layers of 104 x 104 in 42 KB took 1.6 s and 770 MB to load (the
// engine reads up to 16 million cells); the XML parser compares each
// attribute of an element with all before it (one element of 200,000
// attributes: 160 s). Counted first, each is refused in a few milliseconds.
constexpr int kMaxObjects = 256;    // of all groups together (power-ups, drawn each frame, among them)
constexpr int kMaxTileLayers = 4;   // each layer draws every tile of it each frame
constexpr int kMaxTilesets = 8;     // one in its own file costs a read of that file
constexpr int kMaxPoints = 64;      // of one polyline or polygon
constexpr int kMaxMapPoints = 1024; // of all of them together
constexpr int kMaxAttributes = 32;  // of one element

// The map in tiles, and its tiles in pixels. The level fits the map's height
// to the window, so a taller map shows more of it at once: the map at every
// limit drew a frame in 4.8 ms at 40 rows, 3.6 ms at 20 and 3.0 ms at 12
// (without its power-ups). A tile layer draws at most 16,384 tiles (the
// engine's atlas), which 400 x 20 stays under.
constexpr int kMaxMapColumns = 400;
constexpr int kMaxMapRows = 20;
constexpr int kMaxTilePixels = 256;
// A gap's width in tiles, between its two posts. A fire draws a log per tile
// of it, but 32 tiles cost no more a frame than 2 (measured); the catalogue
// holds a bridge gap below two windows' width, 32 tiles.
constexpr int kMaxGapTiles = 32;
// Entries of one comma-separated list: block sizes, fires, weights on a
// beam, and the terms of one of an addition fire's sums. Each fire or weight
// listed becomes a piece of its own (see the work below).
constexpr int kMaxListEntries = 8;
// The size of any number a level is about, by its magnitude: a block, a
// weight or balloon, a gap, a fire, a factory's size, the water supply, the
// lock screen's answer.
constexpr int kMaxValue = 10000;
// Power-up counts and the par ("minimumSteps").
constexpr int kMaxCount = 1000;
// The map's own "scale" and "cellVsBlockScale", either way from 1.
constexpr float kMaxMapScale = 16.0f;

// The pieces that make bodies and work each frame, weighed by what each
// cost a frame (engine time, 300 frames of maps of one kind of piece), in
// units of a loose weight: a weight 0.007 ms, a balloon 0.011, a block of 1
// 0.016, of 5 0.021, of 20 0.039, of 100 0.078; a gap 0.008; a burning fire
// 0.023 to 0.027; a weight listed on a beam 0.016. A level's pieces may come
// to kMaxWork. Power-ups (0.001 ms) and ground shapes (0.0005 ms) are left
// to kMaxObjects.
constexpr int kWorkOfWeight = 1;     // a loose weight or balloon ("userInputObjects")
constexpr int kWorkOfGap = 1;        // a gap of no fire, besides the weights it lists
constexpr int kWorkOfFire = 3;       // each fire a gap burns, the gap's own share in it: a
                                     // FIRE's one, each entry of a MULTIPLE_FIRE's or
                                     // HORIZONTAL_MOVING_FIRE's list, each term of a
                                     // HORIZONTAL_ADDITION_MOVING_FIRE's sums
constexpr int kWorkOfBeamWeight = 2; // each weight a beam lists (left, right and test)
// A block, loose or listed on a beam: 2, and 1 more for each 10 pictures it
// draws (a log per unit up to 100; above, a rod per ten and a log per unit
// left over).
constexpr int workOfBlock(long long value) {
    const long long size = value < 0 ? -value : value;
    const long long pictures = size <= 100 ? size : size / 10 + size % 10;
    return static_cast<int>(2 + (pictures < 100000 ? pictures : 100000) / 10);
}
constexpr int kMaxWork = 250;

// The tips of one level, and their file before it is read.
constexpr int kMaxTips = 64;
constexpr long kMaxTipsFileBytes = 64L << 10;

} // namespace levellimits
