// A level's frames and its loading.
//
// BM_LevelBusyFrame: one director frame of a bridge level with 40 blocks and
// 10 gaps, each with its bat, weights making 200 bodies in all, its themed
// landscape and power-up panel and a voice-over playing, with the view
// following the walking player. The player is started as a built bridge
// starts it (its run, its steps' sound) and is moved along the ground before
// the first gap between frames, outside the timing: at a gap it would stop,
// which is an event of its own, not a walking frame (the run stops with an
// error if it does). "engine_ms" is the frame's CPU time without the
// driver's share (the world step, the notifications, the scroll and the
// drawing of the map); "allocs_per_frame" counts operator new calls after
// warm-up and "frames_with_allocs" the share of frames that made any: a
// walking frame makes none; the frames that start a voice clip or a step's
// sound do (docs/performance.md names them). "mallocs_per_frame" counts the
// C library's allocation calls on the frame's thread, the GL driver's and
// the libraries' included. Goal: under 4 ms of engine time.
//
// BM_FinishToResult: from the finish contact ("player_reached_exit") to the
// end of the frame that draws the result screen, the attempt stored in the
// learner database on the way; wall time of the frame as the engine spends
// it, without waiting for the driver to finish drawing (glFinish), like the
// busy frame's engine_ms. "plain_frame_ms" is a frame of the same level just
// before, for comparison. Goal: under 30 ms.
//
// BM_LevelLoad: a 60-tile map with 100 objects, from buildLevelScene to the
// end of the first frame after the deferred load: the scene pushed, its first
// frame, then a frame of 0.1 s in which the load runs and the level draws.
// Nothing waits, so the load's 0.1 s is not in the time; wall time. Goal:
// under 150 ms.
//
// BM_FireWaterFrame: one director frame of a fire-and-water level with 20
// burning fires and their particles, five swaying groups, the nozzle aiming
// at the next fire and water pumped and thrown every half second (in flight
// most of the time), weights making 200 bodies in all. "engine_ms" as for the
// busy frame. Goal: under 4 ms of engine time.
//
// BM_FireWaterLoad: that level from buildLevelScene to the end of its first
// frame after the deferred load, as BM_LevelLoad. Goal: under 150 ms.
//
// BM_BalancingFrame: one director frame of a balancing level whose beam
// balance has two chains of 10 links with 20 weights and balloons hung on
// them (each balloon's string drawn anew every frame), loose weights making
// 200 bodies in all. "engine_ms" as above (the world step with the chains'
// joints, the strings, the labels); "allocs_per_frame" counts the strings'
// drawing nodes among the rest. Goal: under 4 ms of engine time.
//
// BM_BalancingLoad: the balancing map (a beam balance with its weights
// and 100 objects) loaded as BM_LevelLoad does. Goal: under 150 ms.
//
// BM_LevelAtLimitsLoad: a map at every limit of game/levels/board/
// LevelLimits.h at once, loaded as BM_LevelLoad does: 400 x 20 tiles of 256
// pixels, 4 tile layers with a tile in every cell written tile by tile as
// XML (the slowest to read), 8 tilesets, 256 objects of 32 attributes each,
// 1024 points (16 ground lines of up to 64 and the gaps' lines), a bridge
// gap 32 tiles wide, a row of 8 fires, a sum of 8 fires, a beam listing 8
// weights on each side and 8 to test, 8 block sizes, and blocks of 5 for the
// rest of the level's work (of the loose pieces the costliest a frame for
// their work, measured against weights, balloons and blocks of 20);
// power-ups make up the objects. "file_kb" is the map file's size. Goal:
// under 2 s.
//
// BM_LevelAtLimitsFrame: one director frame of that level from the load on,
// the player stopped at the wide gap with every fire behind it lit, the
// blocks falling onto the lines among the power-ups in its view, the beam
// swinging with its weights. "engine_ms" as for the busy frame; "worst_ms"
// and "frames_over_4ms" count the timed frames after the warm-up; "work" is
// what the level's pieces come to. Goal: under 4 ms of engine time.
//
// BM_PackedMapRefusal: a map file of just under the size limit packed with
// empty objects, from buildLevelScene until the level has refused it (its
// text counted before it is parsed). Wall time. Goal: well under 2 s.
//
// All on the pad profile, the level's map drawn by the map writer, the
// learner database seeded with SQLite itself. Everything else the levels load
// (pictures, sprite sheets, skeletons, particle lists, sounds, fonts) comes
// from the game's bundle, found through the launch's search paths as in the
// game. A benchmark whose level logs that an asset could not be read stops
// with an error, and the program then exits with 1: it never times a level
// that lacks part of itself.

