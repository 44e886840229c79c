// Level maps the game refuses when a level loads: missing, unreadable or
// damaged, beyond what a level may hold, or without what a level cannot be
// won without. Each is refused with its log line; the level is left before
// anything is built, the child is back on the screen below with a notice for
// the parent, and the learner's record keeps nothing of it.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/FileUtils.h"
#include "game/shell/NativeAlertLayer.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/levels/board/LevelLimits.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using bridgetest::BridgeTest;
using leveltest::Map;
using leveltest::PlayedEvents;

class LevelRefusalTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine::NativeAlertPresenter::set(&presenter);
    }
    void TearDown() override {
        engine::NativeAlertPresenter::set(nullptr);
        BridgeTest::TearDown();
    }

    // A level that can be won: a gap of 2, a block of 2 before it.
    static Map goodMap() {
        return bridgetest::bridgeMap(20, {{8, 2, "2"}}, {bridgetest::blockAt(2, 300, 150)},
                                     {{"blockSize", "2"}});
    }
    static leveltest::ObjectGroup* group(Map& map, const std::string& name) {
        for (leveltest::ObjectGroup& each : map.groups) {
            if (each.name == name) return &each;
        }
        return nullptr;
    }
    // The good map's text with one setting more.
    static std::string withSetting(const std::string& key, const std::string& value) {
        Map map = goodMap();
        group(map, "mapProperties")->properties.emplace_back(key, value);
        return tilemapwriter::writeMap(map);
    }
    // A map whose one gap is of that kind, with one property more.
    static std::string gapOf(const std::string& kind, const std::string& distance, const std::string& key,
                             const std::string& value) {
        Map map = bridgetest::bridgeMap(20, {{8, 2, distance, kind}}, {}, {});
        group(map, "connectors")->objects[0].properties.emplace_back(key, value);
        return tilemapwriter::writeMap(map);
    }
    // The map's text with the first `from` replaced by `to`.
    static std::string replaced(const Map& map, const std::string& from, const std::string& to) {
        std::string text = tilemapwriter::writeMap(map);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    // That many blocks of 1, side by side before the gap and on one another.
    static std::vector<leveltest::Object> blocksOfOne(int count) {
        std::vector<leveltest::Object> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back(bridgetest::blockAt(1, 150 + 100 * (i % 6), 150));
        return blocks;
    }
    // Written as a level map beside the tileset picture the maps name.
    void writeMapText(const std::string& name, const std::string& text) {
        const tilemapwriter::Tileset tileset = goodMap().tilesets[0];
        const std::string picture =
            tree->path("res/" + std::string(LevelBuilder::kLevelsFolder) + tileset.image);
        struct stat seen;
        if (::stat(picture.c_str(), &seen) != 0) {
            tree->makeDir("res/" + std::string(LevelBuilder::kLevelsFolder));
            ASSERT_TRUE(tilemapwriter::writePng(picture, tilemapwriter::drawTileset(tileset)));
        }
        writeResource(std::string(LevelBuilder::kLevelsFolder) + name, text);
    }

    std::string databasePath() const {
        return engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    }
    std::vector<std::string> currentLevels() const {
        return datatest::column(databasePath(), "select levelId from StudentLevels where isCurrent = 1");
    }
    std::vector<std::string> attempts() const {
        return datatest::column(databasePath(), "select entityId from StudentLevelAttempts");
    }
    NativeAlertLayer* alertOn(engine::Scene* scene) {
        for (engine::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<NativeAlertLayer*>(child)) return layer;
        }
        return nullptr;
    }

    NativeAlertLayerPresenter presenter;
};

