/*
 * Checks both halves of the editor's node readers. One half converts XML into flatbuffers option
 * tables through tableFromXml, and the other applies built tables to engine nodes through
 * setPropsWithFlatBuffers or createNodeWithFlatBuffers. Most tests walk a table of cases under
 * SCOPED_TRACE, so a failure names its input. The readers, the serializer and the sprite frame
 * cache are shared instances, so a test that depends on their contents prepares them first.
 */
#include "engine/editor/ComExtensionData.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/editor/readers/SingleNodeReader.h"
#include "engine/editor/readers/SpriteReader.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/LayoutComponent.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;
using editor_files::NodeRecord;

using NodeReaderTest = EditorFixture;

// A flatbuffers table is a view into a buffer, so the builder is declared here and outlives every
// read through o.
TEST_F(NodeReaderTest, AnEmptyElementConvertsToTheConverterDefaults) {
    flatbuffers::FlatBufferBuilder builder;
    const auto* o = tableFromXml<flat::NodeOptions>(NodeReader::getInstance(), "<ObjectData/>", &builder);
    // The string must be written even when the attribute is absent: the next line dereferences it,
    // and an empty string is not the same as a missing field.
    ASSERT_NE(o->name(), nullptr);
    EXPECT_EQ(o->name()->str(), "");
    EXPECT_EQ(o->actionTag(), 0);
    EXPECT_TRUE(o->visible());
    EXPECT_EQ(o->alpha(), 255);
    EXPECT_EQ(o->tag(), 0);
    // Position, scale, anchor, colour and size are read without a null check, so this also relies
    // on the converter writing them for an element with no children.
    EXPECT_EQ(o->position()->x(), 0.0f);
    EXPECT_EQ(o->scale()->x(), 1.0f);
    EXPECT_EQ(o->scale()->y(), 1.0f);
    EXPECT_EQ(o->anchorPoint()->x(), 0.0f);
    EXPECT_EQ(o->color()->a(), 255);
    EXPECT_EQ(o->color()->b(), 255);
    EXPECT_EQ(o->size()->width(), 0.0f);
    EXPECT_EQ(o->frameEvent()->str(), "");
    EXPECT_EQ(o->customProperty()->str(), "");
    EXPECT_EQ(o->callBackType(), nullptr); // the node form writes no callbacks
    ASSERT_NE(o->layoutComponent(), nullptr);
    EXPECT_EQ(o->layoutComponent()->horizontalEdge()->str(), "");
    EXPECT_FALSE(o->layoutComponent()->stretchHorizontalEnabled());
}

