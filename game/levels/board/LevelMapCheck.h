#pragma once

// Depends on: the engine's tile maps, the limits of what a level may hold
// (LevelLimits.h) and the way the builders read a map (LevelMapValues.h).

#include <string>

namespace engine {
class TMXTiledMap;
}

// Whether a map file's text, before it is parsed, holds no more than a level
// may of what parsing it costs (LevelLimits.h): objects, tile layers,
// tilesets, points of lines and outlines, attributes of an element. A scan
// of the text, a few milliseconds for a file at the size limit, where
// parsing such a file could take seconds and hundreds of megabytes. The
// level builder asks before it reads the map (LevelBuilder::loadMap).
// Empty when the text is within them; otherwise the first limit passed, in
// words for the log line.
std::string levelMapTextFault(const std::string& text);

// Whether the level map file at `path`, with every tileset file it names
// (read into the map as if written in it: their layers, objects and
// tilesets are the map's), holds no more than a level may of what reading
// it costs: first the bytes of the map and of each tileset file as the
// reader will find it (LevelLimits.h's kMaxMapFileBytes over all of them
// together), then the counts of levelMapTextFault over all their text. The
// level builder asks before it reads the map (LevelBuilder::loadMap). Empty
// when within them; otherwise the first limit passed, in words for the log
// line.
std::string levelMapFilesFault(const std::string& path);

// Whether a level map, once read, can make a level a child can play. It
// holds no more than a level may (LevelLimits.h: its size, its lists and
// values, its gaps' widths and the work of its pieces; what its text was
// counted for is not counted again); every coordinate and value the
// builders read is a finite number in its range, and every piece lies
// inside the map; and what no level can be won without is there: tiles to
// show, ground to stand on, the player's start and the finish, and a gap
// across every hole in the ground (with no bridging gap on solid ground).
//
// The level builder asks once, right after reading the map and before
// anything is built from it (LevelBuilder::loadMap). Empty when the map can
// be used; otherwise the first fault found, in words for the log line.
std::string levelMapFault(engine::TMXTiledMap* map);
