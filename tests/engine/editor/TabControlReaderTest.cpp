/*
 * Checks how tab control elements become options tables and how those tables become live controls
 * with headers and panels. Most tests start from XML: controlTable or tableFromXml converts it
 * into a table inside a builder, and createNodeWithFlatBuffers builds the widget from that table,
 * so the builder must outlive both steps. Tab panels are written as node records, which is why the
 * serializer singleton needs its builder set during a conversion. Two tests go through whole
 * documents instead, one of them on to a scene file and the loader. Header images taken from a
 * sheet also depend on the shared sprite frame cache.
 */
#include "engine/editor/readers/TabControlReader.h"

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TabControl.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::ui::TabControl;
using engine::ui::TabHeader;

using TabControlReaderTest = EditorFixture;

// The tab control's table of a project file's element, converted with the
// serializer's builder set (tab panels are node records).
const flat::TabControlOptions* controlTable(const char* xml, flatbuffers::FlatBufferBuilder* builder) {
    // The serializer and tableFromXml must write into the same builder, since the panel records
    // are referred to by offsets that only mean something inside one buffer.
    SceneXmlSerializer::getInstance()->builder = builder;
    const auto* options =
        tableFromXml<flat::TabControlOptions>(TabControlReader::getInstance(), xml, builder);
    // Only the serializer's pointer is dropped. The returned table stays valid because it lives in
    // the caller's builder.
    SceneXmlSerializer::getInstance()->builder = nullptr;
    return options;
}

// The first tab sets a header, a panel and two children; the second gives only names and a title,
// so the same text also shows what defaults a tab gets.
const std::string kTabItems = R"(
      <Children>
        <I ctype="TabItemObjectData">
          <Header Name="h1" TitleText="One" FontSize="16"><TextColor R="10"/></Header>
          <Container Name="panel-1"><Size X="100" Y="60"/></Container>
          <Children>
            <A Name="picture" ctype="ImageViewObjectData"><Size X="8" Y="8"/></A>
            <B Name="box" ctype="CheckBoxObjectData"/>
          </Children>
        </I>
        <I ctype="TabItemObjectData">
          <Header Name="h2" TitleText="Two"/>
          <Container Name="panel-2"/>
        </I>
      </Children>)";
// Defined after kTabItems because it is built from it, and namespace-scope strings in one file are
// initialised in order of definition. The width, height, index and zoom differ from the defaults
// 50, 20, 0 and 0, so a value that was not read would show up.
const std::string kTwoTabs =
    R"(<O HeaderWidth="70" HeaderHeight="30" SelectedTabIndex="1" SelectedTabZoom="0.25" HeaderPlace="LEFT">)" +
    kTabItems + "</O>";

