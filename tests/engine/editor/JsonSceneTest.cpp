// Json scene exports through the scene loader: node objects by class name,
// their common properties, components, children, sub-graphs, and the
// timeline action read beside the nodes.

#include "engine/editor/ComAudio.h"
#include "engine/editor/ComExtensionData.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Node;
using engine::SceneLoader;
using engine::Vec2;

// Scenes are written as real files and loaded by name, so the handling of paths is tested together
// with the parsing.
class JsonSceneTest : public EditorFixture {
protected:
    // The root a json scene of that node tree gives (written as res/<file>).
    Node* scene(const std::string& nodeTree, const std::string& file = "scene.json",
                const std::string& extra = "") {
        // The extra text is placed directly before the nodeTree member, so it must end in a comma
        // unless it is empty.
        tree.writeFile("res/" + file, "{" + extra + "\"nodeTree\": " + nodeTree + "}");
        // The file lies under res/ but is loaded without that prefix, because scene names are
        // relative to the resource folder.
        return SceneLoader::createNode(file);
    }
    static int actionTagOf(Node* node) {
        auto* data = dynamic_cast<timeline::ActionTimelineData*>(node->getUserObject());
        // The action tag sits in a user object that a node may lack. The odd number marks that
        // case, so a missing object cannot pass for a tag of 0.
        return data ? data->getActionTag() : -12345;
    }
};

