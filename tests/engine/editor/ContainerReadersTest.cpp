// The container readers (panels, scroll views, page views, list views) in
// every form: project files converted into options tables, options tables
// applied, and the older export's JSON and binary passes.

#include "engine/editor/readers/LayoutReader.h"
#include "engine/editor/readers/ListViewReader.h"
#include "engine/editor/readers/PageViewReader.h"
#include "engine/editor/readers/ScrollViewReader.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Color3B;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::ListView;
using engine::ui::PageView;
using engine::ui::ScrollView;

// Runs the container widget readers on small inputs and checks the widgets that come out. For
// project files, an XML element becomes an options table in a FlatBufferBuilder and the reader
// makes a node from that table; checking both stages tells a conversion fault from one in applying
// the table. For the older export, one JSON text is held as a document and as a binary tree, and
// the two passes have separate expectations because they fill in some missing members differently.
// Image and sheet files must be written to the fixture's scratch tree before a reader looks for
// them.
class ContainerReadersTest : public EditorFixture {
protected:
    // Widget cannot be deduced from the arguments, so it comes first and callers name it; Options
    // and Reader follow from the arguments. The table pointer handed back lies inside the
    // builder's buffer, so the builder must outlive each use of it. Pass a new builder per call,
    // because the conversion finishes it.
    template <class Widget, class Options, class Reader>
    Widget* fromXml(Reader* reader, const std::string& xml, const Options** table,
                    flatbuffers::FlatBufferBuilder* builder) {
        *table = tableFromXml<Options>(reader, xml.c_str(), builder);
        // A reader that makes a node of another class gives null here rather than a wrongly typed
        // pointer, which is why callers assert on the result before using it.
        return dynamic_cast<Widget*>(reader->createNodeWithFlatBuffers(asTable(*table)));
    }
};