TEST_F(TabControlReaderTest, ControlTablesFromProjectFiles) {
    struct Case {
        const char* xml;
        std::function<void(const flat::TabControlOptions*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](auto* o) {
             EXPECT_EQ(o->headerPlace(), 0);
             EXPECT_EQ(o->headerWidth(), 50);
             EXPECT_EQ(o->headerHeight(), 20);
             EXPECT_EQ(o->selectedTabZoom(), 0.0f);
             EXPECT_EQ(o->selectedTabIndex(), 0);
             // With the attribute absent the flag is true. The next case shows that writing "true"
             // in lower case turns it off, so absent and unrecognised are not the same.
             EXPECT_TRUE(o->ignoreHeaderTextureSize());
             // An element without tabs still gets a tabItems vector of length zero, so the table
             // differs from one where the field is absent.
             ASSERT_NE(o->tabItems(), nullptr);
             EXPECT_EQ(o->tabItems()->size(), 0u);
         }},
        {R"(<O HeaderPlace="right" IgnoreHeaderTextureSize="true"/>)",
         [](auto* o) {
             // "right" in lower case matches no dock word, so the place stays at its default of 0.
             EXPECT_EQ(o->headerPlace(), 0);
             EXPECT_FALSE(o->ignoreHeaderTextureSize());
         }},
        {R"(<O HeaderPlace="BOTTOM" IgnoreHeaderTextureSize="True" HeaderWidth="3x"/>)",
         [](auto* o) {
             EXPECT_EQ(o->headerPlace(), 2);
             EXPECT_TRUE(o->ignoreHeaderTextureSize());
             // Leading digits are read and the rest is dropped, so "3x" gives 3.
             EXPECT_EQ(o->headerWidth(), 3);
         }},
        // The walk stops at the first element of another class; elements
        // without a class type are skipped.
        {R"(<O><Children><I ctype="TabItemObjectData"/><X/><I ctype="TabItemObjectData"/>
               <P ctype="PanelObjectData"/><I ctype="TabItemObjectData"/></Children></O>)",
         [](auto* o) { EXPECT_EQ(o->tabItems()->size(), 2u); }},
        {R"(<O><Children><I ctype="TabItemObjectData"/></Children><Children><I ctype="TabItemObjectData"/>
               <I ctype="TabItemObjectData"/></Children></O>)",
         [](auto* o) { EXPECT_EQ(o->tabItems()->size(), 1u); }},
        {kTwoTabs.c_str(),
         [](auto* o) {
             // Guards the Get(0) and Get(1) calls below, which must not be made on a shorter
             // vector.
             ASSERT_EQ(o->tabItems()->size(), 2u);
             const flat::TabItemOptions* first = o->tabItems()->Get(0);
             EXPECT_EQ(first->header()->titleText()->str(), "One");
             EXPECT_EQ(first->header()->fontSize(), 16);
             const flat::FlatColor* color = first->header()->textColor();
             // The channels are bytes, which gtest would print as characters; the casts make
             // failures show numbers. The element gives only R="10", so the other three channels
             // take their default of 255.
             EXPECT_EQ(int(color->a()), 255);
             EXPECT_EQ(int(color->r()), 10);
             EXPECT_EQ(int(color->g()), 255);
             EXPECT_EQ(int(color->b()), 255);
             // The item's own children moved into its panel.
             const flat::NodeTree* panel = first->container();
             // The Container element becomes a node record of class "Panel" although it carries no
             // class type of its own.
             EXPECT_EQ(panel->classname()->str(), "Panel");
             ASSERT_EQ(panel->children()->size(), 2u);
             EXPECT_EQ(panel->children()->Get(0)->classname()->str(), "ImageView");
             EXPECT_EQ(o->tabItems()->Get(1)->header()->fontSize(), 12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new builder for each case keeps the tables apart, and it lives until the check has
        // finished reading.
        flatbuffers::FlatBufferBuilder builder;
        c.check(controlTable(c.xml, &builder));
    }
}

TEST_F(TabControlReaderTest, ControlsAreBuiltWithTheirTabs) {
    flatbuffers::FlatBufferBuilder builder;
    // The options point into the builder above, so it must stay in scope until the control has
    // been created.
    const auto* options = controlTable(kTwoTabs.c_str(), &builder);
    // The reader returns a general node, and the cast gives null if it made another kind of
    // widget. The assertion after it covers both a missing node and a wrong one.
    auto* control = dynamic_cast<TabControl*>(
        TabControlReader::getInstance()->createNodeWithFlatBuffers(asTable(options)));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getHeaderWidth(), 70);
    EXPECT_EQ(control->getHeaderHeight(), 30);
    EXPECT_EQ(control->getHeaderDockPlace(), TabControl::Dock::LEFT);
    EXPECT_EQ(control->getHeaderSelectedZoom(), 0.25f);
    // The XML does not mention this setting, so the converter's default of true is what reaches
    // the control.
    EXPECT_TRUE(control->isIgnoreHeadersTextureSize());
    ASSERT_EQ(control->getTabCount(), 2u);
    // Index 1 is the second of two tabs, so it is in range only when both tabs have been added.
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    TabHeader* header = control->getTabHeader(0);
    EXPECT_EQ(header->getName(), "h1");
    EXPECT_EQ(header->getTitleText(), "One");
    EXPECT_EQ(header->getTitleFontSize(), 16.0f);
    // Color4B takes red first and alpha last, unlike the alpha-first order used when the table was
    // checked. The title colour is R="10" with the other channels at 255.
    EXPECT_EQ(header->getTitleColor(), engine::Color4B(10, 255, 255, 255));
    engine::Node* panel = control->getTabContainer(0);
    EXPECT_NE(dynamic_cast<engine::ui::ImageView*>(panel->getChildByName("picture")), nullptr);
    EXPECT_NE(dynamic_cast<engine::ui::CheckBox*>(panel->getChildByName("box")), nullptr);
    EXPECT_EQ(control->getTabContainer(1)->getChildrenCount(), 0);
}