TEST_F(JsonSceneTest, CommonPropertiesOfPlainNodes) {
    struct Case {
        const char* options;
        std::function<void(Node*)> check;
    };
    const std::vector<Case> cases = {
        {R"({})",
         [](Node* n) {
             EXPECT_FALSE(n->isVisible()) << "no \"visible\": hidden";
             EXPECT_EQ(n->getTag(), 0);
             // Zero means that timeline data was attached even though the options name no action
             // tag; without it the helper would answer -12345.
             EXPECT_EQ(actionTagOf(n), 0);
             // Compared with a newly made node and not with fixed numbers, as missing anchor keys
             // must leave the engine's own default alone.
             EXPECT_EQ(n->getAnchorPoint(), Node::create()->getAnchorPoint());
         }},
        {R"({"visible": true, "opacity": 255, "colorR": 255, "colorG": 255, "colorB": 0, "tag": 9, "actionTag": 31})",
         [](Node* n) {
             EXPECT_TRUE(n->isVisible());
             EXPECT_EQ(n->getOpacity(), 255);
             // Blue is given as 0 beside two channels of 255, and that zero has to be taken as a
             // value like the others.
             EXPECT_EQ(n->getColor(), engine::Color3B(255, 255, 0));
             EXPECT_EQ(n->getTag(), 9);
             EXPECT_EQ(actionTagOf(n), 31);
         }},
        {R"({"anchorPointX": 0.5, "anchorPointY": 0, "x": 3, "y": 0, "scaleY": 2, "rotation": 30,
             "width": 20, "height": 0, "ZOrder": 4, "opacity": 300, "skewX": 5})",
         [](Node* n) {
             EXPECT_EQ(n->getAnchorPoint(), Vec2(0.5f, 0.0f));
             EXPECT_EQ(n->getPosition(), Vec2(3, 0));
             // Only scaleY is given, and a missing scale means 1, not 0, or the node would vanish.
             EXPECT_EQ(n->getScaleX(), 1.0f);
             EXPECT_EQ(n->getScaleY(), 2.0f);
             EXPECT_EQ(n->getRotation(), 30.0f);
             EXPECT_EQ(n->getContentSize(), engine::Size(20, 0));
             EXPECT_EQ(n->getLocalZOrder(), 4);
             // 300 is 256 + 44, so 44 is what remains in a byte.
             EXPECT_EQ(n->getOpacity(), 44) << "the low 8 bits";
             EXPECT_EQ(n->getSkewX(), 5.0f);
         }},
        {R"({"x": "far", "visible": "yes", "tag": 2.5})",
         [](Node* n) {
             EXPECT_EQ(n->getPosition(), Vec2::ZERO) << "a value of the wrong type reads as the default";
             // The text "yes" is not a boolean, so it ends the same way as a missing key.
             EXPECT_FALSE(n->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The options are spliced in as those of the root, so the node returned is the one to
        // check.
        Node* n = scene(std::string(R"({"classname": "Node", "options": )") + c.options + "}");
        ASSERT_NE(n, nullptr);
        c.check(n);
    }
}

// Older files place a widget's children from its anchor, newer ones from its corner. The button is
// 100 by 50 with its anchor at one half, so the anchor point lies at (50, 25), and a child at (10,
// 10) is moved to (60, 35). With version 3.x it stays at (10, 10).
TEST_F(JsonSceneTest, WidgetChildrenAreMovedToTheirParentsOriginByVersion) {
    // This string hides the fixture's member of the same name, which scene() still uses to write
    // the file.
    const std::string tree = R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "Button", "options": {"classname": "Button", "name": "host", "ignoreSize": false,
                                            "width": 100, "height": 50, "anchorPointX": 0.5, "anchorPointY": 0.5},
         "children": [{"classname": "Text", "options": {"classname": "Text", "name": "t", "x": 10, "y": 10}}]},
        {"classname": "Panel", "options": {"classname": "Panel", "name": "panel", "width": 100, "height": 50,
                                           "anchorPointX": 0.5, "anchorPointY": 0.5},
         "children": [{"classname": "Label", "options": {"classname": "Label", "name": "t", "x": 10, "y": 10}}]}]})";
    struct Case {
        const char* version;
        // The position expected for the text under the button. The panel's label has no such field
        // because it is the same for every version.
        Vec2 underButton;
    };
    // The last case gives no version at all and is expected to behave like 1.6, not like 3.x.
    for (const Case& c : {Case{R"("engineVersion": "3.x", )", Vec2(10, 10)}, Case{R"("engineVersion": "1.6", )", Vec2(60, 35)},
                          Case{"", Vec2(60, 35)}}) {
        SCOPED_TRACE(c.version);
        Node* root = scene(tree, "scene.json", c.version);
        ASSERT_NE(root, nullptr);
        Node* host = root->getChildByName("host");
        ASSERT_NE(dynamic_cast<engine::ui::Button*>(host), nullptr);
        ASSERT_NE(host->getChildByName("t"), nullptr);
        EXPECT_EQ(host->getChildByName("t")->getPosition(), c.underButton);
        auto* panel = dynamic_cast<engine::ui::Layout*>(root->getChildByName("panel"));
        ASSERT_NE(panel, nullptr) << "\"Panel\" through the layout reader";
        auto* label = dynamic_cast<engine::ui::Text*>(panel->getChildByName("t"));
        ASSERT_NE(label, nullptr) << "\"Label\" through the text reader";
        EXPECT_EQ(label->getPosition(), Vec2(10, 10)) << "a layout's children stay";
    }
}

