/*
 * Checks that widget options reach a widget correctly through the four routes the reader offers:
 * older JSON, older binary, project XML turned into a FlatBuffers table, and scene tables built
 * from records. Older options are written once as JSON text and run through both older passes, so
 * agreements and deliberate differences between them show side by side. Most of the calls go to
 * one shared reader instance whose working values outlive a pass, which is why leftovers from an
 * earlier widget are tested too. A small derived reader exercises the start, per-key and finish
 * steps that subclasses use.
 */
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/ComExtensionData.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/renderer/EngineServices.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace editor {
namespace {

using namespace testing_editor;
using engine::ui::Widget;

using WidgetReaderTest = EditorFixture;

// Applies one options object through both older forms: the JSON pass and the
// binary pass over the same document's binary tree.
struct BothForms : OlderExport {
    explicit BothForms(const std::string& json) : OlderExport(json) {}
    // Each call makes a new widget, so values set by one pass can't hide a key that the other pass
    // failed to read.
    Widget* fromJson() {
        Widget* widget = Widget::create();
        WidgetReader::getInstance()->setPropsFromJsonDictionary(widget, doc);
        return widget;
    }
    // Reads the tree from its root node. The loader goes along with the node because names, values
    // and children are looked up through it.
    Widget* fromBinary() {
        Widget* widget = Widget::create();
        WidgetReader::getInstance()->setPropsFromBinary(widget, &loader, loader.getRootNode());
        return widget;
    }
};

// The keys here mean the same in both forms. scaleY is left out on purpose: with only scaleX given
// as 2, the vertical scale must stay at 1.
TEST_F(WidgetReaderTest, CommonKeysOfTheOlderExportInBothForms) {
    BothForms forms(R"({"name": "w", "tag": 3, "actiontag": 8, "x": 5, "y": 6, "scaleX": 2, "rotation": 30,
                        "visible": false, "ZOrder": 4})");
    for (Widget* widget : {forms.fromJson(), forms.fromBinary()}) {
        EXPECT_EQ(widget->getName(), "w");
        EXPECT_EQ(widget->getTag(), 3);
        EXPECT_EQ(widget->getActionTag(), 8);
        EXPECT_EQ(widget->getPosition(), engine::Vec2(5, 6));
        EXPECT_EQ(widget->getScaleX(), 2.0f);
        EXPECT_EQ(widget->getScaleY(), 1.0f);
        EXPECT_EQ(widget->getRotation(), 30.0f);
        EXPECT_FALSE(widget->isVisible());
        EXPECT_EQ(widget->getLocalZOrder(), 4);
    }
}

TEST_F(WidgetReaderTest, EachFormKeepsItsOwnRules) {
    struct Case {
        const char* json;
        // Receives the widgets from the JSON and binary passes, in that order. A case that
        // concerns one form leaves the other parameter unnamed.
        std::function<void(Widget* fromJson, Widget* fromBinary)> check;
    };
    // Each entry pairs an options object with its expected results. Several entries pin down
    // differences between the passes, so making the two agree would break them.
    const std::vector<Case> cases = {
        {R"({"ignoreSize": false, "width": 100, "height": 20, "adaptScreen": false})",
         [](Widget* j, Widget* b) {
             EXPECT_EQ(j->getContentSize(), engine::Size(100, 20));
             EXPECT_EQ(b->getContentSize(), engine::Size(100, 20));
         }},
        {R"({"width": 100, "height": 20, "adaptScreen": true})",
         [](Widget* j, Widget*) { EXPECT_EQ(j->getContentSize(), engine::services().winSize); }},
        {R"({"tag": 1})",
         [](Widget* j, Widget* b) {
             // With no name key at all, the JSON pass supplies a name of its own.
             EXPECT_EQ(j->getName(), "default");
             EXPECT_EQ(b->getName(), ""); // the binary form names only what it holds
         }},
        {R"({"name": ""})",
         [](Widget* j, Widget* b) {
             // A name that is present but empty gives the reverse of the absent case: JSON keeps
             // it as written, while the binary pass replaces it with "default".
             EXPECT_EQ(j->getName(), "");
             EXPECT_EQ(b->getName(), "default");
         }},
        {R"({"touchAble": "1"})",
         [](Widget* j, Widget* b) {
             EXPECT_FALSE(j->isTouchEnabled()); // JSON wants true
             EXPECT_TRUE(b->isTouchEnabled());
         }},
        {R"({"touchAble": "true"})", [](Widget*, Widget* b) { EXPECT_FALSE(b->isTouchEnabled()); }},
        {R"({"touchAble": true})",
         [](Widget* j, Widget* b) {
             // A real boolean is the one spelling among these cases that enables touch in both
             // forms. The string "1" works just for binary, and the string "true" does not work
             // there.
             EXPECT_TRUE(j->isTouchEnabled());
             EXPECT_TRUE(b->isTouchEnabled());
         }},
        {R"({"layoutParameter": {"gravity": 2, "marginLeft": 3}})",
         [](Widget* j, Widget* b) {
             // Gravity and margin alone are not enough: without a type key no layout parameter is
             // attached.
             EXPECT_EQ(j->getLayoutParameter(), nullptr);
             EXPECT_EQ(b->getLayoutParameter(), nullptr);
         }},
        {R"({"layoutParameter": {"type": 1, "gravity": 2, "marginLeft": 3, "marginDown": 4}})",
         [](Widget* j, Widget* b) {
             // Type 1 selects the linear parameter. Margins that are not given become 0, so left 3
             // and down 4 yield (3, 0, 0, 4).
             for (Widget* w : {j, b}) {
                 auto* p = dynamic_cast<engine::ui::LinearLayoutParameter*>(w->getLayoutParameter());
                 // A failed ASSERT returns from this lambda alone, which prevents the null
                 // dereference below and still lets the remaining cases run.
                 ASSERT_NE(p, nullptr);
                 EXPECT_EQ(int(p->getGravity()), 2);
                 EXPECT_EQ(p->getMargin(), engine::ui::Margin(3, 0, 0, 4));
             }
         }},
        {R"({"layoutParameter": {"type": 2, "relativeName": "r", "relativeToName": "t", "align": 5}})",
         [](Widget* j, Widget* b) {
             // Type 2 selects the relative parameter, which carries two names: its own, "r", and
             // that of the widget it refers to, "t".
             for (Widget* w : {j, b}) {
                 auto* p = dynamic_cast<engine::ui::RelativeLayoutParameter*>(w->getLayoutParameter());
                 ASSERT_NE(p, nullptr);
                 EXPECT_EQ(p->getRelativeName(), "r");
                 EXPECT_EQ(p->getRelativeToWidgetName(), "t");
                 EXPECT_EQ(int(p->getAlign()), 5);
             }
         }},
    };
    for (const Case& c : cases) {
        // Adds the options text to any failure message, since the checks in the table share this
        // one call site.
        SCOPED_TRACE(c.json);
        BothForms forms(c.json);
        // C++ does not fix which argument is evaluated first, so a check must not depend on the
        // order of the two passes.
        c.check(forms.fromJson(), forms.fromBinary());
    }
}

TEST_F(WidgetReaderTest, TheBinaryPassStartsFromClearedWorkingValues) {
    // Widgets start ignoring their size: the stored size applies once that is off.
    BothForms first(R"({"ignoreSize": false, "width": 50, "height": 60, "x": 9})");
    BothForms second(R"({"tag": 2})");
    // This pass must run first: it leaves 50, 60 and 9 as the values that could leak into the
    // second widget.
    Widget* a = first.fromBinary();
    // Shows that the first size was really read. Without this, the zero size expected below would
    // prove little.
    EXPECT_EQ(a->getContentSize(), engine::Size(50, 60));
    Widget* b = Widget::create();
    b->setIgnoreSize(false);
    // Position and opacity get values that differ from the first widget's x of 9 and from full
    // opacity, so a leak or a reset would be visible.
    b->setPosition(engine::Vec2(7, 8));
    b->setOpacity(90);
    // Calls the reader directly because fromBinary would create a fresh widget instead of using
    // the prepared one.
    WidgetReader::getInstance()->setPropsFromBinary(b, &second.loader, second.loader.getRootNode());
    // Size is not kept the way position is: with no width or height in the options, the pass
    // applies 0 by 0.
    EXPECT_EQ(b->getContentSize(), engine::Size(0, 0)); // nothing of the first widget
    EXPECT_EQ(b->getSizePercent(), engine::Vec2::ZERO);
    EXPECT_EQ(b->getPosition(), engine::Vec2(7, 8)); // its own position is kept
    EXPECT_EQ(b->getOpacity(), 90);
    EXPECT_EQ(b->getColor(), engine::Color3B(255, 255, 255));
}

// A derived reader's key loop, with the eight keys the base offers it.
class ColourKeysReader : public WidgetReader {
public:
    // The start call comes before any key and the finish call after the last one, so the keys are
    // handled inside one pass over the widget.
    void read(Widget* widget, BinaryJsonLoader* loader, const BinaryJsonNode* options) {
        startBinaryWidgetProperties(widget);
        const BinaryJsonNode* children = options->getChildren(loader);
        // Testing children in the condition makes a null child array skip the loop, and the finish
        // call still runs.
        for (int i = 0; children && i < options->getChildCount(); ++i) {
            // The return value tells whether the base recognised the key. A derived reader handles
            // its own keys where this is false.
            if (!setColorPropFromBinaryKey(widget, children[i].getName(loader),
                                           children[i].getValue(loader))) {
                unknown.push_back(children[i].getName(loader));
            }
        }
        finishBinaryWidgetProperties(widget);
    }
    // Names the base refused, in document order. Nothing clears the list, so a second read on the
    // same reader would append to it.
    std::vector<std::string> unknown;
};

TEST_F(WidgetReaderTest, DerivedReadersReadTheEightColourKeys) {
    BothForms forms(R"({"opacity": 128, "colorR": 10, "colorG": 20, "colorB": 30, "flipX": "1", "flipY": "0",
                        "anchorPointX": 0.25, "anchorPointY": 0.75, "own": 1})");
    ColourKeysReader reader;
    Widget* widget = Widget::create();
    reader.read(widget, &forms.loader, forms.loader.getRootNode());
    EXPECT_EQ(widget->getOpacity(), 128);
    EXPECT_EQ(widget->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_TRUE(widget->isFlippedX());
    EXPECT_FALSE(widget->isFlippedY());
    EXPECT_EQ(widget->getAnchorPoint(), engine::Vec2(0.25f, 0.75f));
    // Finding exactly one leftover also proves that the other eight keys were accepted.
    EXPECT_EQ(reader.unknown, (std::vector<std::string>{"own"}));

    Widget* json = forms.fromJson();
    // In the JSON form colours are a separate call made after the common properties, not part of a
    // key loop.
    WidgetReader::getInstance()->setColorPropsFromJsonDictionary(json, forms.doc);
    EXPECT_EQ(json->getOpacity(), 128);
    EXPECT_EQ(json->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_EQ(json->getAnchorPoint(), engine::Vec2(0.25f, 0.75f));
    EXPECT_FALSE(json->isFlippedX()); // JSON wants a bool
}

TEST_F(WidgetReaderTest, ColourPropsFromJsonKeepWhatIsAbsent) {
    rapidjson::Document doc;
    doc.Parse(R"({"colorG": 0, "anchorPointY": 1})");
    Widget* widget = Widget::create();
    widget->setOpacity(77);
    widget->setAnchorPoint(engine::Vec2(0.3f, 0.3f));
    WidgetReader::getInstance()->setColorPropsFromJsonDictionary(widget, doc);
    EXPECT_EQ(widget->getOpacity(), 77);
    // Channels merge one by one: green is present as 0 and is applied, while red and blue keep the
    // widget's 255.
    EXPECT_EQ(widget->getColor(), engine::Color3B(255, 0, 255));
    // The anchor merges per axis as well, and the integer 1 is accepted as 1.0.
    EXPECT_EQ(widget->getAnchorPoint(), engine::Vec2(0.3f, 1.0f));
}

TEST_F(WidgetReaderTest, ResourcePathsByTypeAndForm) {
    GUIReader::getInstance()->setFilePath("ui/");
    BothForms forms(R"({"file": ["ab"], "long": ["pic.png"], "short": "ab"})");
    WidgetReader& reader = *WidgetReader::getInstance();
    // Type 0 puts the reader's file path in front, type 1 returns the text unchanged, and another
    // type or a missing key gives an empty string.
    EXPECT_EQ(reader.getResourcePathFromJson(forms.doc, "short", 0), "ui/ab");
    EXPECT_EQ(reader.getResourcePathFromJson(forms.doc, "short", 1), "ab");
    EXPECT_EQ(reader.getResourcePathFromJson(forms.doc, "short", 2), "");
    EXPECT_EQ(reader.getResourcePathFromJson(forms.doc, "missing", 0), "");
    // Members are indexed in document order: 0 is "file" and 1 is "long".
    const BinaryJsonNode* members = forms.loader.getRootNode()->getChildren(&forms.loader);
    ASSERT_NE(members, nullptr);
    // The two-character path "ab" gives nothing in the binary form, although the JSON form turns
    // the same text into "ui/ab".
    EXPECT_EQ(reader.getResourcePathFromBinary(&forms.loader, &members[0], 0), "");
    EXPECT_EQ(reader.getResourcePathFromBinary(&forms.loader, &members[1], 0), "ui/pic.png");
    EXPECT_EQ(reader.getResourcePathFromBinary(&forms.loader, &members[1], 1), "pic.png");
    EXPECT_EQ(reader.getResourcePathFromBinary(&forms.loader, &members[1], 3), "");
    // The path was set on a shared instance, so it is put back here rather than left for later
    // tests.
    GUIReader::getInstance()->setFilePath("");
}

TEST_F(WidgetReaderTest, ProjectFileElementsConvertWithCallbacks) {
    struct Case {
        const char* xml;
        std::function<void(const flat::NodeOptions*)> check;
    };
    const std::vector<Case> cases = {
        {"<ObjectData/>",
         [](auto* o) {
             // FlatBuffers returns null for a string that was never written. An element without
             // attributes must still write these as empty strings, so that readers can use them
             // without a null check.
             for (const flatbuffers::String* s :
                  {o->name(), o->customProperty(), o->frameEvent(), o->callBackType(), o->callBackName(),
                   o->layoutComponent()->horizontalEdge(), o->layoutComponent()->verticalEdge()}) {
                 ASSERT_NE(s, nullptr);
                 EXPECT_EQ(s->str(), "");
             }
             EXPECT_FALSE(o->ignoreSize());
             EXPECT_EQ(o->scale()->y(), 1.0f);
         }},
        {R"(<O CallBackType="Click" CallBackName="go" VisibleForFrame="False" FlipX="true"/>)",
         [](auto* o) {
             EXPECT_EQ(o->callBackType()->str(), "Click");
             EXPECT_EQ(o->callBackName()->str(), "go");
             EXPECT_FALSE(o->visible());
             // The spelling matters: lower-case "true" does not switch the flip on.
             EXPECT_FALSE(o->flipX());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Declared outside the call so that it outlives the check, which reads the table built
        // with it.
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::NodeOptions>(WidgetReader::getInstance(), c.xml, &builder));
    }
}

TEST_F(WidgetReaderTest, SceneFileOptionsApplyToAWidget) {
    editor_files::NodeRecord record;
    record.options.name = "button";
    record.options.position = {3, 4};
    record.options.scale = {1.5f, 0.5f};
    record.options.anchorPoint = {0.5f, 0.5f};
    record.options.size = {20, 10};
    record.options.alpha = 200;
    // Alpha comes first here, so the colour is (1, 2, 3). The widget's opacity is taken from the
    // separate alpha value of 200, not from this 255.
    record.options.color = {255, 1, 2, 3};
    record.options.tag = 6;
    record.options.actionTag = 12;
    record.options.touchEnabled = true;
    record.options.ignoreSize = true;
    record.options.flipY = true;
    record.options.callBackType = "Touch";
    record.options.callBackName = "press";
    record.options.customProperty = "data";
    record.options.layout = editor_files::LayoutOptions{};
    BuiltTable built = optionsOf(record);
    // The cast checks that the created node really is a widget; a null result or another node type
    // both stop at the assertion.
    auto* widget = dynamic_cast<Widget*>(WidgetReader::getInstance()->createNodeWithFlatBuffers(built.table));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "button");
    EXPECT_EQ(widget->getPosition(), engine::Vec2(3, 4));
    EXPECT_EQ(widget->getScaleX(), 1.5f);
    EXPECT_EQ(widget->getScaleY(), 0.5f);
    EXPECT_EQ(widget->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getContentSize(), engine::Size(20, 10));
    EXPECT_EQ(widget->getOpacity(), 200);
    EXPECT_EQ(widget->getColor(), engine::Color3B(1, 2, 3));
    EXPECT_EQ(widget->getTag(), 6);
    EXPECT_EQ(widget->getActionTag(), 12);
    EXPECT_TRUE(widget->isTouchEnabled());
    // The record asks for ignoreSize, yet the widget ends with it off, and the stored 20 by 10
    // size holds.
    EXPECT_FALSE(widget->isIgnoreSize());
    EXPECT_FALSE(widget->isUnifySizeEnabled());
    EXPECT_TRUE(widget->isLayoutComponentEnabled());
    EXPECT_TRUE(widget->isFlippedY());
    EXPECT_EQ(widget->getCallbackType(), "Touch");
    EXPECT_EQ(widget->getCallbackName(), "press");
    // The custom property is kept in a component found by name, which also holds its own copy of
    // the action tag.
    auto* data = dynamic_cast<ComExtensionData*>(widget->getComponent(ComExtensionData::kComponentName));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getCustomProperty(), "data");
    EXPECT_EQ(data->getActionTag(), 12);
}

} // namespace
} // namespace editor