TEST_F(NodeReaderTest, AttributesConvertByTheirOwnRules) {
    struct Case {
        const char* xml;
        // Each case carries its own check. The lambdas take auto*, and the type is fixed to const
        // flat::NodeOptions* by this signature.
        std::function<void(const flat::NodeOptions*)> check;
    };
    // Booleans match "True" exactly: VisibleForFrame="true" gives false, although leaving the
    // attribute out gives true. Visible and Rotation are not read, so that node stays visible and
    // unrotated. Alpha is narrowed to eight bits rather than clamped: 300 - 256 = 44.
    const std::vector<Case> cases = {
        {R"(<O VisibleForFrame="true"/>)", [](auto* o) { EXPECT_FALSE(o->visible()); }},
        {R"(<O VisibleForFrame="True"/>)", [](auto* o) { EXPECT_TRUE(o->visible()); }},
        {R"(<O Visible="False" Rotation="45"/>)",
         [](auto* o) { EXPECT_TRUE(o->visible()); EXPECT_EQ(o->rotationSkew()->x(), 0.0f); }},
        {R"(<O Alpha="300"/>)", [](auto* o) { EXPECT_EQ(o->alpha(), 44); }},
        {R"(<O FlipX="true" FlipY="True" TouchEnable="True"/>)",
         [](auto* o) { EXPECT_FALSE(o->flipX()); EXPECT_TRUE(o->flipY()); EXPECT_TRUE(o->touchEnabled()); }},
        {R"(<O Name="n" ActionTag="123456" Tag="x7" ZOrder="3abc" UserData="u" FrameEvent="f"/>)",
         [](auto* o) {
             EXPECT_EQ(o->name()->str(), "n");
             EXPECT_EQ(o->actionTag(), 123456);
             // Numbers are taken from the leading digits: "x7" has none and gives 0, while "3abc"
             // gives 3. Neither input is rejected.
             EXPECT_EQ(o->tag(), 0);
             EXPECT_EQ(o->zOrder(), 3);
             EXPECT_EQ(o->customProperty()->str(), "u");
             EXPECT_EQ(o->frameEvent()->str(), "f");
         }},
        {R"(<O><Position X="1.5" Y="2"/><Position Y="9"/><CColor R="266" G="1"/><Size X="4" Y="5"/>
              <AnchorPoint ScaleX="0.25"/><Scale ScaleY="3"/></O>)",
         [](auto* o) {
             // The second Position has no X, so the 1.5 from the first survives. A repeated child
             // overwrites only the attributes it carries.
             EXPECT_EQ(o->position()->x(), 1.5f);
             EXPECT_EQ(o->position()->y(), 9.0f); // the last like-named child wins
             // Colour channels wrap like alpha does: 266 - 256 = 10. The missing A keeps its
             // default of 255.
             EXPECT_EQ(o->color()->r(), 10);
             EXPECT_EQ(o->color()->g(), 1);
             EXPECT_EQ(o->color()->a(), 255);
             EXPECT_EQ(o->size()->height(), 5.0f);
             EXPECT_EQ(o->anchorPoint()->x(), 0.25f);
             // Scale names only ScaleY, so x keeps the default of 1 and not 0, which would
             // collapse the node.
             EXPECT_EQ(o->scale()->x(), 1.0f);
             EXPECT_EQ(o->scale()->y(), 3.0f);
         }},
        {R"(<O HorizontalEdge="BothEdge" StretchWidthEnable="True" LeftMargin="7"><PreSize X="0.5"/></O>)",
         [](auto* o) {
             // Layout values come from two places: edges, stretch flags and margins are attributes
             // of the node element itself, while the relative size comes from its PreSize child.
             EXPECT_EQ(o->layoutComponent()->horizontalEdge()->str(), "BothEdge");
             EXPECT_TRUE(o->layoutComponent()->stretchHorizontalEnabled());
             EXPECT_EQ(o->layoutComponent()->leftMargin(), 7.0f);
             EXPECT_EQ(o->layoutComponent()->sizeXPercent(), 0.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        // A new builder for each case keeps a finished buffer from being reused for the next root
        // table.
        c.check(tableFromXml<flat::NodeOptions>(NodeReader::getInstance(), c.xml, &builder));
    }
}

// The node is given unusual values before the apply, so a setter that was skipped can be told
// apart from one that ran with a default.
TEST_F(NodeReaderTest, ApplyingSetsOnlyWhatDiffersFromTheDefaults) {
    NodeRecord record;
    record.options.name = "box";
    record.options.position = {10, 20};
    record.options.scale = {2, 1};
    record.options.rotationSkew = {0, 30};
    record.options.anchorPoint = {0.5f, 0.5f};
    record.options.zOrder = 4;
    record.options.visible = false;
    record.options.alpha = 255;
    // Channels are in the order alpha, red, green, blue, so this is opaque red and is expected
    // below as Color3B(255, 0, 0).
    record.options.color = {255, 255, 0, 0};
    record.options.size = {30, 40};
    record.options.tag = 9;
    record.options.actionTag = 77;
    record.options.customProperty = "user";
    BuiltTable built = optionsOf(record);

    engine::Node* node = engine::Node::create();
    // Both values differ from what the record holds. If the reader applied its (0.5, 0.5) anchor
    // or its alpha of 255, these would be overwritten and the checks below would fail.
    node->setAnchorPoint(engine::Vec2(0.25f, 0.75f));
    node->setOpacity(100);
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, built.table);
    EXPECT_EQ(node->getName(), "box");
    EXPECT_EQ(node->getPosition(), engine::Vec2(10, 20));
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getRotationSkewY(), 30.0f);
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0.25f, 0.75f)); // (0.5, 0.5) is left alone
    EXPECT_EQ(node->getLocalZOrder(), 4);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getOpacity(), 100); // alpha 255 does not call setOpacity
    EXPECT_EQ(node->getColor(), engine::Color3B(255, 0, 0));
    EXPECT_EQ(node->getContentSize(), engine::Size(30, 40));
    EXPECT_EQ(node->getTag(), 9);
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_EQ(node->getComponent(engine::ui::LayoutComponent::COMPONENT_NAME), nullptr); // no layout table, no component

    // A second apply leaves one extension-data component.
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, built.table);
    // Counts only the components beyond the first, so the expected total is 0 and not 1.
    int components = 0;
    auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 77);
    EXPECT_EQ(data->getCustomProperty(), "user");
    // Removes the component checked above, then the loop counts whatever is left under the same
    // name. Had the second apply added another, the loop would find it and count 1. The values are
    // read through data before this line because removal may release the component.
    node->removeComponentByName(ComExtensionData::kComponentName);
    while (node->getComponent(ComExtensionData::kComponentName)) {
        ++components;
        node->removeComponentByName(ComExtensionData::kComponentName);
    }
    EXPECT_EQ(components, 0);
}

