#pragma once

// Depends on: the engine's tile maps, the limits of what a level may hold
// (LevelLimits.h) and the way the builders read a map (LevelMapValues.h).

#include <string>

namespace engine {
class TMXTiledMap;
}

// Whether a level map, once read, can make a level a child can play. It
// holds no more than a level may (LevelLimits.h); every coordinate and value
// the builders read is a finite number in its range, and every piece lies
// inside the map; and what no level can be won without is there: tiles to
// show, ground to stand on, the player's start and the finish, and a gap
// across every hole in the ground (with no bridging gap on solid ground).
//
// The level builder asks once, right after reading the map and before
// anything is built from it (LevelBuilder::loadMap). Empty when the map can
// be used; otherwise the first fault found, in words for the log line.
std::string levelMapFault(engine::TMXTiledMap* map);