#include "bench/support/AssetWatch.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"
#include "bench/support/PadStage.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/shell/AppLaunch.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/connectors/ConnectorJoint.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/LevelLimits.h"
#include "game/levels/board/LevelMapCheck.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/board/VoiceOver.h"
#include "engine/foundation/NotificationCenter.h"
#include "tests/support/TestGLView.h"
#include "tools/tilemap/TileMapWriter.h"

#include <box2d/box2d.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchsupport::gameScratchTree;
using namespace tilemapwriter;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(1024, 768);
    return *s;
}

// The busy level's voice-over: the bundle's power-up lines, about 31 s in all,
// longer than the run.
const std::vector<std::string> kVoiceLines = {
    "scissors help you cut blocks_1", "How_many_times_you_can_cut_the_logs_1", "Glue helps you join blocks_1",
    "How_many_times_you_can_glue_the_logs_1", "scissors help you cut blocks_1",
    "How_many_times_you_can_cut_the_logs_1", "Glue helps you join blocks_1",
    "How_many_times_you_can_glue_the_logs_1", "scissors help you cut blocks_1",
    "How_many_times_you_can_cut_the_logs_1", "Glue helps you join blocks_1",
    "How_many_times_you_can_glue_the_logs_1"};

Object at(const std::string& type, int x, int y, const std::string& value) {
    return placedObject("", type, x, y, 64, 64, {{"value", value}});
}

// The floor of levelLikeMap (its first "collision" object, three rows of
// 64) opened under each gap given as (first tile, tiles): a level's map has
// a hole under every gap the child bridges and a gap over every hole.
void openFloorUnder(Map& map, const std::vector<std::pair<int, int>>& gaps) {
    const int top = (map.height - 3) * 64;
    std::vector<Object> floor;
    int from = 0;
    for (const auto& gap : gaps) {
        floor.push_back(placedObject("floor", "", 64 * from, top, 64 * (gap.first - from), 64 * 3));
        from = gap.first + gap.second;
    }
    floor.push_back(placedObject("floor", "", 64 * from, top, 64 * (map.width - from), 64 * 3));
    for (ObjectGroup& group : map.groups) {
        if (group.name != "collision") continue;
        group.objects.erase(group.objects.begin());
        group.objects.insert(group.objects.begin(), floor.begin(), floor.end());
    }
}

// Level 3 "fire.tmx": 90 tiles of 64, the player's start near the right end
// (so every fire is lit, two still ahead), 20 fires of two tiles, five swaying groups of one
// fire, and weights up to 200 bodies; the pump makes 3 from 10000 units (the most a
// level may hold).
void writeFireLevel(const std::string& folder) {
    Map map = levelLikeMap(90, 12, 64, 2, 0, Encoding::Base64Zlib, "fire.png");
    for (ObjectGroup& group : map.groups) {
        if (group.name == "mapProperties") {
            group.properties = {{"blockSize", "3"}, {"balloonPower", "1000"}, {"maximumFactoryCapacity", "10000"}};
        } else if (group.name == "levelObjects") {
            group.objects = {placedObject("startPosition", "", 64 * 70, 64 * 7, 64, 128),
                             placedObject("finishPosition", "", 64 * 88, 64 * 7, 64, 128)};
        } else if (group.name == "userInputObjects") {
            group.objects.clear();
            for (int i = 0; i < 165; ++i) {
                group.objects.push_back(at("weight", 64 * (2 + (i % 55)), 64 * (1 + i / 55), std::to_string(1 + i % 5)));
            }
        } else if (group.name == "connectors") {
            group.objects.clear();
            for (int i = 0; i < 25; ++i) {
                const bool swaying = i % 5 == 4;
                Object gap = placedObject("", "", 64 * (3 * i + 2), 64 * 9, 0, 0,
                                          {{"ctype", swaying ? "HORIZONTAL_MOVING_FIRE" : "FIRE"},
                                           {"intensity", std::to_string(5 + i % 7)}});
                gap.polyline = "0,0 128,0";
                group.objects.push_back(gap);
            }
        }
    }
    writeTextFile(folder + "fire.tmx", writeMap(map));
    writePng(folder + map.tilesets[0].image, drawTileset(map.tilesets[0]));
}