// Edge names must match exactly: "leftedge" differs in case and "TopEdge " has a trailing space,
// so both give None, the same as an empty string. "BothEdge" maps to Center on either axis.
TEST_F(NodeReaderTest, LayoutEdgesMapToEdgeNumbers) {
    using H = engine::ui::LayoutComponent::HorizontalEdge;
    using V = engine::ui::LayoutComponent::VerticalEdge;
    struct Case {
        const char* horizontal;
        const char* vertical;
        H h;
        V v;
    } cases[] = {
        {"LeftEdge", "TopEdge", H::Left, V::Top},   {"RightEdge", "BottomEdge", H::Right, V::Bottom},
        {"BothEdge", "BothEdge", H::Center, V::Center}, {"", "", H::None, V::None},
        {"leftedge", "TopEdge ", H::None, V::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        NodeRecord record;
        // The layout is optional in the record. Setting it, even with default contents, is what
        // puts a layout table in the buffer, and without one no component is bound.
        record.options.layout = editor_files::LayoutOptions{};
        record.options.layout->horizontalEdge = c.horizontal;
        record.options.layout->verticalEdge = c.vertical;
        BuiltTable built = optionsOf(record);
        engine::Node* node = NodeReader::getInstance()->createNodeWithFlatBuffers(built.table);
        auto* layout = dynamic_cast<engine::ui::LayoutComponent*>(node->getComponent(engine::ui::LayoutComponent::COMPONENT_NAME));
        ASSERT_NE(layout, nullptr); // a layout table always binds a component
        EXPECT_EQ(layout->getHorizontalEdge(), c.h);
        EXPECT_EQ(layout->getVerticalEdge(), c.v);
    }
}

// With the structs left out, flatbuffers accessors for them return null, so the reader has to test
// each one before reading it and still go on to plain fields such as the tag.
TEST_F(NodeReaderTest, TablesWithoutStructsApplyTheRest) {
    NodeRecord record;
    record.options.writeStructs = false;
    record.options.tag = 5;
    BuiltTable built = optionsOf(record);
    engine::Node* node = NodeReader::getInstance()->createNodeWithFlatBuffers(built.table);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getTag(), 5);
    EXPECT_EQ(node->getPosition(), engine::Vec2::ZERO);
    // No assertion follows; the check is that the call returns when given a null table.
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, nullptr); // nothing to apply
}

// Uses TEST and not the fixture, since these objects are built directly without a reader or any
// files. The extension data starts at zero and is filled by setters, while the timeline data takes
// its action tag from create.
TEST(ExtensionDataTest, StartsEmptyAndKeepsItsValues) {
    ComExtensionData* data = ComExtensionData::create();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getName(), "ComExtensionData");
    EXPECT_EQ(data->getActionTag(), 0);
    EXPECT_EQ(data->getCustomProperty(), "");
    data->setActionTag(7);
    data->setCustomProperty("p");
    EXPECT_EQ(data->getActionTag(), 7);
    EXPECT_EQ(data->getCustomProperty(), "p");
    auto* timeline = timeline::ActionTimelineData::create(3);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getActionTag(), 3);
}

