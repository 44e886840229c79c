/*
 * Checks how a map's settings become a board's LevelConfiguration, how a level record's type picks
 * the level that is built, and when the developer's test map is loaded. The configuration tests
 * write a generated map into the levels folder, load it back as a TMXTiledMap and hand it to a new
 * GameBoard, then read the getters; no level is pushed for that. The factory test depends on the
 * order of its steps, as building a scene also moves the learner's current level. Tests that use
 * records must call seed() first, since record() looks them up for the student it creates.
 */
#include "engine/director/Director.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/EngineServices.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/data/Session.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/board/PowerUpManager.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <cmath>

namespace {

using leveltest::Attributes;
using leveltest::LevelTest;

class LevelConfigurationTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    LevelConfigurationTest() { drawEveryFrame = false; }

    // The map loaded as the level builder loads it, read into a new board.
    GameBoard* configure(const leveltest::Map& map, bool* read = nullptr) {
        // The name is the same on every call, so a test that loops over cases has one map at a
        // time and must finish with a board before configuring the next.
        writeLevelMap("config.tmx", map);
        engine::TMXTiledMap* loaded =
            engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "config.tmx");
        // ASSERT_NE needs a function returning void, so a failed load is only reported here. The
        // check of loaded below then keeps null away from the board and turns read false, which
        // lets the caller stop.
        EXPECT_NE(loaded, nullptr);
        // The board is returned without a retain, so read it before running any frames.
        GameBoard* board = GameBoard::create();
        const bool ok = loaded && board->loadConfigurationFromMap(loaded);
        if (read) *read = ok;
        return board;
    }

    // A null array gives an empty vector, so callers compare missing and empty sizes alike. The
    // cast is unchecked and relies on the array holding __Integer objects.
    static std::vector<int> sizes(LevelConfiguration* configuration) {
        std::vector<int> values;
        engine::__Array* array = configuration->getBlockSizes();
        for (ssize_t i = 0; array && i < array->count(); ++i) {
            values.push_back(static_cast<engine::__Integer*>(array->getObjectAtIndex(i))->getValue());
        }
        return values;
    }
};

