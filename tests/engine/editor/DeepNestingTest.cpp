// Editor files nested a million levels deep (and just past the limit, across
// embedded files): every reader refuses them whole with the one refusal line
// instead of running out of stack.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/WidgetPropertiesReader.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace editor {
namespace {

using namespace testing_editor;
using deepnesting::holdsRefusal;
using deepnesting::kMillion;
using deepnesting::logOf;
using deepnesting::nested;
using editor_files::NodeRecord;
using engine::kMaxNesting;
using engine::SceneLoader;

// A scene file whose node tree is a chain `levels` nodes deep, built from
// the innermost node out (the writer kit recurses once a node).
std::string chainSceneFile(int levels) {
    flatbuffers::FlatBufferBuilder builder;
    const auto name = builder.CreateString("Node");
    flatbuffers::Offset<flat::NodeTree> node = flat::CreateNodeTree(builder, name);
    for (int i = 1; i < levels; ++i) {
        node = flat::CreateNodeTree(builder, name, builder.CreateVector(&node, 1));
    }
    flat::SceneRootBuilder root(builder);
    root.add_nodeTree(node);
    builder.Finish(root.Finish());
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// A node record named `name` above a chain of `levels` - 1 more.
NodeRecord chainRecord(const std::string& name, int levels) {
    NodeRecord record;
    record.options.name = name;
    if (levels > 1) {
        record.children.push_back(chainRecord(name + "+", levels - 1));
    }
    return record;
}

struct DeepEditorCase {
    const char* name;
    // Loads the deep document; whether something came of it.
    std::function<bool()> load;
    const char* reader;
    const char* file;
};

using DeepEditorFilesTest = EditorFixture;

TEST_F(DeepEditorFilesTest, AMillionLevelsAreRefusedWholeWithTheRefusalLine) {
    const std::string jsonScene = "{\"nodeTree\":" + nested(kMillion, "{\"children\":[", "", "]}") + "}";
    const std::string uiJson =
        "{\"widgetTree\":" + nested(kMillion, "{\"classname\":\"Panel\",\"children\":[", "", "]}") + "}";
    const std::string binaryTree = deepBinaryTree(kMillion);
    const std::string projectXml = nested(kMillion, "<ObjectData><Children>", "", "</Children></ObjectData>");
    tree.writeFile("res/deep.esb", chainSceneFile(kMillion));
    const DeepEditorCase cases[] = {
        {"json scene",
         [&] {
             return SceneLoader::getInstance()->loadSceneFromJsonContent(jsonScene, "deep.json") != nullptr;
         },
         "json scene", "deep.json"},
        {"UI export as JSON",
         [&] {
             return WidgetPropertiesReader0300::widgetFromBytes(uiJson.data(), uiJson.size(), "ui.json") !=
                    nullptr;
         },
         "UI export", "ui.json"},
        {"UI export as a binary tree",
         [&] {
             return WidgetPropertiesReader0300::widgetFromBytes(binaryTree.data(), binaryTree.size(),
                                                                "ui.json") != nullptr;
         },
         "binary JSON tree", "ui.json"},
        {"scene file", [&] { return SceneLoader::createNode("deep.esb") != nullptr; }, "scene file",
         "deep.esb"},
        {"project file", [&] { return !SceneXmlSerializer::convertDocument(projectXml).empty(); },
         "project file", ""},
    };
    for (const DeepEditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = true;
        const std::string logged = logOf([&] { loaded = c.load(); });
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(holdsRefusal(logged, c.reader, c.file));
    }
}

TEST_F(DeepEditorFilesTest, SceneFilesAtTheLimitLoadAndOnePastItIsRefused) {
    tree.writeFile("res/at-limit.esb", chainSceneFile(kMaxNesting));
    tree.writeFile("res/past-limit.esb", chainSceneFile(kMaxNesting + 1));
    engine::Node* loaded = SceneLoader::createNode("at-limit.esb");
    ASSERT_NE(loaded, nullptr);
    int levels = 0;
    for (engine::Node* n = loaded; n; n = n->getChildren().empty() ? nullptr : n->getChildren().at(0)) {
        ++levels;
    }
    EXPECT_EQ(levels, kMaxNesting);
    const std::string logged = logOf([&] { EXPECT_EQ(SceneLoader::createNode("past-limit.esb"), nullptr); });
    EXPECT_TRUE(holdsRefusal(logged, "scene file", "past-limit.esb"));
}

TEST_F(DeepEditorFilesTest, EmbeddedSceneFilesCountBelowTheNodeEmbeddingThem) {
    // Alone the inner file is within the limit; under a root and a project
    // node it would reach two levels past it.
    NodeRecord inner = chainRecord("inner", kMaxNesting);
    writeScene("inner.esb", {}, &inner);
    NodeRecord project;
    project.className = "ProjectNode";
    project.options.name = "project";
    project.projectFile = "inner.esb";
    NodeRecord outer;
    outer.options.name = "outer";
    outer.children.push_back(project);
    writeScene("outer.esb", {}, &outer);

    ASSERT_NE(SceneLoader::createNode("inner.esb"), nullptr);
    engine::Node* loaded = nullptr;
    const std::string logged = logOf([&] { loaded = SceneLoader::createNode("outer.esb"); });
    ASSERT_NE(loaded, nullptr);
    engine::Node* embedding = loaded->getChildByName("project");
    ASSERT_NE(embedding, nullptr);
    EXPECT_TRUE(embedding->getChildren().empty()) << "the refused file leaves its project node empty";
    EXPECT_TRUE(holdsRefusal(logged, "scene file", "inner.esb"));
}

// A json scene: a chain of `levels` nodes whose deepest is a sub-graph
// embedding `embedded`, or a plain node when that is empty.
std::string jsonChain(int levels, const std::string& embedded) {
    const std::string last =
        embedded.empty() ? R"({"classname": "Node", "options": {}})"
                         : R"({"classname": "SubGraph", "options": {"fileName": ")" + embedded + "\"}}";
    return R"({"nodeTree": )" +
           nested(levels - 1, R"({"classname": "Node", "options": {}, "children": [)", last, "]}") + "}";
}

TEST_F(DeepEditorFilesTest, JsonScenesEmbeddedBySubGraphsCountBelowTheirNode) {
    // The most one file's nodes can nest: each takes an object and an array.
    const int levels = (kMaxNesting - 1) / 2;
    tree.writeFile("res/inner.json", jsonChain(levels, ""));
    tree.writeFile("res/middle.json", jsonChain(levels, "inner.json"));
    tree.writeFile("res/outer.json", jsonChain(3, "middle.json"));
    const auto depthOf = [](engine::Node* node) {
        int depth = 0;
        for (; node; node = node->getChildren().empty() ? nullptr : node->getChildren().at(0)) {
            ++depth;
        }
        return depth;
    };
    // Within the limit: the inner file's root takes the place of the middle
    // file's deepest node.
    engine::Node* middle = SceneLoader::createNode("middle.json");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(depthOf(middle), 2 * levels - 1);
    // Three levels further down the inner file would pass it: it is refused
    // and its sub-graph node left out, while the middle file is kept.
    engine::Node* outer = nullptr;
    const std::string logged = logOf([&] { outer = SceneLoader::createNode("outer.json"); });
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(depthOf(outer), 2 + levels - 1);
    EXPECT_TRUE(holdsRefusal(logged, "json scene", "inner.json"));
}

} // namespace
} // namespace editor