// The file's extension is replaced by .esb, or .esb is appended when there is none. Only a dot in
// the last path part counts, so "a.b/c" becomes "a.b/c.esb". With two FileData children the last
// one wins, and an explicit speed of 0 is kept apart from a missing one, which gives 1.
TEST_F(NodeReaderTest, ProjectNodesNameTheirEmbeddedFile) {
    struct Case {
        const char* xml;
        std::string file;
        float speed;
    } cases[] = {
        {R"(<O InnerActionSpeed="2.5"><FileData Path="ui/Dialog.xml"/></O>)", "ui/Dialog.esb", 2.5f},
        {R"(<O><FileData Path="noext"/></O>)", "noext.esb", 1.0f},
        {R"(<O><FileData Path="a.b/c"/></O>)", "a.b/c.esb", 1.0f},
        {R"(<O InnerActionSpeed="0"><FileData Path="x.csd"/><FileData Path="y.csd"/></O>)", "y.esb", 0.0f},
        {R"(<O/>)", "", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        const auto* o = tableFromXml<flat::ProjectNodeOptions>(ProjectNodeReader::getInstance(), c.xml, &builder);
        EXPECT_EQ(text(o->fileName()), c.file);
        EXPECT_EQ(o->innerActionSpeed(), c.speed);
        EXPECT_NE(o->nodeOptions(), nullptr);
    }
    EXPECT_EQ(ProjectNodeReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
    // A single node without its common table applies nothing.
    flatbuffers::FlatBufferBuilder builder;
    // Called without arguments, the create function leaves the nodeOptions field out of the table.
    // Finish has to run before the buffer pointer is read.
    builder.Finish(flat::CreateSingleNodeOptions(builder));
    engine::Node* node = SingleNodeReader::getInstance()->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    ASSERT_NE(node, nullptr);
    // The node is still created, and the missing extension component shows that the common options
    // step did not run.
    EXPECT_EQ(node->getComponent(ComExtensionData::kComponentName), nullptr);
}

TEST_F(NodeReaderTest, ResourceElementsAndSpriteOptionsFromXml) {
    EXPECT_EQ(resourceTypeFromXml("Normal"), 0);
    EXPECT_EQ(resourceTypeFromXml("Default"), 0);
    EXPECT_EQ(resourceTypeFromXml("MarkedSubImage"), 1);
    // The serializer is a shared instance and its list grows with each conversion, so names left
    // by earlier work would shift every count below.
    SceneXmlSerializer::getInstance()->spriteSheetNames.clear();
    struct Case {
        const char* xml;
        int type;
        int src, dst;
        // A running total over the cases, not a count per case, so their order matters. The second
        // and third cases both name s.plist and the total goes from 1 to 2, which shows that
        // duplicates are kept. The last case has no sheet and leaves it at 2.
        size_t sheets;
    } cases[] = {
        {R"(<O><FileData Path="a.png" Type="Normal"/></O>)", 0, 1, 771, 0},
        {R"(<O><FileData Path="f" Type="MarkedSubImage" Plist="s.plist"/><BlendFunc Src="770"/></O>)", 1, 770, 771,
         1},
        {R"(<O><FileData Path="f" Type="PlistSubImage" Plist="s.plist"/></O>)", 1, 1, 771, 2},
        {R"(<O><FileData Path="a.png"/></O>)", 0, 1, 771, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        const auto* o = tableFromXml<flat::SpriteOptions>(SpriteReader::getInstance(), c.xml, &builder);
        ASSERT_NE(o->fileData(), nullptr);
        EXPECT_EQ(o->fileData()->resourceType(), c.type);
        // Source and destination default separately: a BlendFunc with only Src="770" still gets
        // 771 as its destination.
        EXPECT_EQ(o->blendFunc()->src(), c.src);
        EXPECT_EQ(o->blendFunc()->dst(), c.dst);
        EXPECT_EQ(SceneXmlSerializer::getInstance()->spriteSheetNames.size(), c.sheets);
    }
}

// Type 0 loads the path as an image file, type 1 looks it up among the cached frames, and type 2
// loads nothing.
TEST_F(NodeReaderTest, SpritesTakeFilesOrCachedFramesOnly) {
    writePng("loose.png", 8, 8);
    writePng("sheet.png", 16, 16);
    writePlist("sheet.plist", oneFrameSheet("red.png", "sheet.png", 0, 4));
    // The image and plist must be on disk before this call. It puts red.png in the cache as a 4 by
    // 4 frame, which is why that case expects {4, 4} and not the 16 by 16 of the sheet.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    writePng("loose-frame.png", 4, 4);
    struct Case {
        std::string path;
        int type;
        bool textured;
        engine::Size size;
    } cases[] = {
        {"loose.png", 0, true, {8, 8}},
        {"red.png", 1, true, {4, 4}},
        {"red.png", 0, false, {}},     // a file reference never falls back to a frame
        {"loose.png", 1, false, {}},   // an uncached frame stays unloaded
        {"missing.png", 0, false, {}},
        {"../outside.png", 0, false, {}},
        {"/etc/passwd", 0, false, {}},
        {"loose.png", 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " type " + std::to_string(c.type));
        NodeRecord record;
        record.className = "Sprite";
        record.fileData = {c.path, "sheet.plist", c.type};
        BuiltTable built = optionsOf(record);
        auto* sprite = dynamic_cast<engine::Sprite*>(SpriteReader::getInstance()->createNodeWithFlatBuffers(built.table));
        // A sprite is returned even when its image can't be loaded; only the texture state tells
        // the cases apart.
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture() != nullptr && sprite->getContentSize().width > 0, c.textured);
        // Size is compared only for textured cases, because the empty size in the others is just a
        // filler.
        if (c.textured) {
            EXPECT_EQ(sprite->getContentSize(), c.size);
        }
    }
}

// A sprite's opacity follows the alpha of its colour, but only when that is not 255: 128 replaces
// the preset 200, while 255 leaves it. The red, green and blue part is applied separately, so
// {255, 10, 255, 255} changes the colour and keeps the opacity at 200.
TEST_F(NodeReaderTest, SpriteColourAndFlipsFollowTheirOwnRules) {
    struct Case {
        editor_files::Rgba color;
        uint8_t opacity;
        // {9, 9, 9} is a marker meaning that white is expected; it is not a colour the sprite
        // should have.
        engine::Color3B rgb;
    } cases[] = {
        {{128, 255, 255, 255}, 128, {9, 9, 9}},
        {{255, 10, 255, 255}, 200, {10, 255, 255}},
        {{255, 255, 255, 255}, 200, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        NodeRecord record;
        record.className = "Sprite";
        record.options.color = c.color;
        // This alpha is a separate field from the one in the colour. At 255 the common step leaves
        // opacity alone, so any change must come from the colour.
        record.options.alpha = 255;
        record.blendFunc = std::make_pair(770, 1);
        BuiltTable built = optionsOf(record);
        // The common options set the colour first; start from a marker.
        engine::Sprite* sprite = engine::Sprite::create();
        // Flatbuffers tables carry no type at run time, so this cast is unchecked and holds only
        // because the record was built with the class name Sprite.
        auto* options = reinterpret_cast<const flat::SpriteOptions*>(built.table);
        sprite->setOpacity(200);
        SpriteReader::getInstance()->setPropsWithFlatBuffers(sprite, built.table);
        EXPECT_EQ(sprite->getOpacity(), c.opacity);
        if (c.rgb == engine::Color3B(9, 9, 9)) {
            // Only the node reader's colour call ran (white).
            EXPECT_EQ(sprite->getColor(), engine::Color3B(255, 255, 255));
        } else {
            EXPECT_EQ(sprite->getColor(), c.rgb);
        }
        EXPECT_EQ(sprite->getBlendFunc().src, 770u);
        EXPECT_EQ(sprite->getBlendFunc().dst, 1u);
        EXPECT_NE(options->nodeOptions(), nullptr);
    }
    NodeRecord unflipped;
    unflipped.className = "Sprite";
    BuiltTable built = optionsOf(unflipped);
    engine::Sprite* sprite = engine::Sprite::create();
    // Set before the apply, so a reader that passed the false flag on would visibly undo it.
    sprite->setFlippedX(true);
    SpriteReader::getInstance()->setPropsWithFlatBuffers(sprite, built.table);
    EXPECT_TRUE(sprite->isFlippedX()); // a false flag never clears a flip
}

} // namespace
} // namespace editor