// Two kinds of default meet here. Converting an empty element writes 50, 20 and true into the
// table, while a table built by hand without fields falls back to the schema's zero and false.
TEST_F(TabControlReaderTest, DefaultsAndEmptyTablesApply) {
    {
        flatbuffers::FlatBufferBuilder builder;
        auto* control = dynamic_cast<TabControl*>(TabControlReader::getInstance()->createNodeWithFlatBuffers(
            asTable(controlTable("<O/>", &builder))));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isIgnoreHeadersTextureSize());
        EXPECT_EQ(control->getHeaderWidth(), 50);
        EXPECT_EQ(control->getHeaderHeight(), 20);
        EXPECT_EQ(control->getTabCount(), 0u);
    }
    // A table without fields: no tabs, zero header sizes, headers follow
    // their textures.
    flatbuffers::FlatBufferBuilder builder;
    // No add call is made between creating the table builder and finishing it, so each scalar
    // reads as its schema default and tabItems reads as null.
    builder.Finish(flat::TabControlOptionsBuilder(builder).Finish());
    auto* control = dynamic_cast<TabControl*>(TabControlReader::getInstance()->createNodeWithFlatBuffers(
        asTable(flatbuffers::GetRoot<flat::TabControlOptions>(builder.GetBufferPointer()))));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isIgnoreHeadersTextureSize());
    EXPECT_EQ(control->getHeaderWidth(), 0);
    EXPECT_EQ(control->getTabCount(), 0u);
    // Tab items without a header or a panel still make tabs.
    flatbuffers::FlatBufferBuilder items;
    // FlatBuffers does not allow nested building, so the item is finished first, then the vector
    // that holds its offset, and only then the control that refers to the vector.
    auto item = flat::CreateTabItemOptions(items);
    auto vector = items.CreateVector(&item, 1);
    items.Finish(flat::CreateTabControlOptions(items, 0, 0, 50, 20, 0, 0, true, vector));
    control = dynamic_cast<TabControl*>(TabControlReader::getInstance()->createNodeWithFlatBuffers(
        asTable(flatbuffers::GetRoot<flat::TabControlOptions>(items.GetBufferPointer()))));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTabCount(), 1u);
}

TEST_F(TabControlReaderTest, HeaderImagesNeedTheirFileOrCachedFrame) {
    writePng("tab.png", 8, 8);
    writePng("sheet.png", 16, 16);
    writePlist("sheet.plist", oneFrameSheet("framed.png", "sheet.png", 0, 4));
    flatbuffers::FlatBufferBuilder builder;
    const auto* options = tableFromXml<flat::TabHeaderOptions>(TabHeaderReader::getInstance(), R"(
        <Header TitleText="t"><NormalBackFileData Path="tab.png" Type="Normal"/>
          <PressedBackFileData Path="framed.png" Type="MarkedSubImage" Plist="sheet.plist"/>
          <FontResource Path="missing.ttf"/></Header>)",
                                                               &builder);
    // Conversion only records the path and does not need the file. Creating the header below must
    // also cope with this missing font.
    EXPECT_EQ(options->fontResource()->path()->str(), "missing.ttf");
    auto* header =
        dynamic_cast<TabHeader*>(TabHeaderReader::getInstance()->createNodeWithFlatBuffers(asTable(options)));
    ASSERT_NE(header, nullptr);
    // The content size shows whether an image was loaded: the file written above gives a width
    // above zero, while an empty background stays at zero.
    EXPECT_GT(header->getRendererBackground()->getContentSize().width, 0.0f);
    // The sheet's file exists but its frame is not cached: nothing loads.
    EXPECT_EQ(header->getRendererBackgroundSelected()->getContentSize().width, 0.0f);
    // This is the only change between the two headers. The same options table is used again, so
    // the frame that now appears must come from the cache.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    header =
        dynamic_cast<TabHeader*>(TabHeaderReader::getInstance()->createNodeWithFlatBuffers(asTable(options)));
    EXPECT_GT(header->getRendererBackgroundSelected()->getContentSize().width, 0.0f);
}