// The children carry tags so that each can be looked up on its own, whichever of its siblings were
// dropped.
TEST_F(JsonSceneTest, ComponentsPagesSpritesParticlesAndMaps) {
    writePng("sheet.png", 16, 16);
    writePlist("sheet.plist", oneFrameSheet("star.png", "sheet.png", 0, 8));
    // No file called star.png is written, so the sprite that names it can get its picture only
    // from this cached frame.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    writePlist("fx/sparks.plist", engine::particletest::gravityDictionary());
    tilemapwriter::Map map;
    // Map and layer are both 2 by 2, so the four tile ids fill the layer exactly.
    map.width = map.height = 2;
    map.tilesets.emplace_back();
    tilemapwriter::Layer layer;
    layer.name = "ground";
    layer.width = layer.height = 2;
    layer.gids = {1, 2, 3, 4};
    map.layers.push_back(layer);
    writePng("tiles.png", 128, 128);
    tree.writeFile("res/map.tmx", tilemapwriter::writeMap(map));

    const std::string nodes = R"({"classname": "Node", "options": {"visible": true, "components": [
          {"componentType": "ComAudio", "componentName": "sound", "comAudioFilePath": "a.wav", "comAudioloop": true},
          {"componentType": "ComAudio", "componentName": "sound", "comAudioFilePath": "b.wav", "componentEnabled": true},
          {"componentType": "ComAudio", "componentName": "far", "comAudioFilePath": "../x.wav"},
          {"componentType": "Physics", "componentName": "p"}]},
      "children": [
        {"classname": "PageView", "options": {"classname": "PageView", "name": "pages"}, "children": [
           {"classname": "Panel", "options": {"classname": "Panel"}},
           {"classname": "Text", "options": {"classname": "Text"}}]},
        {"classname": "Sprite", "options": {"tag": 1, "fileName": "star.png", "flipX": true}},
        {"classname": "Sprite", "options": {"tag": 2, "fileName": "nowhere.png"}},
        {"classname": "Particle", "options": {"tag": 3, "plistFile": "fx/sparks.plist"}},
        {"classname": "Particle", "options": {"tag": 4, "plistFile": "fx/sparks.plist", "particleNum": 12}},
        {"classname": "Particle", "options": {"tag": 5}},
        {"classname": "TMXTiledMap", "options": {"tag": 6, "tmxString": "<map/>"}},
        {"classname": "TMXTiledMap", "options": {"tmxFile": "map.tmx"}},
        {"classname": "Gadget", "options": {"tag": 8}},
        {"options": {"tag": 9}},
        {"classname": "Node"},
        {"classname": "Node", "options": {"tag": 10}}]})";
    Node* root = scene(nodes);
    ASSERT_NE(root, nullptr);
    auto* audio = dynamic_cast<ComAudio*>(root->getComponent("sound"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getFile(), "a.wav") << "the first of a name is kept";
    EXPECT_TRUE(audio->isLoop());
    // The second "sound" entry does ask to be enabled, so this also shows that nothing from the
    // duplicate was merged into the first.
    EXPECT_FALSE(audio->isEnabled()) << "no \"componentEnabled\": disabled";
    // The path climbs out with "../", and the component is then left off the node entirely, not
    // added without a file.
    EXPECT_EQ(root->getComponent("far"), nullptr);

    auto* pages = dynamic_cast<engine::ui::PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    // A page has to be a layout: the Panel qualifies and the Text does not, which leaves one of
    // the two.
    EXPECT_EQ(pages->getItems().size(), 1u) << "the text is dropped";
    auto* framed = dynamic_cast<engine::Sprite*>(root->getChildByTag(1));
    ASSERT_NE(framed, nullptr);
    // The sheet picture is 16 by 16 and its frame 8 by 8, so the size tells the frame from the
    // whole picture.
    EXPECT_EQ(framed->getSpriteFrame()->getRect().size, engine::Size(8, 8)) << "the cached frame, not a file";
    EXPECT_TRUE(framed->isFlippedX());
    auto* empty = dynamic_cast<engine::Sprite*>(root->getChildByTag(2));
    ASSERT_NE(empty, nullptr) << "an empty sprite, not null";
    auto* fx = dynamic_cast<engine::ParticleSystemQuad*>(root->getChildByTag(3));
    ASSERT_NE(fx, nullptr);
    // Tags 3 and 4 read the same particle file, so the difference between 0 and 12 comes from
    // particleNum alone.
    EXPECT_EQ(fx->getTotalParticles(), 0) << "no \"particleNum\": no particles";
    auto* many = dynamic_cast<engine::ParticleSystemQuad*>(root->getChildByTag(4));
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getTotalParticles(), 12);
    // A particle node that names no file is dropped, whereas a sprite whose picture is missing is
    // kept.
    EXPECT_EQ(root->getChildByTag(5), nullptr);
    EXPECT_EQ(root->getChildByTag(6), nullptr) << "XML text without a resource path";
    // The map has no tag to be found by, so it is counted by class. A count of one also confirms
    // that the node with XML text produced no map.
    const auto mapCount = std::count_if(root->getChildren().begin(), root->getChildren().end(),
                                        [](Node* n) { return dynamic_cast<engine::TMXTiledMap*>(n) != nullptr; });
    EXPECT_EQ(mapCount, 1) << "the map file; tiled maps take no common properties";
    EXPECT_EQ(root->getChildByTag(8), nullptr);
    // This child comes last, after an unknown class, an entry with no class name and one with no
    // options, so finding it shows that none of them ends the loop over the children.
    EXPECT_NE(root->getChildByTag(10), nullptr) << "siblings of skipped nodes are built";
}

