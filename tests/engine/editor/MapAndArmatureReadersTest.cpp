// The armature node and tile map readers: their XML options, the armature
// name taken from the data file's path, how a loaded armature starts, the
// tile check of a map and its error node.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/editor/readers/ArmatureNodeReader.h"
#include "engine/editor/readers/GameMapReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "tests/engine/editor/EditorTestSupport.h"
#include "tools/armature/ArmatureWriter.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace editor {
namespace testing_editor {
namespace {

// Gives each test a resource folder holding one armature data file, pip/Pip.json, and cleans up
// the armature data that loading it leaves behind.
class ArmatureNodeReaderTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // The base set-up may skip or fail, and SetUp still carries on after the call returns. The
        // files are written only when neither happened.
        if (!IsSkipped() && !HasFatalFailure()) {
            tree.makeDir("res/pip");
            tree.writeFile("res/pip/Pip.json", armature_files::characterJson(false));
        }
    }

    void TearDown() override {
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        // Loaded armature data stays in shared managers beyond the test. Each loaded file is
        // removed and the manager is set up afresh, so the next test has to load Pip itself and
        // cannot find it already there.
        for (const std::string& file : DataReaderHelper::getConfigFileList()) {
            manager->removeArmatureFileInfo(file);
        }
        manager->init();
        EditorFixture::TearDown();
    }

    // Writes a scene file with one armature node and loads it through SceneLoader, so the whole
    // path from file to node is covered. An empty optional leaves the flag out of the file, which
    // is different from storing false. Returns null when the loader gives a node of another type.
    Armature* load(const std::string& scene, const std::string& dataPath, std::optional<bool> isLoop,
                   std::optional<bool> isAutoPlay) {
        editor_files::NodeRecord record;
        record.className = "ArmatureNode";
        record.options.name = "hero";
        record.fileData.path = dataPath;
        record.currentAnimationName = "walk";
        record.isLoop = isLoop;
        record.isAutoPlay = isAutoPlay;
        writeScene(scene, {}, &record);
        return dynamic_cast<Armature*>(engine::SceneLoader::createNodeFromEsbFile(scene));
    }
};

// Both flags have true as their schema default, while an XML element without them means false. So
// false is written and true is left out, and only the exact spelling "True" counts: IsLoop="true"
// is stored as false.
TEST_F(ArmatureNodeReaderTest, XmlFlagsAreWrittenOnlyWhenFalse) {
    struct Case {
        const char* xml;
        // In each pair the first says whether the field is present in the table and the second
        // what its getter returns.
        bool loopWritten, loop, autoPlayWritten, autoPlay;
        const char* movement;
    };
    const Case cases[] = {
        {R"(<AbstractNodeData Name="a"><FileData Type="Normal" Path="pip/Pip.json"/></AbstractNodeData>)", true,
         false, true, false, ""},
        {R"(<AbstractNodeData IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk"/>)", false, true, false,
         true, "walk"},
        {R"(<AbstractNodeData IsLoop="true" IsAutoPlay="True"/>)", true, false, false, true, ""},
    };
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        const auto* options =
            tableFromXml<flat::ArmatureNodeOptions>(ArmatureNodeReader::getInstance(), c.xml, &builder);
        const auto* table = reinterpret_cast<const flatbuffers::Table*>(options);
        // The getter returns true both for a stored true and for an absent field, so presence has
        // to be asked of the table itself.
        EXPECT_EQ(table->CheckField(flat::ArmatureNodeOptions::VT_ISLOOP), c.loopWritten) << c.xml;
        EXPECT_EQ(options->isLoop(), c.loop) << c.xml;
        EXPECT_EQ(table->CheckField(flat::ArmatureNodeOptions::VT_ISAUTOPLAY), c.autoPlayWritten) << c.xml;
        EXPECT_EQ(options->isAutoPlay(), c.autoPlay) << c.xml;
        EXPECT_EQ(text(options->currentAnimationName()), c.movement) << c.xml;
        // The second and third elements have no FileData, yet the table still has a reference with
        // resource type 0.
        ASSERT_NE(options->fileData(), nullptr);
        EXPECT_EQ(options->fileData()->resourceType(), 0);
    }
}

TEST_F(ArmatureNodeReaderTest, ArmatureNameIsTheFileNameWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The name begins after the last slash or backslash and ends at the last dot. In
    // "a/b.c/Knight" the dot belongs to a folder and must not cut anything, and "Pip.tar.json"
    // loses only ".json".
    const Case cases[] = {{"res/hero/Hero.ExportJson", "Hero"}, {"a/b.c/Knight", "Knight"}, {"Dragon", "Dragon"},
                          {"dir\\Ogre.xml", "Ogre"}, {"Pip.tar.json", "Pip.tar"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ArmatureNodeReader::armatureNameFromPath(c.path), c.name) << c.path;
    }
}