TEST_F(LevelRefusalTest, ADamagedMapIsRefusedWithItsReasonAndLeavesNothingStored) {
    using namespace levellimits;
    struct Case {
        const char* file;
        std::function<std::string()> text; // none: the file is not written
        std::string reason;                // what follows "The level map PATH "
    };
    const std::vector<Case> cases = {
        {"missing.tmx", nullptr, "cannot be read"},
        {"broken.tmx", [] { return std::string("<map version=\"1.0\" width="); }, "has no \"levelObjects\""},
        {"wide.tmx", [] { return replaced(goodMap(), "width=\"20\"", "width=\"1000000000\""); },
         "is refused: it is 1e+09 x 4 tiles (a level is 1 x 1 to 400 x 20)"},
        {"tall.tmx", [] { return replaced(goodMap(), "height=\"4\"", "height=\"21\""); },
         "is refused: it is 20 x 21 tiles (a level is 1 x 1 to 400 x 20)"},
        {"flat.tmx",
         [] {
             Map map = goodMap();
             map.tileHeight = 0;
             return tilemapwriter::writeMap(map);
         },
         "is refused: its tiles are 100 x 0 pixels (1 to 256 each way)"},
        {"layerless.tmx",
         [] {
             Map map = goodMap();
             map.layers.clear();
             return tilemapwriter::writeMap(map);
         },
         "is refused: it has no layer of tiles to show (none, or none whose tileset picture can be read)"},
        {"groundless.tmx",
         [] {
             Map map = goodMap();
             group(map, "collision")->objects.clear();
             return tilemapwriter::writeMap(map);
         },
         "is refused: it has no ground: no shape in \"collision\""},
        {"no-finish.tmx",
         [] {
             Map map = goodMap();
             group(map, "levelObjects")->objects.pop_back();
             return tilemapwriter::writeMap(map);
         },
         "is refused: it has no \"finishPosition\" in \"levelObjects\""},
        {"far-finish.tmx",
         [] {
             Map map = goodMap();
             group(map, "levelObjects")->objects.back() =
                 tilemapwriter::placedObject("finishPosition", "", -1000000000, 100, 100, 200);
             return tilemapwriter::writeMap(map);
         },
         "is refused: an object of \"levelObjects\" at (-1e+09, 100), outside the map of 2000 x 400"},
        {"far-start.tmx",
         [] {
             Map map = goodMap();
             group(map, "levelObjects")->objects.front() =
                 tilemapwriter::placedObject("startPosition", "", 5000, 100, 100, 200);
             return tilemapwriter::writeMap(map);
         },
         "is refused: an object of \"levelObjects\" at (5000, 100), outside the map of 2000 x 400"},
        {"unbridged.tmx",
         [] {
             Map map = goodMap();
             group(map, "connectors")->objects.clear();
             return tilemapwriter::writeMap(map);
         },
         "is refused: the ground has a hole from 800 to 1000 that no gap bridges"},
        {"ledge.tmx",
         [] {
             // A thin ledge at the top of the map, over the hole and no gap:
             // out of the player's reach, it is no ground to walk over.
             Map map = goodMap();
             group(map, "connectors")->objects.clear();
             group(map, "collision")->objects.push_back(leveltest::object("", 700, 0, 400, 10));
             return tilemapwriter::writeMap(map);
         },
         "is refused: the ground has a hole from 800 to 1000 that no gap bridges"},
        {"misplaced-gap.tmx",
         [] {
             // The gap stands on the ground after the hole.
             Map map = goodMap();
             group(map, "connectors")->objects[0] = bridgetest::gapObject({12, 2, "2"});
             return tilemapwriter::writeMap(map);
         },
         "is refused: the ground has a hole from 800 to 1000 that no gap bridges"},
        {"gap-on-ground.tmx",
         [] {
             // The hole has its gap, and a second gap stands on solid ground.
             Map map = goodMap();
             group(map, "connectors")->objects.push_back(bridgetest::gapObject({12, 2, "2"}));
             return tilemapwriter::writeMap(map);
         },
         "is refused: a SIMPLE gap from 1200 to 1400 does not span a hole in the ground"},
        {"fire-over-hole.tmx",
         [] { return gapOf("FIRE", "0", "intensity", "3"); },
         "is refused: the ground has a hole from 800 to 1000 that no gap bridges"},
        {"negative-block.tmx",
         [] {
             return tilemapwriter::writeMap(
                 bridgetest::bridgeMap(20, {{8, 2, "2"}}, {bridgetest::blockAt(-7, 300, 150)}, {}));
         },
         "is refused: a block of -7 (1 to 10000)"},
        {"heavy-weight.tmx",
         [] {
             return tilemapwriter::writeMap(bridgetest::bridgeMap(
                 20, {{8, 2, "2"}}, {leveltest::object("weight", 300, 100, 100, 100, {{"value", "-20000"}})},
                 {}));
         },
         "is refused: a weight of -20000 (-10000 to 10000)"},
        {"nan-block.tmx",
         [] {
             return tilemapwriter::writeMap(bridgetest::bridgeMap(
                 20, {{8, 2, "2"}},
                 {leveltest::object("block", 300, 100, 100, 100, {{"value", "2"}, {"x", "nan"}})}, {}));
         },
         "is refused: an object of \"userInputObjects\" at (nan, 200), outside the map of 2000 x 400"},
        {"nan-gap.tmx", [] { return replaced(goodMap(), "points=\"0,0 200,0\"", "points=\"0,0 NaN,0\""); },
         "is refused: a SIMPLE gap whose two ends are one point"},
        {"vast-gap.tmx",
         [] {
             return tilemapwriter::writeMap(bridgetest::bridgeMap(20, {{8, 2, "20000"}}, {}, {}));
         },
         "is refused: a SIMPLE gap of 20000 (-10000 to 10000)"},
        {"triangle.tmx", [] { return gapOf("MOVING_TRIANGLE", "10", "left_distance", "12"); },
         "is refused: a MOVING_TRIANGLE gap of 10 split at 12 (1 to 10000, split inside it)"},
        {"balance.tmx", [] { return gapOf("BEAM_BALANCE", "0", "left_weight", "3,b20001"); },
         "is refused: a BEAM_BALANCE gap's \"left_weight\" has \"b20001\" (-10000 to 10000)"},
        {"cold-fire.tmx", [] { return gapOf("FIRE", "0", "intensity", "-3"); },
         "is refused: a FIRE gap of -3 (1 to 10000)"},
        {"long-line.tmx",
         [] {
             std::string points = "0,0";
             for (int i = 1; i <= levellimits::kMaxPoints; ++i)
                 points += " " + std::to_string(i) + ",0";
             return replaced(goodMap(), "points=\"0,0 200,0\"", "points=\"" + points + "\"");
         },
         "is refused: its text has a line or outline of 65 points (at most 64)"},
        {"spaced-line.tmx",
         [] {
             // A character reference is read as the space it stands for.
             std::string points = "0,0";
             for (int i = 1; i <= kMaxPoints; ++i)
                 points += "&#32;" + std::to_string(i) + ",0";
             return replaced(goodMap(), "points=\"0,0 200,0\"", "points=\"" + points + "\"");
         },
         "is refused: its text has a line or outline of 65 points (at most 64)"},
        {"many-points.tmx",
         [] {
             // Lines of the most points each, more points than a map may
             // have in all.
             Map map = goodMap();
             std::string points = "0,0";
             for (int i = 1; i < kMaxPoints; ++i)
                 points += " " + std::to_string(i) + ",0";
             for (int i = 0; i < kMaxMapPoints / kMaxPoints; ++i) {
                 leveltest::Object line = leveltest::object("polyLine", 100, 300, 0, 0);
                 line.polyline = points;
                 group(map, "collision")->objects.push_back(line);
             }
             return tilemapwriter::writeMap(map);
         },
         "is refused: its text has more than 1024 points in its lines and outlines"},
        {"crowded.tmx",
         [] {
             Map map = goodMap();
             std::vector<leveltest::Object> powers(kMaxObjects,
                                                   leveltest::object("slicePower", 500, 100, 100, 100));
             leveltest::addGroup(map, "powerUps", powers);
             return tilemapwriter::writeMap(map);
         },
         "is refused: its text has more than 256 objects"},
        {"packed.tmx",
         [] {
             // Empty objects up to the file's size limit: refused before
             // they are read, which took seconds and hundreds of megabytes.
             const std::string text = tilemapwriter::writeMap(goodMap());
             std::string objects = "<objectgroup name=\"userInputObjects\">";
             while (text.size() + objects.size() + 40 < static_cast<size_t>(kMaxMapFileBytes))
                 objects += "<object/>";
             return replaced(goodMap(), "</map>", objects + "</objectgroup>\n</map>");
         },
         "is refused: its text has more than 256 objects"},
        {"layers.tmx",
         [] {
             Map map = goodMap();
             while (map.layers.size() <= static_cast<size_t>(kMaxTileLayers))
                 map.layers.push_back(map.layers.front());
             return tilemapwriter::writeMap(map);
         },
         "is refused: its text has more than 4 tile layers"},
        {"tilesets.tmx",
         [] {
             Map map = goodMap();
             while (map.tilesets.size() <= static_cast<size_t>(kMaxTilesets)) {
                 tilemapwriter::Tileset more = map.tilesets.front();
                 more.firstGid = map.tilesets.back().firstGid + 64;
                 map.tilesets.push_back(more);
             }
             return tilemapwriter::writeMap(map);
         },
         "is refused: its text has more than 8 tilesets"},
        {"attributes.tmx",
         [] {
             leveltest::Object block = bridgetest::blockAt(2, 300, 150);
             for (int i = static_cast<int>(block.attributes.size()); i <= kMaxAttributes; ++i)
                 block.attributes.emplace_back("extra" + std::to_string(i), "0");
             return tilemapwriter::writeMap(bridgetest::bridgeMap(20, {{8, 2, "2"}}, {block}, {}));
         },
         "is refused: its text has an element of more than 32 attributes"},
        {"wide-gap.tmx",
         [] {
             return tilemapwriter::writeMap(bridgetest::bridgeMap(40, {{4, kMaxGapTiles + 1, "2"}}, {}, {}));
         },
         "is refused: a SIMPLE gap 33 tiles wide (at most 32)"},
        {"long-row.tmx", [] { return gapOf("MULTIPLE_FIRE", "0", "intensity", "1,1,1,1,1,1,1,1,1"); },
         "is refused: a MULTIPLE_FIRE gap's \"intensity\" lists 9 entries (at most 8)"},
        {"busy.tmx",
         [] {
             // The gap and one block more than the work a level may ask a
             // frame leaves room for.
             const int blocks = (kMaxWork - kWorkOfGap) / workOfBlock(1) + 1;
             return tilemapwriter::writeMap(
                 bridgetest::bridgeMap(20, {{8, 2, "2"}}, blocksOfOne(blocks), {}));
         },
         "is refused: its pieces come to 251 of work a frame (at most 250, weighed as LevelLimits.h says)"},
        {"busy-fires.tmx",
         [] {
             // Fires count by each of them: rows of 8 and sums of 8.
             Map map = goodMap();
             for (int i = 0; i < kMaxWork / (2 * kMaxListEntries * kWorkOfFire) + 1; ++i) {
                 leveltest::Object row = bridgetest::gapObject({12 + i % 6, 1, "0", "MULTIPLE_FIRE"});
                 row.properties.emplace_back("intensity", "1,1,1,1,1,1,1,1");
                 leveltest::Object sum =
                     bridgetest::gapObject({12 + i % 6, 1, "0", "HORIZONTAL_ADDITION_MOVING_FIRE"});
                 sum.properties.emplace_back("intensity", "1+1+1+1+1+1+1+1");
                 group(map, "connectors")->objects.push_back(row);
                 group(map, "connectors")->objects.push_back(sum);
             }
             return tilemapwriter::writeMap(map);
         },
         "is refused: its pieces come to 291 of work a frame (at most 250, weighed as LevelLimits.h says)"},
        {"unscaled.tmx", [] { return withSetting("scale", "0"); }, "is refused: \"scale\" is 0 (1/16 to 16)"},
        {"sizes.tmx",
         [] {
             Map map = goodMap();
             group(map, "mapProperties")->properties = {{"blockSize", "3,-1"}};
             return tilemapwriter::writeMap(map);
         },
         "is refused: \"blockSize\" has the size \"-1\" (1 to 10000)"},
        {"flood.tmx", [] { return withSetting("maximumFactoryCapacity", "2147483647"); },
         "is refused: \"maximumFactoryCapacity\" is 2147483647 (1 to 10000)"},
        {"no-par.tmx", [] { return withSetting("minimumSteps", "-1"); },
         "is refused: \"minimumSteps\" is -1 (0 to 1000)"},
        {"glue.tmx", [] { return withSetting("joinPower", "5000"); },
         "is refused: \"joinPower\" is 5000 (-1000 to 1000)"},
        {"heavy.tmx",
         [] {
             // One byte more than a map file may have: a comment pads it.
             const std::string text = tilemapwriter::writeMap(goodMap());
             const size_t padding = static_cast<size_t>(levellimits::kMaxMapFileBytes) + 1 - text.size() - 8;
             return replaced(goodMap(), "<map ", "<!--" + std::string(padding, ' ') + "-->\n<map ");
         },
         "is refused: its file of " + std::to_string(levellimits::kMaxMapFileBytes + 1) +
             " bytes is larger than " + std::to_string(levellimits::kMaxMapFileBytes)},
    };
    std::vector<LevelTest::Row> rows = {{1, "BRIDGE", "good.tmx"}};
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back({static_cast<int>(i) + 2, "BRIDGE", cases[i].file});
    rows.push_back({static_cast<int>(cases.size()) + 2, "BRIDGE", "../db/zorvanta-db.sqlite"});
    writeLevelMap("good.tmx", goodMap());
    for (const Case& c : cases) {
        if (c.text) writeMapText(c.file, c.text());
    }
    seed(rows);
    Session::getInstance()->setActiveStudent(student);
    // The learner was playing the good level last.
    StudentLevelFacade::getInstance()->setCurrentLevel(student->getEntityId(), record(1)->getEntityId());
    PlayedEvents played;
    for (size_t i = 0; i <= cases.size(); ++i) {
        const int levelId = static_cast<int>(i) + 2;
        const std::string line =
            i < cases.size()
                ? std::string("The level map ") + LevelBuilder::kLevelsFolder + cases[i].file + " " +
                      cases[i].reason
                : "Refusing the level map name \"../db/zorvanta-db.sqlite\": not a file of the levels "
                  "folder";
        SCOPED_TRACE(line);
        engine::Scene* below = director->getRunningScene();
        BaseLevel* level = pushLevel(levelId);
        ASSERT_NE(level, nullptr);
        level->retain();
        load();
        EXPECT_TRUE(logged(line)) << ::testing::PrintToString(log);
        EXPECT_TRUE(level->wasRefused());
        EXPECT_FALSE(level->isLoaded());
        // Nothing was built from the map: no piece, no body.
        EXPECT_EQ(level->getChildByTag(kTagTileMap), nullptr);
        EXPECT_TRUE(getUserInputObjectsWithTag(level, kTagUserInputObject).empty());
        EXPECT_EQ(level->getGameBoard()->getLevelConfiguration()->getWorld()->GetBodyCount(), 0);
        // The child is back below, told why over it.
        EXPECT_EQ(director->getRunningScene(), below);
        EXPECT_EQ(director->getSceneCount(), 1u);
        NativeAlertLayer* notice = alertOn(below);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getAlert()->getTitle(), "Level " + std::to_string(levelId) + " cannot be played");
        notice->removeFromParent();
        // The learner's record: the current level as it was, no attempt.
        EXPECT_EQ(currentLevels(), std::vector<std::string>{"1"});
        EXPECT_TRUE(attempts().empty());
        level->release();
    }
    EXPECT_TRUE(played.reasons.empty());
    // The same map whole is a level.
    BaseLevel* good = pushLevel(1);
    ASSERT_NE(good, nullptr);
    load();
    EXPECT_TRUE(good->isLoaded());
    EXPECT_FALSE(good->wasRefused());
}