TEST_F(JsonSceneTest, RegisteredCustomWidgetsWithoutTheirOwnReader) {
    // Just a factory is registered. The null arguments leave out the callback for custom
    // properties, so whatever the checks below find was set by the general widget code. The
    // registration is made on a singleton and outlasts this scene.
    GUIReader::getInstance()->registerTypeAndCallback(
        "Blank", [] { return static_cast<engine::Ref*>(engine::ui::Widget::create()); }, nullptr, nullptr);
    // The outer class name Widget sends the node down the widget path, and the class name inside
    // the options picks the registered factory.
    Node* root = scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "Widget", "options": {"classname": "Blank", "name": "b", "rotationSkewX": 12, "skewY": 3,
                                            "actionTag": 77}}]})");
    ASSERT_NE(root, nullptr);
    Node* blank = root->getChildByName("b");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getRotationSkewX(), 12.0f);
    EXPECT_EQ(blank->getSkewY(), 3.0f);
    // A custom widget gets its timeline data too, which keeps the action tag 77 available on it.
    EXPECT_EQ(actionTagOf(blank), 77);
}

// Loading a sub-graph switches the shared loader to the inner file's folder and version. The outer
// values must be back before the next sibling is read, or its pictures would be looked for in the
// wrong place.
TEST_F(JsonSceneTest, SubGraphsKeepTheOuterFilesFolderAndRefuseThemselves) {
    // The picture exists only beside the outer scene, so the sprite that follows the sub-graph can
    // load it only if the folder has been restored.
    writePng("outer/pic.png", 6, 6);
    tree.makeDir("res/inner");
    // The inner version differs from the outer 1.6, so a version left over from this file would
    // show in the checks below.
    tree.writeFile("res/inner/part.json", R"({"engineVersion": "3.x", "nodeTree": {"classname": "Node",
        "options": {"name": "part", "visible": true}}})");
    // The two kinds of name are resolved differently: inner/part.json counts from the resource
    // folder, while pic.png is found in the folder of the outer scene.
    Node* root = scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "SubGraph", "options": {"tag": 1, "fileName": "inner/part.json", "visible": true}},
        {"classname": "Sprite", "options": {"tag": 2, "fileName": "pic.png"}},
        {"classname": "SubGraph", "options": {"tag": 3, "fileName": "outer/scene.json"}},
        {"classname": "SubGraph", "options": {"tag": 4}}]})",
                       "outer/scene.json", R"("engineVersion": "1.6", )");
    ASSERT_NE(root, nullptr);
    Node* sub = root->getChildByTag(1);
    // The inner file sets no tag, so this lookup succeeds only through the tag given by the outer
    // file.
    ASSERT_NE(sub, nullptr) << "the sub-graph's own properties go onto the inner root";
    auto* pic = dynamic_cast<engine::Sprite*>(root->getChildByTag(2));
    ASSERT_NE(pic, nullptr);
    EXPECT_NE(pic->getTexture(), nullptr) << "found in the outer file's folder after the sub-graph";
    EXPECT_EQ(SceneLoader::getInstance()->getJsonPath(), "outer/");
    EXPECT_EQ(SceneLoader::getInstance()->getEditorVersion(), "1.6");
    // The widget reader holds a path of its own beside the scene loader's, and both have to name
    // the outer folder again.
    EXPECT_EQ(GUIReader::getInstance()->getFilePath(), "outer/");
    EXPECT_EQ(root->getChildByTag(3), nullptr) << "a file loading itself is refused";
    EXPECT_NE(root->getChildByTag(4), nullptr) << "no file name: an empty node";

    // Two files loading each other.
    tree.writeFile("res/ping.json", R"({"nodeTree": {"classname": "SubGraph", "options": {"fileName": "pong.json"}}})");
    tree.writeFile("res/pong.json", R"({"nodeTree": {"classname": "SubGraph", "options": {"fileName": "ping.json"}}})");
    // The refusal must cover the whole chain of files being loaded, not just the direct parent.
    // ping loads pong, pong asks for ping again and gets nothing, and as the sub-graph is the root
    // of each file, the null travels all the way up.
    EXPECT_EQ(SceneLoader::createNode("ping.json"), nullptr);
}

