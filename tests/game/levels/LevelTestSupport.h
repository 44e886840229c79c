#pragma once

// Shared by the level tests: the shell on a headless view, a learner
// database seeded with the levels a test names, level maps written by the
// map writer into the levels folder, and the level's frames driven one fixed
// step at a time.

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/scene/Scene.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/FileText.h"
#include "tests/support/UndrawnFrames.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace leveltest {

using tilemapwriter::Attributes;
using tilemapwriter::Map;
using tilemapwriter::Object;
using tilemapwriter::ObjectGroup;

// A small level map: width x height tiles of `tile` pixels, one ground layer
// of three rows, the player's start and the finish, and the settings given.
inline Map smallLevel(int width, int height, int tile, const Attributes& settings) {
    Map map = tilemapwriter::levelLikeMap(width, height, tile, 1, 0, tilemapwriter::Encoding::Base64Zlib,
                                          "level-tiles.png");
    std::vector<ObjectGroup> kept;
    for (ObjectGroup& group : map.groups) {
        if (group.name == "mapProperties") {
            group.properties = settings;
            kept.push_back(group);
        } else if (group.name == "levelObjects") {
            kept.push_back(group);
        }
    }
    map.groups = kept;
    return map;
}

// The effects the game asks the audio engine to play while this lives, by
// file name in order: what a child would hear, on machines without sound.
class PlayedEffects {
public:
    PlayedEffects() {
        sound::SimpleAudioEngine::setEffectObserver([this](const char* file) { files.emplace_back(file); });
    }
    ~PlayedEffects() { sound::SimpleAudioEngine::setEffectObserver(nullptr); }
    PlayedEffects(const PlayedEffects&) = delete;
    PlayedEffects& operator=(const PlayedEffects&) = delete;
    int count(const std::string& file) const {
        int n = 0;
        for (const std::string& played : files) n += played == file;
        return n;
    }
    std::vector<std::string> files;
};

inline Object object(const std::string& type, int x, int y, int w, int h, const Attributes& properties = {}) {
    return tilemapwriter::placedObject("", type, x, y, w, h, properties);
}

inline void addGroup(Map& map, const std::string& name, const std::vector<Object>& objects) {
    ObjectGroup group;
    group.name = name;
    group.objects = objects;
    map.groups.push_back(group);
}

// A map of 4 rows of 100-pixel tiles: on a window 320 high the level's scale
// is 1.25 x 320 / 400 = 1 and a tile is 100 wide. Ground (a "collision" box)
// fills the bottom row; the player starts on it at the left.
inline Map playMap(int columns, const Attributes& settings) {
    Map map = smallLevel(columns, 4, 100, settings);
    for (ObjectGroup& group : map.groups) {
        if (group.name != "levelObjects") continue;
        group.objects.clear();
        group.objects = {tilemapwriter::placedObject("startPosition", "", 100, 100, 100, 200),
                         tilemapwriter::placedObject("finishPosition", "", (columns - 2) * 100, 100, 100, 200)};
    }
    addGroup(map, "collision", {object("", 0, 300, columns * 100, 100)});
    return map;
}

// Adds the gaps to a playMap and opens its ground under each, as a level's
// map must have it: a hole under every gap the child bridges and a gap over
// every hole. A gap's hole runs from its "x" to its polyline's second point.
inline void addGapsOverHoles(Map& map, const std::vector<Object>& gaps) {
    std::vector<std::pair<int, int>> holes;
    for (const Object& gap : gaps) {
        int x = 0;
        for (const auto& attribute : gap.attributes) {
            if (attribute.first == "x") x = std::stoi(attribute.second);
        }
        const int second = std::stoi(gap.polyline.substr(gap.polyline.find(' ') + 1));
        holes.push_back({std::min(x, x + second), std::max(x, x + second)});
    }
    std::sort(holes.begin(), holes.end());
    std::vector<Object> ground;
    int from = 0;
    for (const auto& hole : holes) {
        if (hole.first > from) ground.push_back(object("", from, 300, hole.first - from, 100));
        from = std::max(from, hole.second);
    }
    ground.push_back(object("", from, 300, map.width * 100 - from, 100));
    for (ObjectGroup& group : map.groups) {
        if (group.name == "collision") group.objects = ground;
    }
    addGroup(map, "connectors", gaps);
}