TEST_F(ContainerReadersTest, PanelsFromProjectFiles) {
    // The check gets the table and the widget made from it. An ASSERT inside a check returns from
    // that lambda only, so the loop goes on to the next case, while an ASSERT in the loop body
    // ends the whole test.
    struct Case {
        const char* xml;
        std::function<void(const flat::LayoutOptions*, Layout*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](auto* o, Layout* panel) {
             // An element without attributes still yields a table with its colour, image, inset
             // and size parts present. Colour type 0 becomes NONE on the panel even though the
             // opacity is already 255. The ASSERT lines guard the pointers that are followed right
             // after them.
             EXPECT_EQ(o->colorType(), 0);
             EXPECT_EQ(o->bgColorOpacity(), 255);
             ASSERT_NE(o->colorVector(), nullptr);
             EXPECT_EQ(o->colorVector()->y(), -0.5f);
             ASSERT_NE(o->bgColor(), nullptr);
             EXPECT_EQ(o->bgColor()->a(), 255);
             EXPECT_EQ(o->bgColor()->r(), 0);
             ASSERT_NE(o->backGroundImageData(), nullptr);
             EXPECT_EQ(o->backGroundImageData()->path()->str(), "");
             ASSERT_NE(o->capInsets(), nullptr);
             ASSERT_NE(o->scale9Size(), nullptr);
             EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             EXPECT_EQ(panel->getBackGroundImageFileName(), "");
         }},
        {R"(<O ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300">
              <Size X="80" Y="40"/><FirstColor A="9" R="10" G="20" B="30"/><EndColor R="40" G="50" B="60"/>
              <SingleColor R="1" G="2" B="3"/><ColorVector ScaleX="1" ScaleY="0.25"/></O>)",
         [](auto* o, Layout* panel) {
             // BackColorAlpha is stored in one byte: 300 - 256 = 44. The panel reports the same 44
             // further down, so the value is cut once, in the conversion, and then passed on
             // unchanged.
             EXPECT_EQ(o->bgColorOpacity(), 44) << "the low byte of 300";
             EXPECT_EQ(o->bgStartColor()->a(), 255) << "alpha is not read";
             EXPECT_TRUE(panel->isClippingEnabled());
             // ComboBoxIndex 2 selects the gradient, yet the single colour is applied as well:
             // start, end and solid colours are independent of the chosen type.
             EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
             EXPECT_EQ(panel->getBackGroundStartColor(), Color3B(10, 20, 30));
             EXPECT_EQ(panel->getBackGroundEndColor(), Color3B(40, 50, 60));
             EXPECT_EQ(panel->getBackGroundColor(), Color3B(1, 2, 3));
             EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(1.0f, 0.25f));
             EXPECT_EQ(panel->getBackGroundColorOpacity(), 44);
             EXPECT_EQ(panel->getContentSize(), Size(80, 40)) << "the common size without 9-slice";
         }},
        {R"(<O Scale9Enable="true" Scale9Width="5"><Size X="80" Y="40"/></O>)",
         [](auto* o, Layout* panel) {
             EXPECT_FALSE(o->backGroundScale9Enabled()) << "only \"True\" is true";
             // The lower-case "true" leaves 9-slice off, so the 80 x 40 Size does not reach
             // scale9Size. The cap insets do not depend on the flag: Scale9Width 5 is still
             // written to the table, but the panel stays without 9-slice.
             EXPECT_EQ(o->scale9Size()->width(), 0.0f) << "Size is read only with 9-slice";
             EXPECT_EQ(o->capInsets()->width(), 5.0f);
             EXPECT_FALSE(panel->isBackGroundImageScale9Enabled());
         }},
        {R"(<O Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="3" Scale9Width="4" Scale9Height="5">
              <Size X="70" Y="30"/></O>)",
         [](auto* o, Layout* panel) {
             // With the flag spelled "True" the same Size element now fills scale9Size, and the
             // four Scale9 attributes become the inset rectangle in the order x, y, width, height.
             EXPECT_EQ(o->scale9Size()->width(), 70.0f);
             EXPECT_TRUE(panel->isBackGroundImageScale9Enabled());
             EXPECT_EQ(panel->getBackGroundImageCapInsets(), engine::Rect(2, 3, 4, 5));
             EXPECT_EQ(panel->getContentSize(), Size(70, 30)) << "the scale-9 size";
         }},
        {R"(<O><FileData Type="PlistSubImage" Path="absent-frame.png" Plist="sheet.plist"/></O>)",
         [](auto* o, Layout* panel) {
             // The Type word PlistSubImage turns into resource type 1, which makes the path a
             // sprite frame name instead of a file name. This test loads no sheet holding that
             // frame.
             EXPECT_EQ(o->backGroundImageData()->resourceType(), 1);
             EXPECT_EQ(panel->getBackGroundImageFileName(), "") << "a frame not in the cache stays unset";
         }},
        {R"(<O><FileData Type="Normal" Path="../outside.png"/></O>)",
         [](auto*, Layout* panel) { EXPECT_EQ(panel->getBackGroundImageFileName(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Declared inside the loop so that each case starts with an empty builder, and before the
        // table pointer's use so that the buffer is still there when the check reads the table.
        flatbuffers::FlatBufferBuilder builder;
        const flat::LayoutOptions* o = nullptr;
        Layout* panel = fromXml<Layout>(LayoutReader::getInstance(), c.xml, &o, &builder);
        ASSERT_NE(panel, nullptr);
        c.check(o, panel);
    }
}

TEST_F(ContainerReadersTest, APageViewTableReadsLikeAPanelTable) {
    // The image has to exist before either reader runs, since the last check below wants a
    // background file name that is not empty.
    writePng("bg.png", 12, 12);
    const char* xml = R"(<O ClipAble="True" ComboBoxIndex="1" BackColorAlpha="90"><Size X="60" Y="50"/>
        <SingleColor R="7" G="8" B="9"/><FileData Type="Normal" Path="bg.png"/></O>)";
    // Each conversion finishes its own builder. Both buffers must stay alive to the end, as their
    // bytes are compared and the panel's table is read a second time by the page view reader.
    flatbuffers::FlatBufferBuilder panelBuilder, pageBuilder;
    const flat::LayoutOptions* panelTable = nullptr;
    const flat::LayoutOptions* pageTable = nullptr;
    Layout* panel = fromXml<Layout>(LayoutReader::getInstance(), xml, &panelTable, &panelBuilder);
    PageView* page = fromXml<PageView>(PageViewReader::getInstance(), xml, &pageTable, &pageBuilder);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(page, nullptr);
    // Comparing the finished buffers byte for byte is stricter than comparing fields: a value
    // added to only one of the two conversions, or fields written in another order, can fail here
    // even when the widgets would look alike.
    EXPECT_EQ(std::vector<uint8_t>(panelBuilder.GetBufferPointer(), panelBuilder.GetBufferPointer() + panelBuilder.GetSize()),
              std::vector<uint8_t>(pageBuilder.GetBufferPointer(), pageBuilder.GetBufferPointer() + pageBuilder.GetSize()));
    // And a panel's table given to the page view reader gives the same page view.
    auto* fromPanelTable = dynamic_cast<PageView*>(PageViewReader::getInstance()->createNodeWithFlatBuffers(asTable(panelTable)));
    ASSERT_NE(fromPanelTable, nullptr);
    for (Layout* l : {static_cast<Layout*>(page), static_cast<Layout*>(fromPanelTable)}) {
        EXPECT_TRUE(l->isClippingEnabled());
        EXPECT_EQ(l->getBackGroundColor(), panel->getBackGroundColor());
        EXPECT_EQ(l->getBackGroundColorOpacity(), 90);
        EXPECT_EQ(l->getContentSize(), panel->getContentSize());
        EXPECT_EQ(l->getBackGroundImageFileName(), panel->getBackGroundImageFileName());
        // Without this line the comparison above would also pass if the image had been dropped
        // from the panel and the page views alike, leaving two empty names.
        EXPECT_NE(l->getBackGroundImageFileName(), "");
    }
}

TEST_F(ContainerReadersTest, ScrollViewsFromProjectFiles) {
    struct Case {
        const char* xml;
        std::function<void(const flat::ScrollViewOptions*, ScrollView*)> check;
    };
    const std::vector<Case> cases = {
        {"<O><Size X=\"50\" Y=\"40\"/></O>",
         [](auto* o, ScrollView* view) {
             // The inner size does not follow the Size element: with no InnerNodeSize it falls
             // back to 200 x 300, although the view itself is given 50 x 40. A missing direction
             // word becomes 0, which is NONE.
             EXPECT_EQ(o->innerSize()->width(), 200.0f);
             EXPECT_EQ(o->innerSize()->height(), 300.0f);
             EXPECT_EQ(o->direction(), 0);
             EXPECT_TRUE(o->scrollbarEnabled());
             EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300));
             EXPECT_EQ(view->getDirection(), ScrollView::Direction::NONE);
             EXPECT_TRUE(view->isScrollBarEnabled());
         }},
        {R"(<O ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True"><InnerNodeSize Width="120" Height="90"/></O>)",
         [](auto* o, ScrollView* view) {
             // The direction words map to numbers: Horizontal gives 2 and Vertical_Horizontal
             // gives 3, while an unknown word such as Diagonal ends as 0, just like a missing one.
             EXPECT_EQ(o->direction(), 3);
             EXPECT_TRUE(view->isBounceEnabled());
             EXPECT_EQ(view->getInnerContainerSize(), Size(120, 90));
         }},
        {R"(<O ScrollDirectionType="Horizontal" ScrollDirectionType2="x"/>)",
         [](auto* o, ScrollView* view) {
             // The extra attribute ScrollDirectionType2 shares its beginning with the real one.
             // The value must stay 2, so attribute names have to be matched in full, not by
             // prefix.
             EXPECT_EQ(o->direction(), 2);
             EXPECT_EQ(view->getDirection(), ScrollView::Direction::HORIZONTAL);
         }},
        {R"(<O ScrollDirectionType="Diagonal"/>)", [](auto* o, ScrollView*) { EXPECT_EQ(o->direction(), 0); }},
        {R"(<O BarEnabled="False" BarAutoHide="False" BarAutoHideTime="3"/>)",
         [](auto* o, ScrollView* view) {
             EXPECT_FALSE(o->scrollbarEnabled());
             EXPECT_FALSE(o->scrollbarAutoHide());
             EXPECT_EQ(o->scrollbarAutoHideTime(), 3.0f);
             EXPECT_FALSE(view->isScrollBarEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        const flat::ScrollViewOptions* o = nullptr;
        ScrollView* view = fromXml<ScrollView>(ScrollViewReader::getInstance(), c.xml, &o, &builder);
        ASSERT_NE(view, nullptr);
        c.check(o, view);
    }
    // A table without fields 15 to 17: bars on, auto-hide on, 0.2 s.
    flatbuffers::FlatBufferBuilder builder;
    // Nothing is added to this table, so the scalar getters answer with the schema's defaults, and
    // parts such as the inner size read as null. The reader must therefore cope with null parts,
    // which the node creation below exercises.
    builder.Finish(flat::ScrollViewOptionsBuilder(builder).Finish());
    const auto* o = flatbuffers::GetRoot<flat::ScrollViewOptions>(builder.GetBufferPointer());
    EXPECT_TRUE(o->scrollbarEnabled());
    EXPECT_TRUE(o->scrollbarAutoHide());
    EXPECT_EQ(o->scrollbarAutoHideTime(), 0.2f);
    auto* view = dynamic_cast<ScrollView*>(ScrollViewReader::getInstance()->createNodeWithFlatBuffers(asTable(o)));
    ASSERT_NE(view, nullptr) << "a table missing its always-written fields still gives a view";
    EXPECT_TRUE(view->isScrollBarEnabled());
}

TEST_F(ContainerReadersTest, ListViewsFromProjectFiles) {
    struct Case {
        const char* xml;
        std::function<void(const flat::ListViewOptions*, ListView*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](auto* o, ListView* list) {
             EXPECT_EQ(o->innerSize()->height(), 300.0f);
             EXPECT_EQ(o->colorVector()->y(), -0.5f);
             // A missing DirectionType makes the list horizontal, and the gravity is then taken
             // from the vertical alignment, with TOP as its fallback. The next case shows the same
             // path with Align_Bottom.
             EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL) << "no direction word";
             EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
         }},
        {R"(<O VerticalType="Align_Bottom" ItemMargin="7" BackColorAlpha="300"/>)",
         [](auto* o, ListView* list) {
             EXPECT_EQ(o->bgColorOpacity(), 44);
             EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::BOTTOM);
             EXPECT_EQ(list->getItemsMargin(), 7.0f);
         }},
        {R"(<O DirectionType="Vertical"/>)",
         [](auto*, ListView* list) {
             // For a vertical list the gravity comes from HorizontalType instead and falls back to
             // LEFT when that is missing.
             EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::LEFT);
         }},
        {R"(<O DirectionType="Vertical" HorizontalType="Align_HorizontalCenter"/>)",
         [](auto*, ListView* list) { EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL); }},
        {R"(<O DirectionType="Horizontal" VerticalType="Align_Bottom"/>)",
         [](auto*, ListView* list) {
             // Writing out "Horizontal" differs from leaving the word away: direction and gravity
             // keep what the widget was created with, and Align_Bottom has no effect. Comparing
             // with a new list avoids fixing the constructor's own defaults in this test.
             ListView* fresh = ListView::create();
             EXPECT_EQ(list->getDirection(), fresh->getDirection()) << "neither is set";
             EXPECT_EQ(list->getGravity(), fresh->getGravity());
         }},
        {R"(<O Scale9Enable="True"><Size X="33" Y="44"/></O>)",
         [](auto*, ListView* list) { EXPECT_EQ(list->getContentSize(), Size(33, 44)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        const flat::ListViewOptions* o = nullptr;
        ListView* list = fromXml<ListView>(ListViewReader::getInstance(), c.xml, &o, &builder);
        ASSERT_NE(list, nullptr);
        c.check(o, list);
    }
}

TEST_F(ContainerReadersTest, ABackgroundFileIsNotTakenForACachedFrameOfItsName) {
    writePng("atlas.png", 8, 8);
    writePlist("sheet.plist", oneFrameSheet("ghost.png", "atlas.png", 0, 8));
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    // Proves that the frame really is cached; otherwise the empty name at the end would show
    // nothing. No file called ghost.png is written, only atlas.png, so a Normal reference could
    // find an image solely by wrongly asking the frame cache.
    ASSERT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ghost.png"), nullptr);
    flatbuffers::FlatBufferBuilder builder;
    const flat::ListViewOptions* o = nullptr;
    ListView* list = fromXml<ListView>(ListViewReader::getInstance(),
                                       R"(<O><FileData Type="Normal" Path="ghost.png"/></O>)", &o, &builder);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getBackGroundImageFileName(), "");
}