TEST_F(TabControlReaderTest, TabsTravelThroughSceneFiles) {
    // Unlike controlTable, this path sets no builder by hand, because convertDocument looks after
    // the serializer's state itself.
    const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(
        std::string(R"(
        <GameFile><Content><Content><ObjectData Name="root" ctype="NodeObjectData"><Children>
        <T Name="tabs" ctype="TabControlObjectData">)") +
        kTabItems + "</T></Children></ObjectData></Content></Content></GameFile>");
    ASSERT_FALSE(bytes.empty());
    tree.writeFile("res/tabs.esb", std::string(bytes.begin(), bytes.end()));
    engine::Node* root = engine::SceneLoader::createNodeFromEsbFile("tabs.esb");
    ASSERT_NE(root, nullptr);
    auto* control = dynamic_cast<TabControl*>(root->getChildByName("tabs"));
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->getTabCount(), 2u);
    EXPECT_NE(control->getTabContainer(0)->getChildByName("box"), nullptr);
}

TEST_F(TabControlReaderTest, EveryHeadersSheetFontListsItsSheet) {
    // Seven headers, each with a title font that is a sheet's frame; the
    // last also has a background from another sheet.
    std::string items;
    for (int i = 0; i < 7; ++i) {
        // Adjacent literals are joined before the + is applied, so the first addition already has
        // a std::string on its right. Without that it would try to add two character pointers.
        items += R"(<I ctype="TabItemObjectData"><Header TitleText="t">)"
                 R"(<FontResource Type="MarkedSubImage" Path="font.png" Plist="fonts-)" +
                 std::to_string(i) + R"(.plist"/>)";
        // Only the last header names a second sheet, which shows that a header can contribute its
        // font's sheet and its background's sheet together.
        if (i == 6) {
            items += R"(<NormalBackFileData Type="MarkedSubImage" Path="back.png" Plist="backs.plist"/>)";
        }
        items += "</Header><Container/></I>";
    }
    const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(
        R"(<GameFile><Content><Content><ObjectData Name="root" ctype="NodeObjectData"><Children>)"
        R"(<T Name="tabs" ctype="TabControlObjectData"><Children>)" +
        items + "</Children></T></Children></ObjectData></Content></Content></GameFile>");
    ASSERT_FALSE(bytes.empty());
    const auto* textures = flat::GetSceneRoot(bytes.data())->textures();
    ASSERT_NE(textures, nullptr);
    std::vector<std::string> sheets;
    for (const flatbuffers::String* name : *textures) {
        sheets.push_back(name->str());
    }
    // Seven font sheets and one background sheet make eight names. The order matters too: headers
    // follow the document, and the last header lists its font's sheet before its background's.
    const std::vector<std::string> expected = {"fonts-0.plist", "fonts-1.plist", "fonts-2.plist",
                                               "fonts-3.plist", "fonts-4.plist", "fonts-5.plist",
                                               "fonts-6.plist", "backs.plist"};
    EXPECT_EQ(sheets, expected);
}

} // namespace
} // namespace editor