// Level 5 "limits.tmx": a map at every limit at once (see the head). From
// the left: a row of fires, a sum of fires and a beam over its hole, the
// loose pieces falling onto ground strewn with lines of points, the player's
// start and the bridge gap it stops at; every fire is behind the player, so
// lit, and the pieces lie in its view.
namespace atlimits {

using namespace levellimits;
constexpr int kTile = kMaxTilePixels;
constexpr int kGround = (kMaxMapRows - 3) * kTile; // the ground's top, map pixels from the top
constexpr int kBeamFrom = 18;                      // the beam's hole, tiles
constexpr int kBeamTiles = 6;
constexpr int kPiecesFrom = 28; // where the loose pieces fall, tiles
constexpr int kPiecesTo = 62;
constexpr int kStart = 63;
constexpr int kBridgeFrom = 66; // the wide gap's hole, tiles
// The gaps' work: a row of fires, a sum of fires, the beam with its weights
// and the bridge gap.
constexpr int kGapsWork =
    2 * kMaxListEntries * kWorkOfFire + kWorkOfGap + 3 * kMaxListEntries * kWorkOfBeamWeight + kWorkOfGap;
// The rest in blocks of 5 (of the loose pieces the costliest a frame for
// their work: measured against weights, balloons and blocks of 20), and a
// weight for what a block does not fill.
constexpr int kBlockValue = 5;
constexpr int kBlocks = (kMaxWork - kGapsWork) / workOfBlock(kBlockValue);
constexpr int kWeights = (kMaxWork - kGapsWork - kBlocks * workOfBlock(kBlockValue)) / kWorkOfWeight;

std::string listOf(int entries, const std::string& entry, const char* between = ",") {
    std::string list;
    for (int i = 0; i < entries; ++i)
        list += (i ? between : "") + entry;
    return list;
}

Object gapAt(int from, int tiles, const Attributes& properties) {
    Object gap = placedObject("", "", kTile * from, kGround, 0, 0, properties);
    gap.polyline = "0,0 " + std::to_string(kTile * tiles) + ",0";
    return gap;
}

Map map() {
    const int columns = kMaxMapColumns;
    const int rows = kMaxMapRows;
    Map map = levelLikeMap(columns, rows, kTile, 0, 0, Encoding::Xml, "limits.png");
    for (int i = 1; i < kMaxTilesets; ++i) {
        Tileset more = map.tilesets[0];
        more.name += std::to_string(i);
        more.firstGid = 1 + i * 64;
        map.tilesets.push_back(more);
    }
    for (int l = 0; l < kMaxTileLayers; ++l) {
        Layer layer;
        layer.name = "layer" + std::to_string(l);
        layer.width = columns;
        layer.height = rows;
        layer.encoding = Encoding::Xml;
        layer.gids.resize(static_cast<size_t>(columns) * rows);
        for (size_t i = 0; i < layer.gids.size(); ++i)
            layer.gids[i] = 1 + static_cast<uint32_t>((i + l) % 64);
        map.layers.push_back(layer);
    }
    std::vector<Object> gaps = {
        gapAt(4, 4, {{"ctype", "MULTIPLE_FIRE"}, {"intensity", listOf(kMaxListEntries, "5")}}),
        gapAt(
            10, 5,
            {{"ctype", "HORIZONTAL_ADDITION_MOVING_FIRE"}, {"intensity", listOf(kMaxListEntries, "2", "+")}}),
        gapAt(kBeamFrom, kBeamTiles,
              {{"ctype", "BEAM_BALANCE"},
               {"left_weight", listOf(kMaxListEntries, "2")},
               {"right_weight", listOf(kMaxListEntries, "-1")},
               {"test_weight", listOf(kMaxListEntries, "1")}}),
        gapAt(kBridgeFrom, kMaxGapTiles, {{"ctype", "SIMPLE"}, {"distance", "5"}})};
    std::vector<Object> ground = {placedObject("floor", "", 0, kGround, kTile * kBeamFrom, kTile * 3),
                                  placedObject("floor", "", kTile * (kBeamFrom + kBeamTiles), kGround,
                                               kTile * (kBridgeFrom - kBeamFrom - kBeamTiles), kTile * 3),
                                  placedObject("floor", "", kTile * (kBridgeFrom + kMaxGapTiles), kGround,
                                               kTile * (columns - kBridgeFrom - kMaxGapTiles), kTile * 3)};
    // Zigzag lines on the ground where the pieces land, with every point
    // the gaps' lines leave.
    int points = kMaxMapPoints - 2 * static_cast<int>(gaps.size());
    for (int i = 0; points > 0; ++i) {
        const int count = std::min(points, kMaxPoints);
        points -= count;
        Object line = placedObject("", "polyLine", kTile * (kPiecesFrom + 2 * i), kGround, 0, 0);
        for (int k = 0; k < count; ++k) {
            line.polyline += (k ? " " : "") + std::to_string(k * 2 * kTile / kMaxPoints) + "," +
                             std::to_string(-(k % 2) * kTile / 8);
        }
        ground.push_back(line);
    }
    // Side by side in rows over the ground, a tile between them.
    std::vector<Object> loose;
    const int across = (kPiecesTo - kPiecesFrom) / (kBlockValue + 1);
    for (int i = 0; i < kBlocks + kWeights; ++i) {
        const bool block = i < kBlocks;
        loose.push_back(placedObject("", block ? "block" : "weight",
                                     kTile * (kPiecesFrom + (kBlockValue + 1) * (i % across)),
                                     kTile * (1 + i / across), kTile * (block ? kBlockValue : 1), kTile,
                                     {{"value", block ? std::to_string(kBlockValue) : "3"}}));
    }
    const std::vector<Object> ends = {
        placedObject("startPosition", "", kTile * kStart, kGround - kTile * 2, kTile, kTile * 2),
        placedObject("finishPosition", "", kTile * (columns - 2), kGround - kTile * 2, kTile, kTile * 2)};
    std::string sizes;
    for (int i = 1; i <= kMaxListEntries; ++i)
        sizes += (i > 1 ? "," : "") + std::to_string(i);
    int objects = static_cast<int>(gaps.size() + ground.size() + loose.size() + ends.size());
    std::vector<Object> powers;
    for (int i = 0; objects < kMaxObjects; ++i, ++objects) {
        powers.push_back(placedObject("", i % 2 ? "joinPower" : "slicePower",
                                      kTile * (kPiecesFrom + i % (kPiecesTo - kPiecesFrom)),
                                      kTile * (1 + i / (kPiecesTo - kPiecesFrom)), kTile, kTile));
    }
    for (ObjectGroup& group : map.groups) {
        if (group.name == "mapProperties") {
            group.properties = {{"blockSize", sizes}, {"maxBlockSize", "10"}, {"slicePower", "5"},
                                {"joinPower", "5"},   {"balloonPower", "5"},  {"minimumSteps", "4"}};
        } else if (group.name == "levelObjects") {
            group.objects = ends;
        } else if (group.name == "userInputObjects") {
            group.objects = loose;
        } else if (group.name == "connectors") {
            group.objects = gaps;
        } else if (group.name == "collision") {
            group.objects = ground;
        } else if (group.name == "powerUps") {
            group.objects = powers;
        }
        // Every object of as many attributes as an element may have.
        for (Object& object : group.objects) {
            for (int i = static_cast<int>(object.attributes.size()); i < kMaxAttributes; ++i)
                object.attributes.emplace_back("pad" + std::to_string(i), "0");
        }
    }
    map.groups.erase(std::remove_if(map.groups.begin(), map.groups.end(),
                                    [](const ObjectGroup& group) { return group.name == "finalGameScreen"; }),
                     map.groups.end());
    return map;
}

// The work of its pieces, as the game weighs them.
constexpr int kWork = kGapsWork + kBlocks * workOfBlock(kBlockValue) + kWeights * kWorkOfWeight;
static_assert(kWork == kMaxWork, "the map at the limits uses the whole of a level's work");

} // namespace atlimits

