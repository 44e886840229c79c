/*
 * Checks the conversion of editor scene XML into FlatBuffers node records and whole scene files.
 * The first test feeds single elements to buildNodeTree through treeFromXml and inspects the
 * records; later ones hand complete documents to convertDocument and read the bytes back. The last
 * test loads a converted document and a scene written from NodeRecords, then compares the two node
 * trees as lines of text. The serializer is a singleton whose builder pointer and spriteSheetNames
 * are shared state, so the builder must be set before buildNodeTree runs and reset to null
 * afterwards.
 */
#include "engine/editor/SceneXmlSerializer.h"

#include "engine/editor/SceneLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace editor {
namespace {

using namespace testing_editor;
using editor_files::NodeRecord;

using SceneXmlSerializerTest = EditorFixture;

// The node record of the document's root element, converted with the
// serializer's builder set to builder.
const flat::NodeTree* treeFromXml(const char* xml, const char* classType,
                                  flatbuffers::FlatBufferBuilder* builder) {
    tinyxml2::XMLDocument doc;
    // ASSERT macros only work in functions that return void, so a parse failure is recorded here
    // without stopping the helper.
    EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
    SceneXmlSerializer* serializer = SceneXmlSerializer::getInstance();
    // buildNodeTree has no builder parameter and writes through this field. It goes back to null
    // right after the call because the caller's builder is a local that dies before the singleton
    // does.
    serializer->builder = builder;
    uint32_t offset = serializer->buildNodeTree(doc.RootElement(), classType);
    serializer->builder = nullptr;
    // buildNodeTree returns a bare number, so it is wrapped in a typed offset again. Finish has to
    // come before GetBufferPointer, which FlatBuffers permits only on a finished buffer. The
    // returned table points into the caller's builder and is valid only as long as that builder
    // lives; the XML document may go.
    builder->Finish(flatbuffers::Offset<flat::NodeTree>(offset));
    return flatbuffers::GetRoot<flat::NodeTree>(builder->GetBufferPointer());
}

// Looks one level down only and keeps the order of the records. The tree must have a children
// vector, since it is dereferenced without a check.
std::vector<std::string> childClasses(const flat::NodeTree* tree) {
    std::vector<std::string> names;
    for (const flat::NodeTree* child : *tree->children()) {
        names.push_back(child->classname()->str());
    }
    return names;
}

TEST_F(SceneXmlSerializerTest, NodeRecordsFollowTheElements) {
    struct Case {
        const char* what;
        const char* xml;
        const char* classType;
        std::function<void(const flat::NodeTree*)> check;
    };
    const std::vector<Case> cases = {
        {"a child without a class type is a plain node", R"(<O><Children><A Name="a"/></Children></O>)",
         "NodeObjectData",
         [](const flat::NodeTree* t) {
             // A failed ASSERT leaves only this lambda, which is enough to keep Get(0) from
             // reading an empty vector.
             ASSERT_EQ(t->children()->size(), 1u);
             const flat::NodeTree* child = t->children()->Get(0);
             EXPECT_EQ(child->classname()->str(), "Node");
             ASSERT_NE(child->options(), nullptr);
             // The data table does not tell its own type, so the cast relies on the class name
             // checked just above. Reading it as another options type would misinterpret its
             // fields.
             const auto* options = reinterpret_cast<const flat::NodeOptions*>(child->options()->data());
             EXPECT_EQ(options->name()->str(), "a");
         }},
        {"the suffix is cut at its first occurrence", "<O/>", "SpriteObjectDataObjectData",
         [](const flat::NodeTree* t) {
             // The input holds the suffix twice. Cutting at the first one leaves "Sprite", while
             // cutting at the last would leave "SpriteObjectData".
             EXPECT_EQ(t->classname()->str(), "Sprite");
             EXPECT_NE(t->options(), nullptr);
         }},
        {"a class type without the suffix is the class name", "<O/>", "Sprite",
         [](const flat::NodeTree* t) {
             EXPECT_EQ(t->classname()->str(), "Sprite");
             EXPECT_NE(t->options(), nullptr);
         }},
        {"only the first child list counts",
         R"(<O><Children><A ctype="SpriteObjectData"/></Children><Children><B/><C/></Children></O>)",
         "NodeObjectData",
         [](const flat::NodeTree* t) { EXPECT_EQ(childClasses(t), std::vector<std::string>{"Sprite"}); }},
        {"a class without a reader keeps its children",
         R"(<O CustomClassName="Mine"><Children><A/><B ctype="SingleNodeObjectData"/></Children></O>)",
         "GameNodeObjectData",
         [](const flat::NodeTree* t) {
             EXPECT_EQ(t->classname()->str(), "GameNode");
             // Null options are how a record says that no reader handled its class. The custom
             // name and both children must still be there, so a missing reader costs only the
             // options.
             EXPECT_EQ(t->options(), nullptr);
             EXPECT_EQ(t->customClassName()->str(), "Mine");
             EXPECT_EQ(childClasses(t), (std::vector<std::string>{"Node", "SingleNode"}));
         }},
        {"an older class name keeps its name but takes the current reader", R"(<O ButtonText="t"/>)",
         "TextButtonObjectData",
         [](const flat::NodeTree* t) {
             EXPECT_EQ(t->classname()->str(), "TextButton");
             ASSERT_NE(t->options(), nullptr);
             // The cast to ButtonOptions is right although the record says "TextButton", because
             // the reader is chosen by the mapped name. The font size of 14 is the default, as the
             // element gives none.
             const auto* options = reinterpret_cast<const flat::ButtonOptions*>(t->options()->data());
             EXPECT_EQ(options->buttonText()->str(), "t");
             EXPECT_EQ(options->fontSize(), 14);
         }},
        {"no custom class name is an empty one", "<O/>", "NodeObjectData",
         [](const flat::NodeTree* t) {
             ASSERT_NE(t->customClassName(), nullptr);
             EXPECT_EQ(t->customClassName()->str(), "");
             EXPECT_EQ(t->children()->size(), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own builder, since a finished one cannot take another tree without
        // being cleared. It is declared before the check so that the table stays readable while
        // the check runs.
        flatbuffers::FlatBufferBuilder builder;
        c.check(treeFromXml(c.xml, c.classType, &builder));
    }
}

// The last three pairs show what is left alone: matching is case-sensitive, so "panel" comes back
// as it went in, and so do a current name and the empty string.
TEST_F(SceneXmlSerializerTest, OlderClassNamesMapExactly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
        {"panel", "panel"},  {"Button", "Button"},        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SceneXmlSerializer::mapLegacyClassName(c.first), c.second) << c.first;
    }
}

TEST_F(SceneXmlSerializerTest, DocumentsThatAreNoProjectFilesGiveNothing) {
    // The four texts fail at different points: no input, elements left open, no markup at all, and
    // well-formed XML that has one Content level and no ObjectData inside it. An empty byte vector
    // is the only sign of failure.
    for (const char* text :
         {"", "<GameFile><Content>", "not xml at all", "<GameFile><Content/></GameFile>"}) {
        EXPECT_TRUE(SceneXmlSerializer::convertDocument(text).empty()) << text;
    }
}

TEST_F(SceneXmlSerializerTest, ADocumentListsTheSheetsItsResourcesNamed) {
    SceneXmlSerializer* serializer = SceneXmlSerializer::getInstance();
    // The singleton may still hold names from earlier work. Clearing them means that the list
    // checked below can only come from this document.
    serializer->spriteSheetNames.clear();
    const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(R"(
        <GameFile><Content><Content>
          <ObjectData Name="root" ctype="NodeObjectData"><Children>
            <A ctype="SpriteObjectData"><FileData Type="MarkedSubImage" Path="f" Plist="one.plist"/></A>
            <B ctype="ButtonObjectData"><NormalFileData Type="MarkedSubImage" Path="g" Plist="two.plist"/></B>
          </Children></ObjectData>
        </Content></Content></GameFile>)");
    ASSERT_FALSE(bytes.empty());
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    // The accessors below follow offsets in the bytes without checking them, so the verifier runs
    // first and its failure ends the test. The root then points into bytes, which must stay alive
    // and unchanged.
    ASSERT_TRUE(flat::VerifySceneRootBuffer(verifier));
    const flat::SceneRoot* root = flat::GetSceneRoot(bytes.data());
    std::vector<std::string> sheets;
    for (const flatbuffers::String* sheet : *root->textures()) {
        sheets.push_back(sheet->str());
    }
    // The names follow the order of the elements: the sprite's FileData comes first, then the
    // button's NormalFileData.
    EXPECT_EQ(sheets, (std::vector<std::string>{"one.plist", "two.plist"}));
    EXPECT_EQ(root->nodeTree()->classname()->str(), "Node");
    EXPECT_EQ(childClasses(root->nodeTree()), (std::vector<std::string>{"Sprite", "Button"}));
    // The list belonged to that conversion alone.
    EXPECT_TRUE(serializer->spriteSheetNames.empty());
    EXPECT_EQ(serializer->builder, nullptr);
}

// What a loaded tree looks like, node by node, depth first.
void describe(engine::Node* node, std::vector<std::string>* out) {
    // snprintf never writes past this buffer and cuts longer output, so a very long node name
    // would push the later values out of the line.
    char line[256];
    const engine::Vec2 p = node->getPosition();
    const engine::Size s = node->getContentSize();
    const engine::Color3B c = node->getColor();
    // The %g format prints six significant digits, so tiny float differences between the two trees
    // do not make their lines differ.
    std::snprintf(line, sizeof line,
                  "%s %s pos %g,%g size %g,%g scale %g,%g skew %g,%g color %d,%d,%d/%d tag %d z %d",
                  typeid(*node).name(), node->getName().c_str(), p.x, p.y, s.width, s.height,
                  node->getScaleX(), node->getScaleY(), node->getRotationSkewX(), node->getRotationSkewY(),
                  c.r, c.g, c.b, node->getOpacity(), node->getTag(), node->getLocalZOrder());
    out->push_back(line);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        out->push_back(sprite->getTexture() ? "textured" : "no texture");
    }
    for (engine::Node* child : node->getChildren()) {
        describe(child, out);
    }
}

TEST_F(SceneXmlSerializerTest, ADocumentLoadsAsTheSameSceneBuiltWithTheBuilders) {
    // The images and the sheet have to be in place before either scene is loaded, because both
    // scenes refer to them by name.
    writePng("pic.png", 8, 8);
    writePng("sheet.png", 16, 16);
    writePlist("sheet.plist", oneFrameSheet("dot.png", "sheet.png", 0, 4));
    const std::vector<uint8_t> converted = SceneXmlSerializer::convertDocument(R"(
        <GameFile><Content><Content>
          <ObjectData Name="root" Tag="7" ctype="NodeObjectData">
            <Size X="100" Y="50"/>
            <Children>
              <A Name="loose" ZOrder="2" ctype="SpriteObjectData">
                <Position X="10" Y="20"/><Scale ScaleX="2" ScaleY="3"/>
                <CColor A="128" R="255" G="0" B="10"/>
                <FileData Type="Normal" Path="pic.png"/>
              </A>
              <B Name="framed" RotationSkewX="30" RotationSkewY="40" ctype="SpriteObjectData">
                <AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
                <FileData Type="MarkedSubImage" Path="dot.png" Plist="sheet.plist"/>
              </B>
              <C Name="single" ctype="SingleNodeObjectData"><Position X="-5" Y="5"/></C>
            </Children>
          </ObjectData>
        </Content></Content></GameFile>)");
    ASSERT_FALSE(converted.empty());
    // The file goes below res/ but is loaded by its bare name, as the pictures are.
    tree.writeFile("res/converted.esb", std::string(converted.begin(), converted.end()));

    NodeRecord loose;
    loose.className = "Sprite";
    loose.options.name = "loose";
    loose.options.zOrder = 2;
    loose.options.position = {10, 20};
    loose.options.scale = {2, 3};
    // Colours are given alpha first here, matching A="128" R="255" G="0" B="10" in the document.
    loose.options.color = {128, 255, 0, 10};
    loose.fileData = {"pic.png", "", 0};
    NodeRecord framed;
    framed.className = "Sprite";
    framed.options.name = "framed";
    framed.options.rotationSkew = {30, 40};
    framed.options.anchorPoint = {0.5f, 0.5f};
    // The last number is the resource type: 1 goes with MarkedSubImage and a sheet name, while the
    // loose picture above uses 0 for Normal.
    framed.fileData = {"dot.png", "sheet.plist", 1};
    NodeRecord single;
    single.className = "SingleNode";
    single.options.name = "single";
    single.options.position = {-5, 5};
    NodeRecord root;
    // No class name is set on the root, so the record's default has to give the same node type as
    // NodeObjectData in the document.
    root.options.name = "root";
    root.options.tag = 7;
    root.options.size = {100, 50};
    // The list copies the three records, so they must be filled in completely before this line.
    root.children = {loose, framed, single};
    writeScene("built.esb", {"sheet.plist"}, &root);

    engine::Node* fromDocument = engine::SceneLoader::createNodeFromEsbFile("converted.esb");
    engine::Node* fromBuilders = engine::SceneLoader::createNodeFromEsbFile("built.esb");
    ASSERT_NE(fromDocument, nullptr);
    ASSERT_NE(fromBuilders, nullptr);
    std::vector<std::string> a, b;
    describe(fromDocument, &a);
    describe(fromBuilders, &b);
    EXPECT_EQ(a, b);
    // One line for the root, two for each of the two sprites and one for the single node make 1 +
    // 4 + 1 = 6. The count also rules out two empty lists that would compare equal.
    EXPECT_EQ(a.size(), 6u);
}

} // namespace
} // namespace editor