TEST_F(LevelConfigurationTest, MapSettingsBecomeTheLevelsConfiguration) {
    struct Case {
        const char* name;
        Attributes settings;
        std::vector<int> blockSizes;
        float mapScale;
        float cellVsBlock;
        float snapping;
        bool textEnabled;
        int maxBlockSize;
        int slice, join, balloon;
    };
    // The defaults row names a setting that no column expects, so it shows the values filled in
    // for absent ones: block size 2, largest block 15, text on, no power-ups. The snapping scale
    // is the inverse of the map scale: scale 2 expects 1 / 2 = 0.5. An empty blockSize counts as
    // absent.
    const Case cases[] = {
        {"defaults", {{"minimumSteps", "0"}}, {2}, 1.0f, 1.0f, 1.0f, true, 15, 0, 0, 0},
        {"empty block sizes", {{"blockSize", ""}}, {2}, 1.0f, 1.0f, 1.0f, true, 15, 0, 0, 0},
        {"two block sizes", {{"blockSize", "3,5"}}, {3, 5}, 1.0f, 1.0f, 1.0f, true, 15, 0, 0, 0},
        {"scale 2", {{"scale", "2"}}, {2}, 2.0f, 1.0f, 0.5f, true, 15, 0, 0, 0},
        {"no text", {{"disableText", "true"}, {"cellVsBlockScale", "0.5"}}, {2}, 1.0f, 0.5f, 1.0f, false, 15, 0, 0,
         0},
        {"text kept by 0", {{"disableText", "0"}}, {2}, 1.0f, 1.0f, 1.0f, true, 15, 0, 0, 0},
        {"counts", {{"slicePower", "2"}, {"joinPower", "3"}, {"balloonPower", "4"}, {"maxBlockSize", "10"}},
         {2}, 1.0f, 1.0f, 1.0f, true, 10, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool read = false;
        GameBoard* board = configure(leveltest::smallLevel(20, 10, 32, c.settings), &read);
        ASSERT_TRUE(read);
        LevelConfiguration* configuration = board->getLevelConfiguration();
        EXPECT_EQ(sizes(configuration), c.blockSizes);
        EXPECT_FLOAT_EQ(configuration->getMapScale(), c.mapScale);
        EXPECT_FLOAT_EQ(configuration->getCellVsBlockScale(), c.cellVsBlock);
        EXPECT_FLOAT_EQ(configuration->getBlockOriginVsSnappingScale(), c.snapping);
        EXPECT_EQ(configuration->isTextEnabled(), c.textEnabled);
        EXPECT_EQ(configuration->getMaxBlockSize(), c.maxBlockSize);
        // The counts reach the power-up manager without a notification.
        EXPECT_EQ(board->getPowerUpManager()->getSliceCount(), c.slice);
        EXPECT_EQ(board->getPowerUpManager()->getJoinCount(), c.join);
        EXPECT_EQ(board->getPowerUpManager()->getBalloonCount(), c.balloon);
        EXPECT_EQ(board->getEndReason(), 0);
    }
}

TEST_F(LevelConfigurationTest, TheScaleFillsTheWindowHeight) {
    // A phone of the main edition: device factor 1.25.
    ASSERT_FALSE(ZorvantaUtil::getInstance()->isTablet());
    const engine::EngineServices& engineServices = engine::services();
    struct Case {
        int height, tile;
        const char* scale;
    };
    // With a content scale of 1 and a window 320 high, 10 rows of 64 pixels at scale 1 give 1.25 x
    // 320 / 640 = 0.625, 10 rows of 32 at scale 2 give 2.5, and 20 rows of 16 at scale 0.5 give
    // 0.625.
    for (const Case& c : {Case{10, 64, "1"}, Case{10, 32, "2"}, Case{20, 16, "0.5"}}) {
        GameBoard* board = configure(leveltest::smallLevel(30, c.height, c.tile, {{"scale", c.scale}}));
        LevelConfiguration* configuration = board->getLevelConfiguration();
        const float expected = 1.25f * std::stof(c.scale) * engineServices.contentScale *
                               engineServices.winSize.height / static_cast<float>(c.height * c.tile);
        EXPECT_FLOAT_EQ(configuration->getScale(), expected) << c.height << "x" << c.tile;
        EXPECT_FLOAT_EQ(configuration->getTileSize().width, c.tile * expected);
        // The map's own pixel height cancels out here: the result is 1.25 x scale x content scale
        // x window height, whatever the tile size or row count.
        EXPECT_FLOAT_EQ(configuration->getMapSize().height, c.height * c.tile * expected);
    }
}

TEST_F(LevelConfigurationTest, AScaleOfNoNumberOrNotAboveZeroLeavesTheMapUnscaled) {
    // These values need more than one check: nan fails every comparison, so a test for "not above
    // zero" written as <= 0 lets it through, and inf is above zero.
    for (const char* scale : {"0", "-2", "nan", "inf"}) {
        GameBoard* board = configure(leveltest::smallLevel(20, 10, 32, {{"scale", scale}}));
        LevelConfiguration* configuration = board->getLevelConfiguration();
        EXPECT_FLOAT_EQ(configuration->getMapScale(), 1.0f) << scale;
        EXPECT_FLOAT_EQ(configuration->getBlockOriginVsSnappingScale(), 1.0f) << scale;
        EXPECT_GT(configuration->getScale(), 0.0f) << scale;
    }
}

TEST_F(LevelConfigurationTest, AMapWithoutSettingsKeepsEmptySizesAndZeroCounts) {
    leveltest::Map map = leveltest::smallLevel(20, 10, 32, {});
    // Relies on the settings being the first group smallLevel keeps; in another order this would
    // remove the level's objects instead.
    map.groups.erase(map.groups.begin()); // "mapProperties"
    bool read = false;
    GameBoard* board = configure(map, &read);
    ASSERT_TRUE(read);
    LevelConfiguration* configuration = board->getLevelConfiguration();
    // Unlike the defaults row above, where the group exists and absent settings become block size
    // 2 and maximum 15, a map with no group at all leaves these fields unfilled.
    EXPECT_TRUE(sizes(configuration).empty());
    EXPECT_EQ(configuration->getMaxBlockSize(), 0);
    EXPECT_EQ(configuration->getSlicePowerCount() + configuration->getJoinPowerCount() +
                  configuration->getBalloonPowerCount(),
              0);
    EXPECT_FLOAT_EQ(configuration->getMapScale(), 1.0f);
}

// --- the scene factory and the developer's map (maps refused: LevelRefusalTest) ---

TEST_F(LevelConfigurationTest, TheLevelTypeChoosesTheLevelKind) {
    // None of these map files is written: the scenes are built but never pushed. The ids also
    // serve as the sequence, so level 2 follows level 1.
    seed({{1, "BRIDGE", "a.tmx"}, {2, "BALANCING", "b.tmx"}, {3, "FIRE_WATER", "c.tmx"}, {4, "PUZZLE", "d.tmx"}});
    struct Case {
        int level;
        const char* className;
    };
    for (const Case& c : {Case{1, "BridgeLevel"}, Case{2, "BalancingLevel"}, Case{3, "FireWaterLevel"}}) {
        StudentLevelModel* levelRecord = record(c.level);
        engine::Scene* scene = buildLevelScene(levelRecord);
        ASSERT_NE(scene, nullptr) << c.className;
        // The level is the scene's only child besides the scene's own camera.
        BaseLevel* level = nullptr;
        size_t others = 0;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<BaseLevel*>(child)) {
                level = found;
            } else if (!dynamic_cast<engine::Camera*>(child)) {
                ++others;
            }
        }
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(others, 0u);
        EXPECT_EQ(level->getClassName(), c.className);
        EXPECT_EQ(level->getTag(), ZorvantaLayerBase::kLevelTag);
        ASSERT_NE(level->getGameBoard(), nullptr);
        // The board must hold this very record object, whereas the current level below is compared
        // by entity id and may be another object for the same row.
        EXPECT_EQ(level->getGameBoard()->getStudentLevel(), levelRecord);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), 0);
        // Exactly this record is now the learner's current level.
        StudentLevelModel* current = StudentLevelFacade::getInstance()->getCurrentLevel(student->getEntityId());
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->getEntityId()->getValue(), levelRecord->getEntityId()->getValue());
    }
    // The active learner's next level: the one after the current one; none
    // without an active learner or after the last level.
    EXPECT_EQ(buildCurrentLevelScene(), nullptr);
    Session::getInstance()->setActiveStudent(student);
    // The loop left level 3 current, and the level after it has a type that cannot be built.
    // Building level 1 again makes level 2 the next one.
    ASSERT_NE(buildLevelScene(record(1)), nullptr);
    engine::Scene* next = buildCurrentLevelScene();
    ASSERT_NE(next, nullptr);
    auto* nextLevel = dynamic_cast<BaseLevel*>(next->getChildByTag(ZorvantaLayerBase::kLevelTag));
    ASSERT_NE(nextLevel, nullptr);
    EXPECT_EQ(nextLevel->getGameBoard()->getLevelFileName(), "b.tmx");
    StudentLevelFacade::getInstance()->setCurrentLevel(student->getEntityId(), record(4)->getEntityId());
    EXPECT_EQ(buildCurrentLevelScene(), nullptr);
    // A type of no kind builds nothing and says so.
    EXPECT_EQ(buildLevelScene(record(4)), nullptr);
    EXPECT_TRUE(logged("No level of the type \"PUZZLE\" can be built"));
    EXPECT_EQ(buildLevelScene(nullptr), nullptr);
}