TEST_F(JsonSceneTest, SheetsAndDamagedDocuments) {
    writePng("art/sheet.png", 16, 16);
    writePlist("art/sheet.plist", oneFrameSheet("gem.png", "sheet.png", 0, 8));
    tree.makeDir("res/art");
    auto* cache = engine::SpriteFrameCache::getInstance();
    // The list of sheets also holds a number and a path that climbs out of the folder. The good
    // name stands between them, so odd entries on either side must be passed over without ending
    // the list.
    Node* root = scene(R"({"classname": "Node", "options": {}})", "art/scene.json",
                       R"("textures": [5, "sheet.plist", "../x.plist"], "texturesPng": ["a.png", "sheet.png"], )");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("gem.png"), nullptr) << "the sheet beside the file";
    // The texts run from an empty file through broken JSON and a wrong root type to a tree without
    // a class name or with options that are not an object. Each gives null and no half-built node.
    for (const char* text : {"", "{", "[]", R"({"nodeTree": 4})", R"({"nodeTree": {"options": {}}})",
                             R"({"nodeTree": {"classname": "Node", "options": 3}})"}) {
        SCOPED_TRACE(text);
        tree.writeFile("res/bad.json", text);
        EXPECT_EQ(SceneLoader::createNode("bad.json"), nullptr);
    }
    std::string deep = R"({"nodeTree": )";
    // Each node opens inside the children array of the one before, and the second loop closes them
    // all. With an object and an array per node plus the outer object, that makes 601 levels of
    // otherwise valid JSON, so depth alone is the reason for the null.
    for (int i = 0; i < 300; ++i) deep += R"({"classname": "Node", "options": {}, "children": [)";
    for (int i = 0; i < 300; ++i) deep += "]}";
    deep += "}";
    tree.writeFile("res/deep.json", deep);
    EXPECT_EQ(SceneLoader::createNode("deep.json"), nullptr) << "nested deeper than the parser may go";
    // A scene name that climbs out of the resource folder is answered with null as well.
    EXPECT_EQ(SceneLoader::createNode("../scene.json"), nullptr);
}

TEST_F(JsonSceneTest, TheTimelineReadWithTheNodesIsHandedOutAsClones) {
    const std::string text = R"({"nodeTree": {"classname": "Node", "options": {"visible": true, "actionTag": 2}},
        "action": {"duration": 30, "speed": 0.5, "timelines": [{"frameType": "PositionFrame", "actionTag": 2,
          "frames": [{"frameIndex": 0, "x": 1, "y": 2}, {"frameIndex": 30, "x": 5, "y": 6}]}]}})";
    tree.writeFile("res/timed.json", text);
    // Loading the nodes also stores the action under the file name, so this has to happen before a
    // timeline is asked for.
    ASSERT_NE(SceneLoader::createNode("timed.json"), nullptr);
    // The cache answers by file name: the action read with the nodes, not this text.
    engine::Data other;
    // The duration of 99 differs from the 30 in the file, so the result shows which of the two
    // texts was used.
    const std::string decoy = R"({"action": {"duration": 99}})";
    other.copy(reinterpret_cast<const unsigned char*>(decoy.data()), decoy.size());
    timeline::ActionTimeline* a = SceneLoader::createTimeline(other, "timed.json");
    timeline::ActionTimeline* b = SceneLoader::createTimeline(other, "timed.json");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A running action keeps its own target and progress, so two users of one timeline need
    // separate objects.
    EXPECT_NE(a, b) << "a clone each time";
    EXPECT_EQ(a->getDuration(), 30);
    // One half has an exact float form, so plain equality is enough here.
    EXPECT_EQ(a->getTimeSpeed(), 0.5f);
}

} // namespace
} // namespace editor