// A tileset file beside the map is read into it as if written in it: what
// it holds counts with the map's against a level's limits, and a map over
// them with its tileset file is refused before either is parsed. A plain
// tileset file, with a ledge overhead as well, is a level.
TEST_F(LevelRefusalTest, WhatATilesetFileHoldsCountsWithItsMap) {
    using namespace levellimits;
    // The good map naming its tileset's file, and that file's text with
    // `more` before its end.
    auto mapNaming = [](const std::string& source) {
        Map map = goodMap();
        map.tilesets[0].externalSource = source;
        return map;
    };
    auto tilesetWith = [](const std::string& more) {
        std::string text = tilemapwriter::writeTilesetFile(goodMap().tilesets[0]);
        return text.insert(text.rfind("</tileset>"), more);
    };
    auto emptyObjects = [](size_t count) {
        std::string objects = "<objectgroup name=\"extra\">";
        for (size_t i = 0; i < count; ++i)
            objects += "<object/>";
        return objects + "</objectgroup>\n";
    };
    std::string layers;
    for (int i = 0; i < kMaxTileLayers; ++i)
        layers += "<layer name=\"extra\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data></layer>\n";
    struct Case {
        const char* map;
        std::string mapText;
        const char* tileset;
        std::string tilesetText;
        std::string reason; // what follows "The level map PATH is refused: "
    };
    std::vector<Case> cases = {
        {"tileset-objects.tmx", tilemapwriter::writeMap(mapNaming("objects.tsx")), "objects.tsx",
         tilesetWith(emptyObjects(kMaxObjects)),
         "its text with its tileset file \"objects.tsx\" has more than 256 objects"},
        {"tileset-layers.tmx", tilemapwriter::writeMap(mapNaming("layers.tsx")), "layers.tsx", tilesetWith(layers),
         "its text with its tileset file \"layers.tsx\" has more than 4 tile layers"},
        // A character reference makes the name the parser reads that of the
        // file of objects above, not the one written.
        {"tileset-referenced.tmx",
         replaced(mapNaming("objects.tsx"), "source=\"objects.tsx\"", "source=\"objects&#46;tsx\""), nullptr, "",
         "its text has a tileset file named with a character reference or a line end (\"objects&#46;tsx\")"},
    };
    // Empty objects filling a tileset file to the size the map's files may
    // have together: refused by their bytes, unread (a million of them, 9
    // MB, took 5 s and 2 GB to read).
    {
        const std::string mapText = tilemapwriter::writeMap(mapNaming("packed.tsx"));
        const std::string bare = tilesetWith(emptyObjects(0));
        const size_t count = (static_cast<size_t>(kMaxMapFileBytes) - mapText.size() - bare.size()) / 9 + 1;
        const std::string tilesetText = tilesetWith(emptyObjects(count));
        cases.push_back({"tileset-packed.tmx", mapText, "packed.tsx", tilesetText,
                         "with its tileset file \"packed.tsx\" of " + std::to_string(tilesetText.size()) +
                             " bytes its files come to " + std::to_string(mapText.size() + tilesetText.size()) +
                             " bytes, more than " + std::to_string(kMaxMapFileBytes)});
    }
    // Played: the tileset in its own file, and a ledge overhead.
    Map plain = mapNaming("plain.tsx");
    group(plain, "collision")->objects.push_back(leveltest::object("", 700, 0, 400, 10));
    writeMapText("plain.tmx", tilemapwriter::writeMap(plain));
    writeResource(std::string(LevelBuilder::kLevelsFolder) + "plain.tsx", tilesetWith(""));
    std::vector<LevelTest::Row> rows = {{1, "BRIDGE", "plain.tmx"}};
    for (size_t i = 0; i < cases.size(); ++i) {
        rows.push_back({static_cast<int>(i) + 2, "BRIDGE", cases[i].map});
        writeMapText(cases[i].map, cases[i].mapText);
        if (cases[i].tileset)
            writeResource(std::string(LevelBuilder::kLevelsFolder) + cases[i].tileset, cases[i].tilesetText);
    }
    seed(rows);
    Session::getInstance()->setActiveStudent(student);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string line = std::string("The level map ") + LevelBuilder::kLevelsFolder + cases[i].map +
                                 " is refused: " + cases[i].reason;
        SCOPED_TRACE(line);
        engine::Scene* below = director->getRunningScene();
        BaseLevel* level = pushLevel(static_cast<int>(i) + 2);
        ASSERT_NE(level, nullptr);
        level->retain();
        load();
        EXPECT_TRUE(logged(line)) << ::testing::PrintToString(log);
        EXPECT_TRUE(level->wasRefused());
        EXPECT_EQ(level->getChildByTag(kTagTileMap), nullptr);
        NativeAlertLayer* notice = alertOn(below);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getAlert()->getTitle(), "Level " + std::to_string(i + 2) + " cannot be played");
        notice->removeFromParent();
        level->release();
    }
    BaseLevel* good = pushLevel(1);
    ASSERT_NE(good, nullptr);
    load();
    EXPECT_TRUE(good->isLoaded());
    EXPECT_FALSE(good->wasRefused());
}