// --- the older export ----------------------------------------------------

TEST_F(ContainerReadersTest, ColourDefaultsOfTheOlderExportByClass) {
    struct Case {
        const char* name;
        std::function<Layout*()> make;
        // The fallback solid and gradient end colours depend on the widget's class. Only the page
        // view has two different ones here, and the list view has its own blue rather than the
        // scroll view's colour.
        Color3B solid, end;
    };
    const std::vector<Case> cases = {
        {"page view", [] { return PageView::create(); }, Color3B(150, 150, 100), Color3B(255, 150, 100)},
        {"list view", [] { return ListView::create(); }, Color3B(150, 150, 255), Color3B(150, 150, 255)},
        {"scroll view", [] { return ScrollView::create(); }, Color3B(255, 150, 100), Color3B(255, 150, 100)},
        {"panel", [] { return Layout::create(); }, Color3B(150, 200, 255), Color3B(150, 200, 255)},
    };
    // An empty object, so that each colour checked below is the reader's fallback and none comes
    // from the input.
    OlderExport forms("{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* panel = c.make();
        // The panel's own pass, whatever reader its class has.
        LayoutReader::getInstance()->setPropsFromJsonDictionary(panel, forms.doc);
        EXPECT_EQ(panel->getBackGroundColor(), c.solid);
        EXPECT_EQ(panel->getBackGroundStartColor(), Color3B(255, 255, 255));
        EXPECT_EQ(panel->getBackGroundEndColor(), c.end);
        // These fallbacks are not those of project files, where an empty element gives type NONE
        // and opacity 255. Only the vector's y of -0.5 is the same.
        EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(panel->getBackGroundColorOpacity(), 100);
        EXPECT_EQ(panel->getBackGroundColorVector(), Vec2(0.0f, -0.5f));
    }
}

