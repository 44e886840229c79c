#pragma once

// The game's sandbox fire-and-water level as a map (fire-water-001.tmx):
// written by make_tile_map into the levels folder, and read by the tests,
// the fuzzer's seeds and the benchmark.

#include "tools/tilemap/TileMapWriter.h"

namespace tilemapwriter {

// 60 x 12 tiles of 64 on ground of three rows: the player's start on the
// left, a fire of 6, a row of fires "3,5" under their shield, a swaying
// group of one fire "2+3", the finish on the right; the pump makes 3 at a
// time from 40 units of water, with 12 throws.
Map fireWaterSandbox();

// Where the sandbox's fires stand (their first tile, their width in tiles).
struct SandboxGap {
    int from;
    int width;
};
constexpr SandboxGap kSandboxFire{8, 2};
constexpr SandboxGap kSandboxMultipleFire{12, 3};
constexpr SandboxGap kSandboxMovingFire{30, 3};

} // namespace tilemapwriter