// A map at every limit it can reach cheaply, all at once, is played: as wide
// as a level may be, with the most tile layers, tilesets, points in a line
// and in all, attributes of an element, the widest gap, the longest list,
// objects, and pieces of all the work a level may ask a frame.
TEST_F(LevelRefusalTest, AMapAtItsLimitsIsPlayed) {
    using namespace levellimits;
    const int gapFrom = 8;
    const int past = gapFrom + kMaxGapTiles + 2; // the first tile past the gap with room
    std::vector<leveltest::Object> inputs;
    for (int i = 0; i < (kMaxWork - kWorkOfGap - kWorkOfWeight) / workOfBlock(1); ++i)
        inputs.push_back(bridgetest::blockAt(1, 100 * (past + i) + 50, 150));
    inputs.push_back(leveltest::object("weight", 100 * past, 100, 100, 100, {{"value", "2"}}));
    for (int i = static_cast<int>(inputs.front().attributes.size()); i < kMaxAttributes; ++i)
        inputs.front().attributes.emplace_back("extra" + std::to_string(i), "0");
    Map map = bridgetest::bridgeMap(kMaxMapColumns, {{gapFrom, kMaxGapTiles, "2"}}, inputs,
                                    {{"blockSize", "1,2,3,4,5,6,7,8"}});
    while (map.layers.size() < static_cast<size_t>(kMaxTileLayers))
        map.layers.push_back(map.layers.front());
    while (map.tilesets.size() < static_cast<size_t>(kMaxTilesets)) {
        tilemapwriter::Tileset more = map.tilesets.front();
        more.firstGid = map.tilesets.back().firstGid + 64;
        map.tilesets.push_back(more);
    }
    // Low zigzag lines on the ground past the gap, with every point the
    // gap's line leaves.
    int x = 100 * past;
    for (int points = kMaxMapPoints - 2; points > 0; x += 200) {
        const int count = std::min(points, kMaxPoints);
        leveltest::Object line = leveltest::object("polyLine", x, 300, 0, 0);
        for (int k = 0; k < count; ++k)
            line.polyline += (k ? " " : "") + std::to_string(3 * k) + "," + std::to_string(-(k % 2) * 10);
        group(map, "collision")->objects.push_back(line);
        points -= count;
    }
    int objects = 0;
    for (const leveltest::ObjectGroup& each : map.groups)
        objects += static_cast<int>(each.objects.size());
    std::vector<leveltest::Object> powers;
    for (; objects < kMaxObjects; ++objects)
        powers.push_back(
            leveltest::object("slicePower", x + 100 * static_cast<int>(powers.size() % 50), 100, 100, 100));
    leveltest::addGroup(map, "powerUps", powers);
    writeLevelMap("limits.tmx", map);
    seed({{1, "BRIDGE", "limits.tmx"}});
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    level->retain();
    load();
    EXPECT_TRUE(level->isLoaded());
    EXPECT_FALSE(level->wasRefused()) << ::testing::PrintToString(log);
    EXPECT_EQ(getUserInputObjectsWithTag(level, kTagUserInputObject).size(), inputs.size());
    level->release();
}