TEST_F(ArmatureNodeReaderTest, LoopAndAutoPlayDecideHowTheMovementStarts) {
    struct Case {
        const char* scene;
        std::optional<bool> isLoop, isAutoPlay;
        bool paused;
        int loopType;
    };
    // Absent flags act like true, so "absent" and "looping" end alike. With auto-play on, isLoop
    // picks the loop type: false gives NO_LOOP. With auto-play off, isLoop is not used, and the
    // held movement keeps LOOP_FRONT even though the flag is false.
    const Case cases[] = {
        {"absent.esb", std::nullopt, std::nullopt, false, TO_LOOP_FRONT},
        {"once.esb", false, std::nullopt, false, NO_LOOP},
        {"looping.esb", true, true, false, TO_LOOP_FRONT},
        // Not playing: frame 0 of the movement, with its own loop setting, held.
        {"held.esb", false, false, true, LOOP_FRONT},
    };
    for (const Case& c : cases) {
        Armature* armature = load(c.scene, "pip/Pip.json", c.isLoop, c.isAutoPlay);
        ASSERT_NE(armature, nullptr) << c.scene;
        // Two names are involved: the node's own comes from the common options, while the data's
        // name comes from the file name Pip.json.
        EXPECT_EQ(armature->getName(), "hero") << c.scene;
        ASSERT_NE(armature->getArmatureData(), nullptr);
        EXPECT_EQ(armature->getArmatureData()->name, "Pip") << c.scene;
        ArmatureAnimation* animation = armature->getAnimation();
        // The movement is selected even in the held case, so pausing must come after choosing it.
        EXPECT_EQ(animation->getCurrentMovementID(), "walk") << c.scene;
        EXPECT_EQ(animation->isPause(), c.paused) << c.scene;
        EXPECT_EQ(animation->getLoopType(), c.loopType) << c.scene;
    }
    const auto& paths = engine::FileUtils::getInstance()->getSearchPaths();
    // Loading adds the data file's folder to the search paths, here "pip/" below the resource
    // folder.
    EXPECT_NE(std::find(paths.begin(), paths.end(), tree.resources() + "pip/"), paths.end());
}

TEST_F(ArmatureNodeReaderTest, DataFilesMissingOrOutsideTheResourcesLoadNothing) {
    // Written one level above res, so the file named by "../Outside.json" does exist. It stays
    // unloaded because its path leaves the resource folder.
    tree.writeFile("Outside.json", armature_files::characterJson(false));
    // Taken before the loads so that the count afterwards shows whether a rejected path still
    // added its folder.
    const size_t searchPaths = engine::FileUtils::getInstance()->getSearchPaths().size();
    const char* const paths[] = {"pip/Missing.json", "../Outside.json", ""};
    int n = 0;
    for (const char* path : paths) {
        // The counter gives every scene its own file name, so no case can load the scene of the
        // one before.
        Armature* armature = load("bad" + std::to_string(n++) + ".esb", path, std::nullopt, std::nullopt);
        ASSERT_NE(armature, nullptr) << path;
        // The common options still apply.
        EXPECT_EQ(armature->getName(), "hero") << path;
        EXPECT_EQ(armature->getArmatureData()->name, "new_armature") << path;
        EXPECT_TRUE(armature->getBoneDic().empty()) << path;
    }
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths().size(), searchPaths);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("Outside"), nullptr);
}

// A 2 x 2 map whose tileset starts at gid firstGid.
tilemapwriter::Map smallMap(std::vector<tilemapwriter::Layer> layers, bool withTileset = true, int firstGid = 1) {
    tilemapwriter::Map map;
    map.width = 2;
    map.height = 2;
    // Without a tileset no gid can belong to one, so each visible layer fails the tile check.
    if (withTileset) {
        tilemapwriter::Tileset tiles;
        tiles.firstGid = firstGid;
        map.tilesets.push_back(tiles);
    }
    map.layers = std::move(layers);
    return map;
}

// The list needs four gids, one for each cell of the 2 x 2 layer, where 0 is an empty cell. The
// visible attribute is added only for hidden layers, since a layer without it counts as visible.
tilemapwriter::Layer layerOf(const std::string& name, std::vector<uint32_t> gids, bool visible = true) {
    tilemapwriter::Layer layer;
    layer.name = name;
    layer.width = 2;
    layer.height = 2;
    layer.gids = std::move(gids);
    if (!visible) {
        layer.extraAttributes.push_back({"visible", "0"});
    }
    return layer;
}

using GameMapReaderTest = EditorFixture;