// The end reasons of the "Level Played" events posted.
class PlayedEvents : public engine::Ref {
public:
    PlayedEvents() {
        engine::__NotificationCenter::getInstance()->addObserver(
            this, ENG_CALLFUNCO_SELECTOR(PlayedEvents::seen), "RaiseEvent", nullptr);
    }
    ~PlayedEvents() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref* object) {
        auto* event = dynamic_cast<engine::__Dictionary*>(object);
        auto* reason = event ? dynamic_cast<engine::__String*>(event->objectForKey("End Reason")) : nullptr;
        if (reason) reasons.push_back(reason->getCString());
    }
    std::vector<std::string> reasons;
};

class LevelTest : public apptest::ShellViewTest {
protected:
    struct Row {
        int id;
        std::string type;
        std::string file;
    };

    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The pictures and the font a level's pieces and banner load.
        writePicture("Game-Assets/image/zorvanta/levelObjects/TransparentButton.png", 8, 8,
                     engine::Color4B(0, 0, 0, 0));
        writePicture("Assets/image/zorvanta/layermask.png", 8, 8, engine::Color4B(0, 0, 0, 128));
        writePicture("Assets/image/zorvanta/background/line.png", 8, 8, engine::Color4B(255, 255, 255, 255));
        // The dark plate under the power-up counts and a row's sum question.
        writePicture("Assets/image/zorvanta/powerUpPanel/count_plate.png", 8, 8, engine::Color4B(43, 40, 64, 255));
        for (const char* power : {"scissors", "glue", "water_balloon"}) {
            writePicture(std::string("Game-Assets/image/zorvanta/levelObjects/") + power + ".png", 20, 20,
                         engine::Color4B(90, 160, 220, 255));
        }
        // Weights, balloons, pipes, the pump, the dispenser, the nozzle and
        // its button, the shield and the logs under fires.
        const std::string objects = "Game-Assets/image/zorvanta/levelObjects/";
        for (int n = 1; n <= 10; ++n) {
            writePicture(objects + "box" + std::to_string(n) + ".png", 10, 10,
                         engine::Color4B(static_cast<uint8_t>(20 * n), 120, 40, 255));
        }
        const struct {
            const char* name;
            int width;
            int height;
            engine::Color4B colour;
        } pictures[] = {
            {"boxmetal.png", 10, 10, {120, 120, 130, 255}},     {"balloon.png", 10, 12, {230, 40, 40, 255}},
            {"frozen_balloon.png", 10, 12, {200, 220, 255, 255}}, {"GreenPipe.png", 16, 16, {40, 180, 60, 255}},
            {"water_dispenser.png", 12, 36, {0, 0, 0, 0}},      {"greenRoundButton.png", 16, 16, {40, 200, 40, 255}},
            {"water_nozzel.png", 8, 20, {60, 60, 60, 255}},     {"shoot.png", 16, 16, {220, 40, 40, 255}},
            {"shoot_pressed.png", 16, 16, {120, 60, 20, 255}},  {"shield.png", 16, 12, {180, 180, 255, 128}},
        };
        for (const auto& picture : pictures) {
            writePicture(objects + picture.name, picture.width, picture.height, picture.colour);
        }
        for (const char* theme : {"0", "1", "2", "3"}) {
            writePicture(std::string("Game-Assets/image/zorvanta/background/") + theme + "/log.png", 8, 8,
                         engine::Color4B(140, 80, 30, 255));
        }
        std::ifstream font(std::string(GAME_BUNDLE_DIR) + "/FontdinerSwanky.ttf", std::ios::binary);
        const std::string fontBytes(std::istreambuf_iterator<char>(font), {});
        writeResource("FontdinerSwanky.ttf", fontBytes);
        // The numbers on weights, water and pipes use this role's font.
        writeResource("CaveatBrush-Regular.ttf", fontBytes);
        startView(profile());
    }

    void TearDown() override {
        TearDownRetained();
        LevelBuilder::setTestFileEnabled(false);
        ShellViewTest::TearDown();
    }

    virtual const char* profile() const { return "phone"; }

    // A seed of these levels and a learner of grade KG with a record of each.
    void seed(const std::vector<Row>& rows) {
        tree->makeDir("res/Game-Assets/db");
        std::string sql = datatest::contentSchema();
        for (const Row& row : rows) {
            sql += "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (" +
                   std::to_string(row.id) + ", 'Level " + std::to_string(row.id) + "', 'L', '" + row.type + "', '" +
                   row.file + "', " + std::to_string(row.id) + ");";
        }
        datatest::runSql(tree->path("res/Game-Assets/db/zorvanta-db.sqlite"), sql);
        bootstrapDatabase(true);
        student = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Tester"), 6);
        ASSERT_NE(student, nullptr);
        student->retain();
        retained.push_back(student);
    }

    // The learner's record of the level with that id.
    StudentLevelModel* record(int levelId) {
        engine::__Array* all = StudentLevelFacade::getInstance()->fetchAllForStudent(student->getEntityId());
        for (ssize_t i = 0; all && i < all->count(); ++i) {
            auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            if (entry && entry->getLevel() && entry->getLevel()->getEntityId()->getValue() == levelId) {
                entry->retain();
                retained.push_back(entry);
                return entry;
            }
        }
        ADD_FAILURE() << "no record of level " << levelId;
        return nullptr;
    }

    // The map and its tileset picture in the levels folder; the picture is
    // named after the map, as textures are cached by file name. A tileset's
    // picture depends on its geometry alone: each geometry is drawn and
    // encoded once per program (an 800-pixel square took a tenth of a small
    // level's test).
    void writeLevelMap(const std::string& name, Map map) {
        map.tilesets[0].image = name + ".png";
        tree->makeDir("res/Game-Assets/image/zorvanta/levels");
        writeResource(std::string(LevelBuilder::kLevelsFolder) + name, tilemapwriter::writeMap(map));
        const tilemapwriter::Tileset& tileset = map.tilesets[0];
        const std::vector<int> geometry = {tileset.tileWidth,  tileset.tileHeight, tileset.spacing,
                                           tileset.margin,     tileset.imageWidth, tileset.imageHeight};
        static std::map<std::vector<int>, std::string> drawn;
        auto known = drawn.find(geometry);
        const std::string path = tree->path("res/" + std::string(LevelBuilder::kLevelsFolder) + tileset.image);
        if (known == drawn.end()) {
            ASSERT_TRUE(tilemapwriter::writePng(path, tilemapwriter::drawTileset(tileset)));
            drawn.emplace(geometry, testsupport::readFileText(path));
            return;
        }
        writeResource(std::string(LevelBuilder::kLevelsFolder) + tileset.image, known->second);
    }

    // Builds the level's scene and pushes it over the first.
    BaseLevel* pushLevel(int levelId) {
        engine::Scene* levelScene = buildLevelScene(record(levelId));
        if (!levelScene) return nullptr;
        director->pushScene(levelScene);
        frame();
        return dynamic_cast<BaseLevel*>(levelScene->getChildByTag(ZorvantaLayerBase::kLevelTag));
    }

    // One frame of dt seconds (the level's world steps 0.02 s whatever dt).
    // Unless every frame is drawn, the frame runs on a hidden scene: its
    // updates, actions, physics, events and scene switches as in any frame,
    // with nothing sent to GL; the scene is shown again before the test goes
    // on (touches test their widgets' ancestors for visibility).
    void frame(float dt = 1.0f / 60) { frame(dt, drawEveryFrame); }
    // The last of these frames is drawn, so what a test reads after them is
    // the picture of the moment it reads.
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) frame(dt, drawEveryFrame || i + 1 == count);
    }

    // The last frame as drawn; a frame that ran hidden left the picture of
    // an earlier one, which no test may take for the present.
    void readFrame() {
        EXPECT_TRUE(lastFrameDrawn) << "the last frame ran hidden: draw every frame, or read after frames()";
        ShellViewTest::readFrame();
    }

    // Frames until the deferred load has run.
    void load() { frames(8); }

    // The map as level 1 ("play.tmx", a bridge level), pushed and loaded.
    BaseLevel* playLevel(const Map& map) {
        writeLevelMap("play.tmx", map);
        seed({{1, "BRIDGE", "play.tmx"}});
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }

    void TearDownRetained() {
        for (engine::Ref* ref : retained) ref->release();
        retained.clear();
    }

    ~LevelTest() override { TearDownRetained(); }

    StudentModel* student = nullptr;
    std::vector<engine::Ref*> retained;
    // Whether frame() draws. Drawing is most of a frame's time on the
    // software rasteriser: a fixture turns it off where its tests read
    // pixels only after frames().
    bool drawEveryFrame = true;

private:
    void frame(float dt, bool drawn) {
        if (drawn) {
            director->mainLoop(dt);
            lastFrameDrawn = true;
        } else {
            lastFrameDrawn = testsupport::runFrameUndrawn(director, dt);
        }
    }

    bool lastFrameDrawn = true;
};

} // namespace leveltest