TEST_F(LevelRefusalTest, GapsAndHolesMatchWithinHalfATileAtTheGapsHeight) {
    // The good map's hole runs from 800 to 1000, in tiles of 100; the
    // ground's top is the line 100 above the map's foot.
    struct Case {
        const char* file;
        int left, right;                // the gap's posts
        std::vector<int> seam;          // a stretch more without ground, after the hole
        std::vector<leveltest::Object> more; // more shapes of "collision"
        bool plays;
        int drop = 0;                   // how much lower the ground beyond the hole stands
    };
    const std::vector<Case> cases = {
        {"exact.tmx", 800, 1000, {}, {}, true},
        {"wider.tmx", 760, 1040, {}, {}, true},
        {"inside.tmx", 849, 951, {}, {}, true},
        {"over-both-sides.tmx", 500, 1300, {}, {}, true},
        {"right-to-left.tmx", 1000, 800, {}, {}, true},
        {"short-left.tmx", 851, 1000, {}, {}, false},
        {"short-right.tmx", 800, 949, {}, {}, false},
        // A seam narrower than half a tile is no hole; one as wide is.
        {"seam.tmx", 800, 1000, {1500, 1549}, {}, true},
        {"narrow-hole.tmx", 800, 1000, {1500, 1550}, {}, false},
        // A ledge two tiles above the hole, or a floor at the bottom of the
        // pit, leaves the gap over its hole; a box up to the ground's top
        // fills it.
        {"ledge.tmx", 800, 1000, {}, {leveltest::object("", 700, 50, 400, 50)}, true},
        {"pit-floor.tmx", 800, 1000, {}, {leveltest::object("", 800, 370, 200, 30)}, true},
        {"filled.tmx", 800, 1000, {}, {leveltest::object("", 800, 300, 200, 100)}, false},
        // The ground may step down beyond the far post (the player steps off
        // a beam onto lower ground): still a hole between the posts.
        {"step-down.tmx", 800, 1000, {}, {}, true, 70},
    };
    std::vector<LevelTest::Row> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Map map = goodMap();
        leveltest::Object gap =
            tilemapwriter::placedObject("", "", c.left, 300, 0, 0, {{"ctype", "SIMPLE"}, {"distance", "2"}});
        gap.polyline = "0,0 " + std::to_string(c.right - c.left) + ",0";
        group(map, "connectors")->objects = {gap};
        std::vector<leveltest::Object>& ground = group(map, "collision")->objects;
        if (!c.seam.empty()) {
            ground = {leveltest::object("", 0, 300, 800, 100),
                      leveltest::object("", 1000, 300, c.seam[0] - 1000, 100),
                      leveltest::object("", c.seam[1], 300, 2000 - c.seam[1], 100)};
        }
        if (c.drop > 0) {
            ground = {leveltest::object("", 0, 300, 800, 100),
                      leveltest::object("", 1000, 300 + c.drop, 1000, 100 - c.drop)};
        }
        ground.insert(ground.end(), c.more.begin(), c.more.end());
        writeLevelMap(c.file, map);
        rows.push_back({static_cast<int>(i) + 1, "BRIDGE", c.file});
    }
    seed(rows);
    Session::getInstance()->setActiveStudent(student);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        BaseLevel* level = pushLevel(static_cast<int>(i) + 1);
        ASSERT_NE(level, nullptr);
        level->retain();
        load();
        EXPECT_EQ(level->isLoaded(), cases[i].plays);
        EXPECT_EQ(level->wasRefused(), !cases[i].plays);
        level->release();
        while (director->getSceneCount() > 1) {
            director->popScene();
            frames(1);
        }
    }
}

TEST_F(LevelRefusalTest, ARefusedFirstLevelLeavesTheLearnerWithoutACurrentLevel) {
    Map map = goodMap();
    group(map, "collision")->objects.clear();
    writeLevelMap("groundless.tmx", map);
    seed({{1, "BRIDGE", "groundless.tmx"}});
    ASSERT_TRUE(currentLevels().empty());
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    // Marked current while it is built, as any level.
    EXPECT_EQ(currentLevels(), std::vector<std::string>{"1"});
    load();
    EXPECT_TRUE(currentLevels().empty());
}

TEST_F(LevelRefusalTest, ALevelLeftBeforeItsLoadIsStillReportedAsPlayed) {
    writeLevelMap("good.tmx", goodMap());
    seed({{1, "BRIDGE", "good.tmx"}});
    PlayedEvents played;
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    director->popScene();
    frames(2);
    EXPECT_EQ(played.reasons, std::vector<std::string>{"Aborted"});
}

} // namespace