// Tests checkTiles alone, on parsed map data and without building a node. A visible layer passes
// when at least one of its gids belongs to a tileset, so empty cells beside real tiles do no harm.
TEST_F(GameMapReaderTest, EveryVisibleLayerNeedsATileOfATileset) {
    // In the TMX format the top bit of a gid marks a horizontally flipped tile. It has to be
    // masked off before the gid is compared, or 1 with the flag set would look like a gid above
    // two billion.
    const uint32_t flippedX = 0x80000000u;
    struct Case {
        const char* label;
        tilemapwriter::Map map;
        bool valid;
        const char* layerName;
    };
    // The map with only hidden layers is valid although it has no tileset, whereas a map with no
    // layers is not. Gids 1 to 4 with a tileset starting at 5 all lie below its range. When a
    // later layer fails, that layer is named: "sky", not "ground".
    const Case cases[] = {
        {"tiles of the tileset", smallMap({layerOf("ground", {1, 0, 2, 3})}), true, ""},
        {"all layers invisible", smallMap({layerOf("a", {0, 0, 0, 0}, false), layerOf("b", {9, 9, 9, 9}, false)}, false),
         true, ""},
        {"no tilesets", smallMap({layerOf("ground", {1, 1, 1, 1})}, false), false, "ground"},
        {"no layers", smallMap({}), false, ""},
        {"flipped copies", smallMap({layerOf("ground", {1 | flippedX, 0, 0, 2 | flippedX})}), true, ""},
        {"below the first gid", smallMap({layerOf("ground", {1, 2, 3, 4})}, true, 5), false, "ground"},
        {"second layer empty", smallMap({layerOf("ground", {1, 1, 1, 1}), layerOf("sky", {0, 0, 0, 0})}), false,
         "sky"},
    };
    for (const Case& c : cases) {
        engine::TMXMapInfo* info = engine::TMXMapInfo::createWithXML(tilemapwriter::writeMap(c.map), tree.resources());
        ASSERT_NE(info, nullptr) << c.label;
        std::string layerName;
        EXPECT_EQ(GameMapReader::checkTiles(*info, &layerName), c.valid) << c.label;
        // The name stays empty for a valid map and also when there is no layer to name, so it
        // cannot stand in for the return value.
        EXPECT_EQ(layerName, c.layerName) << c.label;
    }
}

// Runs the tile check through the scene loader. A good file gives a tile map, a file that fails
// the check gives a node with a message, and a path or resource type that is not accepted gives a
// plain node.
TEST_F(GameMapReaderTest, MapsLoadWithTheirOwnSizeAndBadOnesGiveTheErrorNode) {
    writePng("tiles.png", 128, 128);
    tree.writeFile("res/good.tmx", tilemapwriter::writeMap(smallMap({layerOf("ground", {1, 2, 3, 4})})));
    // The tileset starts at gid 9 while the layer uses 1 to 4, so the file parses but fails the
    // tile check.
    tree.writeFile("res/bad.tmx", tilemapwriter::writeMap(smallMap({layerOf("rocks", {1, 2, 3, 4})}, true, 9)));
    tree.writeFile("res/broken.tmx", "not a map");

    struct Case {
        const char* path;
        int resourceType;
        // Map is a loaded tile map, Error a node whose single child is a label with the message,
        // and Plain a node without children.
        enum { Map, Error, Plain } kind;
        const char* message;
    };
    // The file good.tmx appears three times: it loads with resource type 0, but not with type 1
    // and not through a path that climbs out of the resource folder, although the file is there
    // each time.
    const Case cases[] = {
        {"good.tmx", 0, Case::Map, ""},
        {"bad.tmx", 0, Case::Error, "Some error of gid are in TMX Layer 'rocks'"},
        {"good.tmx", 1, Case::Plain, ""},
        {"missing.tmx", 0, Case::Plain, ""},
        // Text that is no map reads as a map without layers.
        {"broken.tmx", 0, Case::Error, "Some error of gid are in TMX Layer ''"},
        {"../res/good.tmx", 0, Case::Plain, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        editor_files::NodeRecord record;
        record.className = "GameMap";
        record.options.name = "level";
        record.options.scale = {2.0f, 2.0f};
        // Deliberately not the size of the map, so that the check below can tell whether the
        // options' size overrode the map's own.
        record.options.size = {5.0f, 5.0f};
        record.fileData.path = c.path;
        record.fileData.resourceType = c.resourceType;
        const std::string scene = writeScene("map" + std::to_string(n++) + ".esb", {}, &record);
        engine::Node* node = engine::SceneLoader::createNodeFromEsbFile(scene);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->getName(), "level") << c.path;
        auto* map = dynamic_cast<engine::TMXTiledMap*>(node);
        EXPECT_EQ(map != nullptr, c.kind == Case::Map) << c.path;
        switch (c.kind) {
        case Case::Map:
            // Two tiles of 32 make 64 each way. The 5 x 5 of the options is not applied, but their
            // scale is.
            EXPECT_FLOAT_EQ(node->getContentSize().width, 64.0f);
            EXPECT_FLOAT_EQ(node->getContentSize().height, 64.0f);
            EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
            break;
        case Case::Error: {
            // The error node takes the name from the options but not the scale of 2, so the
            // message is shown at its normal size.
            EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
            EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
            ASSERT_EQ(node->getChildrenCount(), 1);
            auto* label = dynamic_cast<engine::Label*>(node->getChildren().at(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), c.message);
            break;
        }
        case Case::Plain:
            EXPECT_EQ(node->getChildrenCount(), 0) << c.path;
            // A node without a map still takes the common options, which sets it apart from the
            // error node.
            EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f) << c.path;
            break;
        }
    }
}

} // namespace
} // namespace testing_editor
} // namespace editor