TEST_F(LevelConfigurationTest, TheTestFileIsReadOnlyWithTheDeveloperOption) {
    // The two maps differ in width, 12 and 14 tiles, so the width of a loaded map tells which file
    // it came from.
    writeLevelMap("level12.tmx", leveltest::playMap(12, {}));
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    leveltest::Map testFile = leveltest::playMap(14, {});
    // The map names its tileset picture, so this must match the PNG written beside it in the
    // writable folder.
    testFile.tilesets[0].image = "testFile.png";
    ASSERT_TRUE(tilemapwriter::writeTextFile(writable + "testFile.tmx", tilemapwriter::writeMap(testFile)));
    ASSERT_TRUE(
        tilemapwriter::writePng(writable + "testFile.png", tilemapwriter::drawTileset(testFile.tilesets[0])));
    seed({{1, "BRIDGE", "level12.tmx"}, {2, "BRIDGE", "my-testFile.tmx"}});
    struct Case {
        int level;
        bool option;
        float widthInTiles; // 0: not loaded
    };
    for (const Case& c : {Case{1, false, 12}, Case{2, false, 0}, Case{2, true, 14}}) {
        // The option is static and outlasts the board and builder; LevelTest::TearDown turns it
        // off for the next test.
        LevelBuilder::setTestFileEnabled(c.option);
        GameBoard* board = GameBoard::create(record(c.level));
        LevelBuilder* builder = LevelBuilder::create(board);
        engine::TMXTiledMap* map = builder->loadMap();
        EXPECT_EQ(map != nullptr, c.widthInTiles > 0) << c.level << " " << c.option;
        if (map) {
            EXPECT_EQ(map->getMapSize().width, c.widthInTiles);
            // The name is the level's file name even when the content came from elsewhere: level 2
            // gives "my-testFile.tmx" though testFile.tmx was read.
            EXPECT_EQ(map->getName(), board->getLevelFileName());
            EXPECT_FLOAT_EQ(map->getScaleX(), board->getLevelConfiguration()->getScale());
        }
    }
}

} // namespace