TEST_F(ContainerReadersTest, PanelsOfTheOlderExport) {
    using Older = OlderWidget<Layout, LayoutReader>;
    const Size window = engine::services().winSize;
    struct Case {
        const char* json;
        // Takes one widget per pass, because the two passes do not agree on some missing members
        // and then need separate expected values.
        std::function<void(Layout* fromJson, Layout* fromBinary)> check;
    };
    const std::vector<Case> cases = {
        {R"({"adaptScreen": true, "width": 30, "height": 20})",
         [&](Layout* j, Layout* b) {
             // With adaptScreen on, the window size wins over the 30 x 20 given in the input; the
             // next case turns it off and gets 30 x 20.
             EXPECT_EQ(j->getContentSize(), window);
             EXPECT_EQ(b->getContentSize(), window);
         }},
        {R"({"adaptScreen": false, "width": 30, "height": 20})",
         [](Layout* j, Layout* b) {
             EXPECT_EQ(j->getContentSize(), Size(30, 20));
             EXPECT_EQ(b->getContentSize(), Size(30, 20));
         }},
        {R"({"capInsetsX": 4, "capInsetsWidth": 9})",
         [](Layout* j, Layout* b) {
             const engine::Rect untouched = Layout::create()->getBackGroundImageCapInsets();
             EXPECT_EQ(j->getBackGroundImageCapInsets(), untouched) << "no 9-slice, no insets";
             EXPECT_EQ(b->getBackGroundImageCapInsets(), untouched);
         }},
        {R"({"backGroundScale9Enable": true, "capInsetsX": 4, "capInsetsWidth": 9})",
         [](Layout* j, Layout* b) {
             // The input leaves out the inset y and height. Both passes take y as 0, but the
             // missing height becomes 1 in the JSON pass and 0 in the binary pass.
             EXPECT_EQ(j->getBackGroundImageCapInsets(), engine::Rect(4, 0, 9, 1));
             EXPECT_EQ(b->getBackGroundImageCapInsets(), engine::Rect(4, 0, 9, 0));
         }},
        {R"({"vectorX": 1})",
         [](Layout* j, Layout* b) {
             // Here too the fallback differs: the missing vectorY is -0.5 in the JSON pass and 0
             // in the binary pass.
             EXPECT_EQ(j->getBackGroundColorVector(), Vec2(1.0f, -0.5f));
             EXPECT_EQ(b->getBackGroundColorVector(), Vec2(1.0f, 0.0f));
         }},
        {R"({"layoutType": 2})",
         [](Layout* j, Layout* b) {
             EXPECT_EQ(j->getLayoutType(), Layout::Type::HORIZONTAL);
             EXPECT_EQ(b->getLayoutType(), Layout::Type::HORIZONTAL);
         }},
        {R"({"colorType": 2, "bgColorOpacity": 300, "bgStartColorR": 1, "bgEndColorB": 2, "colorR": 10, "opacity": 77})",
         [](Layout* j, Layout* b) {
             for (Layout* l : {j, b}) {
                 EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
                 EXPECT_EQ(l->getBackGroundColorOpacity(), 44);
                 EXPECT_EQ(l->getBackGroundStartColor().r, 1);
                 EXPECT_EQ(l->getBackGroundEndColor().b, 2);
                 // The plain colour members tint the background image, not the panel's solid
                 // colour. The one "opacity" member is applied twice, to the image and to the
                 // widget itself, whereas bgColorOpacity is separate and is cut from 300 to 44.
                 EXPECT_EQ(l->getBackGroundImageColor().r, 10);
                 EXPECT_EQ(l->getBackGroundImageOpacity(), 77);
                 EXPECT_EQ(l->getOpacity(), 77);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Older forms(c.json);
        // Called without an argument, each pass creates a widget of its own, so neither sees what
        // the other has set.
        c.check(forms.fromJson(), forms.fromBinary());
    }
    // Without "layoutType": the JSON pass keeps the type, the binary pass sets 0.
    Older none(R"({"width": 10})");
    // The widget starts as VERTICAL so that keeping the type and setting 0 give different results.
    // The JSON pass must run first: after the binary pass the type would already be ABSOLUTE and
    // the first expectation could not hold.
    Layout* keep = Layout::create();
    keep->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_EQ(none.fromJson(keep)->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(none.fromBinary(keep)->getLayoutType(), Layout::Type::ABSOLUTE);
}

TEST_F(ContainerReadersTest, BackgroundImagesOfTheOlderExport) {
    writePng("bg.png", 8, 8);
    {
        OlderWidget<Layout, LayoutReader> forms(R"({"width": 10})");
        EXPECT_EQ(forms.fromJson()->getBackGroundImageFileName(), "") << "no image data, no image";
    }
    {
        OlderWidget<Layout, LayoutReader> forms(
            R"({"backGroundImageData": {"path": "bg.png", "plist": "", "resourceType": 0}})");
        EXPECT_EQ(forms.fromJson()->getBackGroundImageFileName(), "bg.png");
        EXPECT_EQ(forms.fromBinary()->getBackGroundImageFileName(), "bg.png");
    }
    {
        OlderWidget<Layout, LayoutReader> forms(
            R"({"backGroundImageData": {"path": "bg", "plist": "", "resourceType": 0}})");
        EXPECT_EQ(forms.fromBinary()->getBackGroundImageFileName(), "") << "two characters read as empty";
    }
    {
        // The file bg.png exists, and the complete reference above loads it. What differs here is
        // that plist and resourceType are missing, and that alone makes the binary pass leave the
        // image unset.
        OlderWidget<Layout, LayoutReader> forms(R"({"backGroundImageData": {"path": "bg.png"}})");
        EXPECT_EQ(forms.fromBinary()->getBackGroundImageFileName(), "") << "a short reference counts as absent";
    }
}

TEST_F(ContainerReadersTest, ScrollAndListViewsOfTheOlderExport) {
    {
        OlderWidget<ScrollView, ScrollViewReader> forms(R"({"width": 80, "height": 60})");
        ScrollView* j = forms.fromJson();
        // The JSON pass falls back to an inner size of 200 x 200 and to vertical scrolling, unlike
        // project files with their 200 x 300 and NONE. The binary pass reads the missing inner
        // size as 0 x 0, and the container then grows to the view's 80 x 60.
        EXPECT_EQ(j->getInnerContainerSize(), Size(200, 200));
        EXPECT_EQ(j->getDirection(), ScrollView::Direction::VERTICAL);
        EXPECT_FALSE(j->isBounceEnabled());
        EXPECT_EQ(forms.fromBinary()->getInnerContainerSize(), Size(80, 60)) << "zero, widened to the view";
    }
    {
        OlderWidget<ScrollView, ScrollViewReader> forms(R"({"direction": 2.7, "bounceEnable": true,
            "innerWidth": 300, "innerHeight": 250})");
        ScrollView* j = forms.fromJson();
        // The fraction of 2.7 is dropped, giving 2. Rounding would give 3, the number for
        // scrolling both ways, so both passes have to truncate.
        EXPECT_EQ(j->getDirection(), ScrollView::Direction::HORIZONTAL);
        EXPECT_TRUE(j->isBounceEnabled());
        ScrollView* b = forms.fromBinary();
        EXPECT_EQ(b->getDirection(), ScrollView::Direction::HORIZONTAL) << "the integer converter";
        EXPECT_TRUE(b->isBounceEnabled());
        EXPECT_EQ(b->getInnerContainerSize(), Size(300, 250));
    }
    {
        OlderWidget<ListView, ListViewReader> forms(R"({})");
        ListView* j = forms.fromJson();
        // The list view's pass builds on the scroll view's, whose fallback direction is vertical,
        // and then applies its own fallback of 2. The order matters: run the other way round, the
        // list would end up vertical.
        EXPECT_EQ(j->getDirection(), ScrollView::Direction::HORIZONTAL) << "1 from the scroll view, then 2";
        EXPECT_EQ(j->getGravity(), ListView::Gravity::TOP);
        EXPECT_EQ(j->getItemsMargin(), 0.0f);
    }
    {
        OlderWidget<ListView, ListViewReader> forms(R"({"direction": 1, "gravity": 2, "itemMargin": 6.5})");
        // With the members written out, both passes must agree. The margin 6.5 is exact in binary
        // floating point, so it can be compared for equality.
        for (ListView* l : {forms.fromJson(), forms.fromBinary()}) {
            EXPECT_EQ(l->getDirection(), ScrollView::Direction::VERTICAL);
            EXPECT_EQ(l->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
            EXPECT_EQ(l->getItemsMargin(), 6.5f);
        }
    }
}

} // namespace
} // namespace editor
