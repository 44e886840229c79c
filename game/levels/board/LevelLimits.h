#pragma once

// Depends on: nothing (plain constants). What a level may hold, read by the
// game when it opens a level (LevelMapCheck, the tips builder) and by the
// tools that write the levels (tools/levels, tools/tips), so that a map or
// tips file the tools accept is one the game opens.
//
// Each limit is set from what the shipped levels and the sandbox maps of the
// tests and benchmarks hold, with a wide margin: the catalogue's maps are at
// most 85 x 12 tiles of 64 pixels with 16 objects, values from -150 to 900
// and files of 4 KB, the largest sandbox 120 x 40 tiles of 32 pixels with 200
// objects and a file of 300 KB (written tile by tile as XML), and no tips
// file has more than 7 tips in 600 bytes. Beyond them a level is damaged, not
// big: a map of 100,000 blocks took the game to 7 GiB before these limits.

namespace levellimits {

// The map file, before it is read: reading costs many times the file's size
// before its objects can be counted (a file of 50,000 blocks, 7 MB, took 170
// MB more under the address sanitizer). A map as large as the limits below
// allow fits when its layers are written compressed, as the catalogue's
// are; tile by tile as XML it would not.
constexpr long kMaxMapFileBytes = 2L << 20;
// The map in tiles, and its tiles in pixels.
constexpr int kMaxMapColumns = 1000;
constexpr int kMaxMapRows = 100;
constexpr int kMaxTilePixels = 512;
// Objects of all its groups together, and points of one polyline or polygon.
constexpr int kMaxObjects = 1000;
constexpr int kMaxPoints = 256;
// Entries of one comma-separated list: block sizes, fires, weights on a beam.
constexpr int kMaxListEntries = 32;
// The size of any number a level is about, by its magnitude: a block, a
// weight or balloon, a gap, a fire, a factory's size, the water supply, the
// lock screen's answer.
constexpr int kMaxValue = 10000;
// Power-up counts and the par ("minimumSteps").
constexpr int kMaxCount = 1000;
// The map's own "scale" and "cellVsBlockScale", either way from 1.
constexpr float kMaxMapScale = 16.0f;

// The tips of one level, and their file before it is read.
constexpr int kMaxTips = 64;
constexpr long kMaxTipsFileBytes = 64L << 10;

} // namespace levellimits