// Level 6 "packed.tmx": a small map whose file is filled up to the size
// limit with empty objects.
std::string packedMap() {
    Map map = levelLikeMap(20, 12, 64, 1, 0, Encoding::Base64Zlib, "packed.png");
    std::string text = writeMap(map);
    std::string objects = "<objectgroup name=\"userInputObjects\">";
    const std::string close = "</objectgroup>\n";
    const size_t room = static_cast<size_t>(levellimits::kMaxMapFileBytes) - text.size() - close.size();
    while (objects.size() + 9 <= room)
        objects += "<object/>";
    text.insert(text.rfind("</map>"), objects + close);
    return text;
}

// Level 1 "busy.tmx" (200 blocks in stacks) and level 2 "load.tmx" (60 tiles
// wide, 100 objects), a learner with a record of each.
StudentModel* prepare() {
    static StudentModel* learner = [] {
        // Only the benchmark's own levels are written here: their maps with
        // their tilesets and a seed with their rows. Everything the levels
        // load besides comes from the game's bundle (see usePad).
        testsupport::ScratchTree& tree = gameScratchTree();
        tree.makeDir("res/Game-Assets/db");
        tree.makeDir("res/Game-Assets/image/zorvanta/levels");
        const std::string folder = tree.path("res/Game-Assets/image/zorvanta/levels/");
        writeFireLevel(folder);
        for (int level = 1; level <= 2; ++level) {
            const bool busy = level == 1;
            Map map = levelLikeMap(60, 12, 64, 3, busy ? 0 : 100, Encoding::Base64Zlib,
                                   busy ? "busy.png" : "load.png");
            if (busy) {
                for (ObjectGroup& group : map.groups) {
                    if (group.name == "userInputObjects") {
                        // 40 blocks and, with the other bodies, weights to 200.
                        group.objects.clear();
                        for (int i = 0; i < 40; ++i) {
                            group.objects.push_back(
                                at("block", 64 * (4 + (i % 20) * 2), 64 * (i / 20), std::to_string(1 + i % 3)));
                        }
                        for (int i = 0; i < 140; ++i) {
                            group.objects.push_back(
                                at("weight", 64 * (4 + (i % 35) * 1), 64 * (2 + i / 35), std::to_string(1 + i % 5)));
                        }
                    } else if (group.name == "connectors") {
                        // Ten gaps of two tiles on the ground line.
                        group.objects.clear();
                        for (int i = 0; i < 10; ++i) {
                            Object gap = placedObject("", "", 64 * (10 + 5 * i), 64 * 9, 0, 0,
                                                      {{"ctype", "SIMPLE"}, {"distance", "2"}});
                            gap.polyline = "0,0 128,0";
                            group.objects.push_back(gap);
                        }
                    }
                }
                std::vector<std::pair<int, int>> holes;
                for (int i = 0; i < 10; ++i) holes.push_back({10 + 5 * i, 2});
                openFloorUnder(map, holes);
            } else {
                // The map's own gap of four and beam of six.
                openFloorUnder(map, {{20, 4}, {40, 6}});
            }
            writeTextFile(folder + (busy ? "busy.tmx" : "load.tmx"), writeMap(map));
            writePng(folder + map.tilesets[0].image, drawTileset(map.tilesets[0]));
        }
        {
            // Level 4: a balancing level with a beam over a gap and loose
            // weights; with the second balance of BM_BalancingFrame, 200
            // bodies.
            Map map = levelLikeMap(60, 12, 64, 3, 100, Encoding::Base64Zlib, "balance.png");
            for (ObjectGroup& group : map.groups) {
                if (group.name == "userInputObjects") {
                    for (int i = 0; i < 46; ++i) {
                        group.objects.push_back(
                            at("weight", 64 * (4 + (i % 23) * 2), 64 * (2 + i / 23), std::to_string(1 + i % 5)));
                    }
                }
                if (group.name != "connectors") continue;
                Object beam = placedObject("", "", 64 * 20, 64 * 9, 0, 0,
                                           {{"ctype", "BEAM_BALANCE"}, {"left_weight", "3,2,-1"},
                                            {"right_weight", "4,1"}, {"test_weight", "1,2"}});
                beam.polyline = "0,0 384,0";
                group.objects = {beam};
            }
            openFloorUnder(map, {{20, 6}});
            writeTextFile(folder + "balance.tmx", writeMap(map));
            writePng(folder + map.tilesets[0].image, drawTileset(map.tilesets[0]));
        }
        {
            const Map map = atlimits::map();
            writeTextFile(folder + "limits.tmx", writeMap(map));
            writePng(folder + map.tilesets[0].image, drawTileset(map.tilesets[0]));
            writeTextFile(folder + "packed.tmx", packedMap());
        }
        sqlite3* db = nullptr;
        sqlite3_open(tree.path("res/Game-Assets/db/zorvanta-db.sqlite").c_str(), &db);
        sqlite3_exec(
            db,
            "create table Grades (entityId integer primary key autoincrement not null, code text, name text);"
            "insert into Grades (entityId, code, name) values (6, 'KG', 'KG');"
            "create table Levels (entityId integer primary key not null, name text, code text, type text, "
            "jsonFile text, sequence integer);"
            "insert into Levels values (1, 'Busy', 'B1', 'BRIDGE', 'busy.tmx', 1);"
            "insert into Levels values (2, 'Load', 'B2', 'BRIDGE', 'load.tmx', 2);"
            "insert into Levels values (3, 'Fire', 'F1', 'FIRE_WATER', 'fire.tmx', 3);"
            "insert into Levels values (4, 'Balance', 'W1', 'BALANCING', 'balance.tmx', 4);"
            "insert into Levels values (5, 'Limits', 'L1', 'BRIDGE', 'limits.tmx', 5);"
            "insert into Levels values (6, 'Packed', 'L2', 'BRIDGE', 'packed.tmx', 6);",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        bootstrapDatabase(true);
        StudentModel* made = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Bench"), 6);
        if (made) made->retain();
        return made;
    }();
    return learner;
}

StudentLevelModel* recordOf(int levelId) {
    StudentModel* learner = prepare();
    engine::__Array* all = learner ? StudentLevelFacade::getInstance()->fetchAllForStudent(learner->getEntityId())
                                   : nullptr;
    for (ssize_t i = 0; all && i < all->count(); ++i) {
        auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
        if (entry && entry->getLevel() && entry->getLevel()->getEntityId()->getValue() == levelId) return entry;
    }
    return nullptr;
}

// Set when a benchmark stopped with an error: the program then exits with 1.
bool gFailed = false;

void stopWith(benchmark::State& state, const char* why) {
    gFailed = true;
    state.SkipWithError(why);
}

// True (and the benchmark stopped) when an asset could not be read since the
// last check: the level would lack it, and its figures would not be the game's.
bool assetsMissing(benchmark::State& state) {
    if (!benchsupport::AssetWatch::installed().failed(state)) return false;
    gFailed = true;
    return true;
}

// The pad, with the files found as the game finds them: the game's bundle is
// the resource folder and the launch's search paths for the pad's frame
// apply (setUpLaunchScreen), as in the game; the scratch folder with the
// benchmark's own maps and seed is searched first, as the play-through's
// --resources folder is. False (the run stopped) without a GL context or
// without the launch's sprite sheets.
bool usePad(benchmark::State& state) {
    if (!benchsupport::usePadStage(stage(), state)) {
        gFailed = true;
        return false;
    }
    benchsupport::AssetWatch::installed();
    engine::FileUtils::setResourceRootPath(GAME_BUNDLE_DIR);
    const std::string own = gameScratchTree().resources();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string>& paths = files->getOriginalSearchPaths();
    if (std::find(paths.begin(), paths.end(), own) == paths.end()) files->addSearchPath(own, true);
    // The sprite sheets the launch loads (the pause button, the result
    // screen's stars and panel come from them).
    static const bool sheets = loadLaunchSpriteSheets();
    if (!sheets) {
        stopWith(state, "the launch's sprite sheets could not be loaded");
        return false;
    }
    return true;
}

// The level's scene shown on the pad, its entry and the frames of 0.1 s
// until the deferred load has run; null (the run skipped) when it did not.
BaseLevel* showLoadedLevel(benchmark::State& state, int levelId) {
    if (!usePad(state)) return nullptr;
    OffscreenStage& s = stage();
    StudentLevelModel* record = recordOf(levelId);
    engine::Scene* scene = record ? buildLevelScene(record) : nullptr;
    if (!scene) {
        stopWith(state, "no level scene");
        return nullptr;
    }
    s.show(scene);
    auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
    s.director->mainLoop(1.0f / 60);
    for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
    if (!level || !level->isLoaded()) {
        stopWith(state, "the level did not load");
        return nullptr;
    }
    if (assetsMissing(state)) return nullptr;
    return level;
}

// The stretch of ground, in points, that the busy level's player walks
// without meeting a gap (the first gap's edge is at 640).
constexpr float kClearWalkStart = 100;
constexpr float kClearWalkEnd = 600;

void BM_LevelBusyFrame(benchmark::State& state) {
    BaseLevel* level = showLoadedLevel(state, 1);
    if (!level) return;
    OffscreenStage& s = stage();
    auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
    if (!player) {
        stopWith(state, "the level did not load");
        return;
    }
    s.director->mainLoop(2.0f); // the name banner is over
    // Set walking as a built bridge does: its run, its steps' sound.
    player->startMovingPlayer();
    // Voice lines of the bundle, one after another for longer than the run.
    VoiceOverFactory::getInstance()->reloadDurations();
    VoiceOver* voice = VoiceOverFactory::getInstance()->createVoiceOver(kVoiceLines);
    if (voice) voice->play();
    s.director->mainLoop(0.2f); // past the lead-in: the clip is on, the player walking
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    int blocks = 0;
    int gaps = 0;
    for (engine::Node* child : level->getChildren()) {
        blocks += dynamic_cast<Block*>(child) != nullptr;
        gaps += dynamic_cast<SimpleConnector*>(child) != nullptr;
    }
    state.counters["blocks"] = blocks;
    state.counters["gaps"] = gaps;
    state.counters["bodies"] = level->getGameBoard()->getLevelConfiguration()->getWorld()->GetBodyCount();
    state.counters["voice_playing"] = VoiceOverFactory::getInstance()->isPlaying();
    state.counters["landscape"] = level->getChildByTag(kTagBackground) != nullptr;
    if (player->getState() != Player::kMoving) {
        stopWith(state, "the player did not start walking");
        return;
    }
    if (assetsMissing(state)) return;
    FrameSteps steps;
    float x = player->getPositionX();
    const float y = player->getPositionY();
    int stops = 0;
    steps.untimed = [&] {
        // Walking to and fro on the ground before the first gap: at a gap
        // the player would stop (a stop is an event of its own, with its
        // animation change, not a walking frame).
        stops += player->getState() != Player::kMoving;
        x = x >= kClearWalkEnd ? kClearWalkStart : x + 6;
        player->setPositionAndRotation(engine::Vec2(x, y), 0.0f);
        player->setState(Player::kMoving);
    };
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 60);
    if (stops > 0) {
        stopWith(state, "the player stopped during the frames: its walk must stay clear of the gaps");
        return;
    }
    assetsMissing(state);
}
BENCHMARK(BM_LevelBusyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pad, level 2's record (kept across the frames, which empty the
// autorelease pool) and an empty scene to push levels over; false (the
// benchmark skipped) when one is missing.
bool startOverEmptyScene(benchmark::State& state, Retained<StudentLevelModel>& record, int levelId = 2) {
    if (!usePad(state)) return false;
    record.set(recordOf(levelId));
    if (!record.get()) {
        stopWith(state, "no level record");
        return false;
    }
    stage().show(engine::Scene::create());
    stage().director->mainLoop(1.0f / 60);
    return true;
}

void BM_FinishToResult(benchmark::State& state) {
    Retained<StudentLevelModel> record;
    if (!startOverEmptyScene(state, record)) return;
    OffscreenStage& s = stage();
    double plain = 0;
    int plainFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Scene* scene = buildLevelScene(record.get());
        auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
        s.director->pushScene(scene);
        s.director->mainLoop(1.0f / 60);
        for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
        if (!level || !level->isLoaded()) {
            stopWith(state, "the level did not load");
            break;
        }
        level->getGameBoard()->setEndReason(kLevelEndWin);
        glFinish();
        // A frame of the level as it plays, for comparison.
        const auto plainStart = std::chrono::steady_clock::now();
        s.director->mainLoop(1.0f / 60);
        plain += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - plainStart).count();
        ++plainFrames;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kPlayerReachedExit);
        s.director->mainLoop(1.0f / 60);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        bool shown = false;
        for (engine::Node* child : scene->getChildren()) shown = shown || dynamic_cast<DefaultResultLayer*>(child);
        if (!shown) {
            stopWith(state, "no result screen in the frame after the finish");
            break;
        }
        if (assetsMissing(state)) break;
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    if (plainFrames > 0) state.counters["plain_frame_ms"] = plain / plainFrames;
}
BENCHMARK(BM_FinishToResult)->UseManualTime()->Unit(benchmark::kMillisecond);

void loadLevel(benchmark::State& state, int levelId) {
    Retained<StudentLevelModel> record;
    if (!startOverEmptyScene(state, record, levelId)) return;
    OffscreenStage& s = stage();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::Scene* scene = buildLevelScene(record.get());
        auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
        s.director->pushScene(scene);
        // The entry, then frames of 0.1 s (the delay's first tick counts
        // none of it) until the load has run and its first frame is drawn.
        s.director->mainLoop(1.0f / 60);
        for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        if (!level || !level->isLoaded()) {
            stopWith(state, "the level did not load");
            break;
        }
        if (assetsMissing(state)) break;
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
void BM_LevelLoad(benchmark::State& state) { loadLevel(state, 2); }
BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FireWaterFrame(benchmark::State& state) {
    BaseLevel* level = showLoadedLevel(state, 3);
    if (!level) return;
    OffscreenStage& s = stage();
    s.director->mainLoop(2.0f); // the name banner is over, the fires lit
    engine::Node* scene = level->getParent();
    WaterFactory* pump = nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (!pump) pump = dynamic_cast<WaterFactory*>(child);
    }
    auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
    if (!pump || !nozzle) {
        stopWith(state, "no pump or nozzle");
        return;
    }
    int fires = 0;
    int lit = 0;
    int groups = 0;
    for (engine::Node* child : level->getChildren()) {
        if (auto* fire = dynamic_cast<FireConnector*>(child)) {
            ++fires;
            lit += fire->getIgniteCount() > 0;
        }
        groups += dynamic_cast<HorizontalMovingFireConnector*>(child) != nullptr;
    }
    state.counters["fires"] = fires;
    state.counters["lit"] = lit;
    state.counters["groups"] = groups;
    state.counters["bodies"] = level->getGameBoard()->getLevelConfiguration()->getWorld()->GetBodyCount();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    if (assetsMissing(state)) return;
    FrameSteps steps;
    int frame = 0;
    steps.untimed = [&] {
        // Pump, then throw a few frames later: water is in flight.
        const int phase = frame++ % 30;
        if (phase == 0) pump->onTapped();
        if (phase == 5) nozzle->onLaunchButtonClicked();
    };
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 60);
    assetsMissing(state);
}
BENCHMARK(BM_FireWaterFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FireWaterLoad(benchmark::State& state) { loadLevel(state, 3); }
BENCHMARK(BM_FireWaterLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BalancingLoad(benchmark::State& state) { loadLevel(state, 4); }
BENCHMARK(BM_BalancingLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BalancingFrame(benchmark::State& state) {
    BaseLevel* level = showLoadedLevel(state, 4);
    if (!level) return;
    OffscreenStage& s = stage();
    s.director->mainLoop(2.0f); // the name banner is over
    // A second balance in the sky: chains of 10 links, 10 objects on each.
    GameBoard* board = level->getGameBoard();
    const engine::Vec2 left(64 * 40, 64 * 10);
    const engine::Vec2 right(64 * 46, 64 * 10);
    engine::__Array* chains = engine::__Array::create(Chain::create(board, left, nullptr, 10, 20, 1.0f),
                                                      Chain::create(board, right, nullptr, 10, 20, 1.0f), nullptr);
    engine::__Array* none = engine::__Array::create();
    BeamBalanceConnector* balance = BeamBalanceConnector::create(board, left, right, none, chains);
    if (!balance) {
        stopWith(state, "no balance");
        return;
    }
    balance->addToLevel(level);
    balance->activatePhysics();
    s.director->mainLoop(0.1f);
    for (int i = 0; i < 20; ++i) {
        auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i % 2));
        LevelObject* bottom = levelObjectOf(chain->getLastLinkBody());
        const bool balloon = i % 5 == 4;
        balance->hangWeight(bottom->getPosition(), engine::__String::create(balloon ? "-1" : "1"));
    }
    s.director->mainLoop(1.0f / 60);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    int strings = 0;
    for (engine::Node* child : level->getChildren()) {
        strings += child->getTag() == UserInputObjectConnectorJoint::kStringTag;
    }
    state.counters["hung"] = static_cast<double>(dynamic_cast<Chain*>(chains->getObjectAtIndex(0))->getHangingValues()->count() +
                                                 dynamic_cast<Chain*>(chains->getObjectAtIndex(1))->getHangingValues()->count());
    state.counters["strings"] = strings;
    state.counters["bodies"] = board->getLevelConfiguration()->getWorld()->GetBodyCount();
    if (assetsMissing(state)) return;
    FrameSteps steps;
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 60);
    assetsMissing(state);
}
BENCHMARK(BM_BalancingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelAtLimitsLoad(benchmark::State& state) {
    loadLevel(state, 5);
    state.counters["file_kb"] = static_cast<double>(engine::FileUtils::getInstance()->getFileSize(
                                    std::string(LevelBuilder::kLevelsFolder) + "limits.tmx")) /
                                1024.0;
}
BENCHMARK(BM_LevelAtLimitsLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelAtLimitsFrame(benchmark::State& state) {
    BaseLevel* level = showLoadedLevel(state, 5);
    if (!level) return;
    OffscreenStage& s = stage();
    state.counters["work"] = atlimits::kWork;
    state.counters["bodies"] = level->getGameBoard()->getLevelConfiguration()->getWorld()->GetBodyCount();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    constexpr int kWarmUp = 60;
    int frame = 0;
    double worst = 0.0;
    int over = 0;
    FrameSteps steps;
    steps.frame = [&] {
        const double start = threadCpuSeconds();
        s.director->mainLoop(1.0f / 60);
        // As timeFrames counts it: the driver's share left out.
        const double ms = (threadCpuSeconds() - start - gDriverSeconds) * 1e3;
        if (frame++ >= kWarmUp) {
            worst = std::max(worst, ms);
            over += ms > 4.0;
        }
    };
    timeFrames(state, s.renderer, steps, kWarmUp);
    state.counters["worst_ms"] = worst;
    state.counters["frames_over_4ms"] = over;
    auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
    if (!player ||
        player->getPositionX() > level->getGameBoard()->getLevelConfiguration()->getMapSize().width / 2) {
        stopWith(state, "the player did not stop at the wide gap");
        return;
    }
    assetsMissing(state);
}
BENCHMARK(BM_LevelAtLimitsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PackedMapRefusal(benchmark::State& state) {
    Retained<StudentLevelModel> record;
    if (!startOverEmptyScene(state, record, 6)) return;
    if (levelMapTextFault(packedMap()).empty()) {
        stopWith(state, "the packed map's text is within the limits: it would be parsed");
        return;
    }
    OffscreenStage& s = stage();
    engine::Scene* below = s.director->getRunningScene();
    for (auto _ : state) {
        const ssize_t children = below->getChildrenCount();
        const auto start = std::chrono::steady_clock::now();
        engine::Scene* scene = buildLevelScene(record.get());
        auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
        if (level) level->retain();
        s.director->pushScene(scene);
        s.director->mainLoop(1.0f / 60);
        for (int i = 0; i < 4 && level && !level->wasRefused(); ++i)
            s.director->mainLoop(BaseLevel::kLoadDelay);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        const bool refused = level && level->wasRefused();
        if (level) level->release();
        // The refusal's own line ("cannot be loaded: leaving it") is what is
        // expected here.
        benchsupport::AssetWatch::installed().takeFailures();
        if (!refused) {
            stopWith(state, "the packed map was not refused");
            break;
        }
        while (s.director->getSceneCount() > 1)
            s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        // The notice for the parent, shown over the scene below.
        while (below->getChildrenCount() > children)
            below->getChildren().back()->removeFromParent();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackedMapRefusal)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's own main, but a run that stopped with an error (a
// missing asset, a level that did not load) makes the program fail.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed ? 1 : 0;
}
