// The GUI reader and the walker of the editor's older UI export: JSON
// documents and their binary twins into widget trees and action lists.

#include "engine/editor/GUIReader.h"
#include "engine/editor/WidgetPropertiesReader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::Widget;

using Walker = WidgetPropertiesReader0300;

// Parses the custom properties of the "Gauge" class: counts calls, keeps
// the last "level".
class GaugeParser : public engine::Ref {
public:
    // Takes the signature that GUIReader::CustomParse is cast from, so a change here has to go
    // with the cast at the registration. The properties arrive already parsed: {"level": 3} leaves
    // level at 3, while a null value, a missing "level" or one that is no integer leaves -1.
    void parse(const std::string& className, Widget* widget, const rapidjson::Value& properties) {
        ++calls;
        lastClass = className;
        lastWidget = widget;
        // IsObject has to be asked first, because rapidjson allows HasMember and the index
        // operator on objects alone; a null value stops at the first test.
        level = properties.IsObject() && properties.HasMember("level") && properties["level"].IsInt()
                    ? properties["level"].GetInt()
                    : -1;
    }
    int calls = 0;
    // Starts at 0, which is neither the 3 of the good document nor the -1 of the bad one, so a
    // parser that was not called cannot pass for either.
    int level = 0;
    std::string lastClass;
    // Kept only to compare addresses with the widget the load returns; it is neither retained nor
    // dereferenced.
    Widget* lastWidget = nullptr;
};

// Runs one document text through the walker in either form, so that a test can loop over false and
// true and hold both to the same expectations.
class OlderExportTest : public EditorFixture {
protected:
    // The widget a document gives, as JSON (binary false) or as its twin.
    Widget* load(const std::string& json, bool binary, const std::string& fileName = "ui/doc.json") {
        // Both forms go to the same entry point with no flag to say which is which, so the walker
        // has to tell them apart by the bytes.
        if (!binary) {
            return Walker::widgetFromBytes(json.data(), json.size(), fileName);
        }
        // The bytes go into a member and not a local, so they are still there after the call
        // returns; the next binary load overwrites them.
        twin = editor_files::binaryJsonFromText(json, true);
        // An EXPECT and not an ASSERT, since gtest's fatal assertions can stand only in functions
        // that return void.
        EXPECT_FALSE(twin.empty()) << json;
        return Walker::widgetFromBytes(reinterpret_cast<const char*>(twin.data()), twin.size(), fileName);
    }
    std::vector<uint8_t> twin;
};

// Contrasts the two kinds of object behind one factory: asking twice for "Layout" must give two
// widgets, asking twice for "LayoutReader" must give the same reader. It then checks which names
// the walker accepts, which is a narrower set than what the factory can make.
TEST_F(OlderExportTest, TheGuiReaderMakesNewWidgetsAgainstOneSharedReader) {
    ASSERT_NE(GUIReader::getInstance(), nullptr);
    // The fixture's director purges the factory: the reader registers again
    // on a miss.
    ASSERT_NE(GUIReader::getInstance()->createObject("Layout"), nullptr);
    engine::ObjectFactory* factory = engine::ObjectFactory::getInstance();
    engine::Ref* a = factory->createObject("Layout");
    engine::Ref* b = factory->createObject("Layout");
    ASSERT_NE(dynamic_cast<Layout*>(a), nullptr);
    EXPECT_NE(a, b);
    engine::Ref* r1 = factory->createObject("LayoutReader");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1, factory->createObject("LayoutReader"));
    // Each name must pass two separate lookups, as a widget class and, with "Reader" appended, as
    // a reader: "Button" and then "ButtonReader".
    for (const char* name : {"Button", "CheckBox", "ImageView", "Text", "TextAtlas", "TextBMFont", "LoadingBar",
                             "Slider", "TextField", "Layout", "ListView", "PageView", "ScrollView"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(Walker::createWidgetByClassName(name), nullptr);
        EXPECT_NE(Walker::findReaderProtocol(std::string(name) + "Reader"), nullptr);
    }
    // Names from files reach no other class, reader or not.
    for (const char* name : {"Node", "Sprite", "SpriteReader", "NodeReader", "LayoutReader", ""}) {
        SCOPED_TRACE(name);
        // "LayoutReader" was made by the factory a few lines above and still gives null here, so
        // the walker cannot simply pass a name from a file on to the factory.
        EXPECT_EQ(Walker::createWidgetByClassName(name), nullptr);
    }
    EXPECT_EQ(Walker::findReaderProtocol("SpriteReader"), nullptr);
}

// The size is held as two entries whose keys are the file name with "width" or "height" appended
// directly, so "ui/menu.json" gives "ui/menu.jsonwidth". Recording the same file again replaces
// both entries, and a file with no record reads as zero.
TEST_F(OlderExportTest, DesignSizesAreRecordedByFileName) {
    GUIReader* gui = GUIReader::getInstance();
    gui->recordDesignSize("ui/menu.json", Size(960, 640));
    EXPECT_EQ(gui->getDesignSizes().at("ui/menu.jsonwidth").asFloat(), 960.0f);
    EXPECT_EQ(gui->getDesignSizes().at("ui/menu.jsonheight").asFloat(), 640.0f);
    gui->recordDesignSize("ui/menu.json", Size(480, 320));
    EXPECT_EQ(gui->getDesignSize("ui/menu.json"), Size(480, 320));
    EXPECT_EQ(gui->getDesignSize("ui/none.json"), Size::ZERO);
}

// Follows a custom class through its whole life: unregistered, registered and loaded in both
// forms, given text that does not parse, and finally cleared.
TEST_F(OlderExportTest, CustomClassesAndTheirProperties) {
    GUIReader* gui = GUIReader::getInstance();
    GaugeParser parser;
    Widget* plain = Widget::create();
    gui->applyCustomProperties("Gauge", plain, rapidjson::Value());
    EXPECT_EQ(parser.calls, 0) << "nothing registered, nothing happens";

    // The factory function makes a PageView, a type that the name "Gauge" does not suggest, so the
    // checks below can show that the widget itself decides what happens next. The parser is passed
    // as a bare pointer and has to stay alive while it is registered.
    gui->registerTypeAndCallback("Gauge", [] { return static_cast<engine::Ref*>(engine::ui::PageView::create()); },
                                 &parser, static_cast<GUIReader::CustomParse>(&GaugeParser::parse));
    // customProperty is a string that itself holds JSON, hence the escaped quotes; the walker
    // parses that inner text before it calls the parser.
    const std::string doc = R"({"widgetTree": {"classname": "Gauge", "options": {"name": "g", "direction": 1,
        "width": 40, "height": 30, "customProperty": "{\"level\": 3}"}, "children": []}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        // Reset for each form, so that the count of 1 below means one call per load and not one
        // over both.
        parser.calls = 0;
        Widget* widget = load(doc, binary);
        auto* pages = dynamic_cast<engine::ui::PageView*>(widget);
        ASSERT_NE(pages, nullptr);
        // The reader is chosen from the widget made and not from the class name in the file; a
        // PageView is served by the list view's reader.
        EXPECT_EQ(Walker::readerNameForWidget(pages), "ListViewReader");
        EXPECT_EQ(pages->getName(), "g");
        EXPECT_EQ(parser.calls, 1);
        EXPECT_EQ(parser.lastClass, "Gauge");
        EXPECT_EQ(parser.lastWidget, widget);
        EXPECT_EQ(parser.level, 3);
    }
    // Text that is no JSON reaches the parser as a null value.
    parser.calls = 0;
    load(R"({"widgetTree": {"classname": "Gauge", "options": {"customProperty": "{level"}}})", false);
    EXPECT_EQ(parser.calls, 1);
    EXPECT_EQ(parser.level, -1);
    // The parser is a local variable while the reader is a shared instance, so the entry is
    // overwritten with nulls before the parser goes out of scope.
    gui->registerTypeAndCallback("Gauge", nullptr, nullptr, nullptr);
}

// The class names in these files differ from the widget types they give: Panel makes a Layout,
// LabelBMFont a TextBMFont, Label a Text and TextButton a Button. Of the six children three are
// dropped: "Sprite" is no accepted class, one node has no class name, and the plain "Button" has
// no options.
TEST_F(OlderExportTest, ClassNamesAndTheirReaders) {
    const std::string doc = R"({"designWidth": 100, "designHeight": 80, "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "width": 50, "height": 40, "colorType": 2, "layoutType": 1},
        "children": [
          {"classname": "LabelBMFont", "options": {"name": "score", "text": "12"}},
          {"classname": "Label", "options": {"name": "title", "text": "Hi"}},
          {"classname": "Sprite", "options": {"name": "nope"}},
          {"options": {"name": "nameless"}},
          {"classname": "Button"},
          {"classname": "TextButton", "options": {"name": "go"}}]}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        auto* root = dynamic_cast<Layout*>(load(doc, binary));
        ASSERT_NE(root, nullptr);
        // colorType 2 and layoutType 1 are options only a layout has, so GRADIENT here and
        // VERTICAL below show that Panel reached the layout's own reader and not just the common
        // one.
        EXPECT_EQ(root->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT) << "the layout reader";
        EXPECT_EQ(root->getLayoutType(), Layout::Type::VERTICAL);
        EXPECT_EQ(root->getContentSize(), Size(50, 40));
        // An ASSERT, since the lookups by name that follow mean little if a dropped node was kept
        // or a good one was lost.
        ASSERT_EQ(root->getChildrenCount(), 3) << "the unusable nodes are skipped, their siblings kept";
        EXPECT_NE(dynamic_cast<engine::ui::TextBMFont*>(root->getChildByName("score")), nullptr);
        EXPECT_NE(dynamic_cast<engine::ui::Text*>(root->getChildByName("title")), nullptr);
        EXPECT_NE(dynamic_cast<engine::ui::Button*>(root->getChildByName("go")), nullptr);
    }
}

// Two results of one design size are kept apart: what the shared reader records for the file, and
// the size a root without its own size takes on.
TEST_F(OlderExportTest, DesignSizesAndZeroSizedRoots) {
    const Size window = engine::services().winSize;
    // The expected values differ on purpose: recorded is what the reader holds for the file
    // afterwards, rootSize what the root widget ends up with. Each case has its own file name, so
    // one case's record cannot satisfy another's check.
    struct Case {
        const char* json;
        const char* file;
        Size recorded;
        Size rootSize;
    };
    // In the first case the width is 0, so the window's size is recorded, yet the root still takes
    // the raw 0 x 640. In the second 960 x 640 serves as both. In the third the root states 10 x
    // 20 itself, and the design size is only recorded.
    const std::vector<Case> cases = {
        {R"({"designWidth": 0, "designHeight": 640, "widgetTree": {"classname": "Panel", "options": {}}})",
         "ui/a.json", window, Size(0, 640)},
        {R"({"designWidth": 960, "designHeight": 640, "widgetTree": {"classname": "Panel", "options": {}}})",
         "ui/b.json", Size(960, 640), Size(960, 640)},
        {R"({"designWidth": 960, "designHeight": 640, "widgetTree": {"classname": "Panel",
            "options": {"width": 10, "height": 20}}})",
         "ui/c.json", Size(960, 640), Size(10, 20)},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.json) + (binary ? " binary" : " json"));
            Widget* root = load(c.json, binary, c.file);
            ASSERT_NE(root, nullptr);
            // Looks at the raw map as well, because this shows that an entry was really written
            // under the file's name before its value is compared.
            EXPECT_EQ(GUIReader::getInstance()->getDesignSizes().count(std::string(c.file) + "width"), 1u);
            EXPECT_EQ(GUIReader::getInstance()->getDesignSize(c.file), c.recorded);
            EXPECT_EQ(root->getContentSize(), c.rootSize);
        }
    }
    // A zero-sized root that is no panel keeps its size.
    Widget* button = load(R"({"designWidth": 960, "designHeight": 640,
        "widgetTree": {"classname": "Button", "options": {"ignoreSize": false}}})", false, "ui/d.json");
    ASSERT_NE(button, nullptr);
    // The design size is handed only to a root that is a panel, so a button without width and
    // height must not grow to 960 x 640.
    EXPECT_NE(button->getContentSize(), Size(960, 640));
    // In the binary form a design size after the tree takes no part in it.
    Widget* late = load(R"({"widgetTree": {"classname": "Panel", "options": {}}, "designWidth": 960,
        "designHeight": 640})", true, "ui/e.json");
    ASSERT_NE(late, nullptr);
    // The tree is finished before the walk meets the design size, so the root has no size to take
    // and stays at 0 x 0.
    EXPECT_EQ(late->getContentSize(), Size(0, 0));
    EXPECT_EQ(GUIReader::getInstance()->getDesignSizes().count("ui/e.jsonwidth"), 1u);
    // The record is made all the same, but it holds the window's size and not the 960 x 640 that
    // came too late.
    EXPECT_EQ(GUIReader::getInstance()->getDesignSize("ui/e.json"), window);
}

// The order of the three loads matters: the frame cache is shared and keeps what it is given, so
// both loads that must add nothing come before the one that succeeds.
TEST_F(OlderExportTest, SpriteSheetsOfJsonDocumentsLieBesideThem) {
    writePng("ui/sheet.png", 8, 8);
    writePlist("ui/sheet.plist", oneFrameSheet("dot.png", "sheet.png", 0, 8));
    auto* cache = engine::SpriteFrameCache::getInstance();
    // The sheet lies in "ui", beside the document. The binary form looks for "sheet.plist" as
    // written, while the JSON form puts the document's folder in front and finds "ui/sheet.plist".
    load(R"({"textures": ["sheet.plist"], "widgetTree": {"classname": "Panel", "options": {}}})", true);
    EXPECT_EQ(cache->getSpriteFrameByName("dot.png"), nullptr) << "binary entries are used unchanged";
    // From "ui/x" the entry would lead to "ui/sheet.plist", which exists, so the missing frame
    // shows that the path was refused and not that the file was absent. The 5 is there as an entry
    // that is no string.
    load(R"({"textures": ["../sheet.plist", 5], "widgetTree": {"classname": "Panel", "options": {}}})", false,
         "ui/x/doc.json");
    EXPECT_EQ(cache->getSpriteFrameByName("dot.png"), nullptr) << "no leaving the resource folders";
    load(R"({"textures": ["sheet.plist"], "widgetTree": {"classname": "Panel", "options": {}}})", false);
    EXPECT_NE(cache->getSpriteFrameByName("dot.png"), nullptr);
}

// Three parents each treat children in their own way: a page view takes panels only, a list view
// takes any of the widgets given here as items, and a button shifts its children by its anchor.
TEST_F(OlderExportTest, ChildrenAreAttachedByTheirParentsKind) {
    const std::string doc = R"({"widgetTree": {"classname": "Panel", "options": {"width": 200, "height": 200},
        "children": [
          {"classname": "PageView", "options": {"name": "pages", "width": 50, "height": 50}, "children": [
            {"classname": "Panel", "options": {"name": "p1"}},
            {"classname": "Text", "options": {"name": "t"}},
            {"classname": "Panel", "options": {"name": "p2"}}]},
          {"classname": "ListView", "options": {"name": "list", "width": 50, "height": 50}, "children": [
            {"classname": "Button", "options": {"name": "b1"}},
            {"classname": "Text", "options": {"name": "t1"}}]},
          {"classname": "Button", "options": {"name": "host", "ignoreSize": false, "width": 40, "height": 20,
                                               "anchorPointX": 0.5, "anchorPointY": 0.5}, "children": [
            {"classname": "Text", "options": {"name": "abs", "x": 10, "y": 10}},
            {"classname": "Text", "options": {"name": "pct", "positionType": 1, "positionPercentX": 0.1,
                                              "positionPercentY": 0.2}}]}]}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        Widget* root = load(doc, binary);
        ASSERT_NE(root, nullptr);
        auto* pages = dynamic_cast<engine::ui::PageView*>(root->getChildByName("pages"));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->getItems().size(), 2u) << "the text is no page";
        auto* list = dynamic_cast<engine::ui::ListView*>(root->getChildByName("list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getItems().size(), 2u);
        Widget* host = dynamic_cast<Widget*>(root->getChildByName("host"));
        ASSERT_NE(host, nullptr);
        // The shift is worked out from this size, so the test stops here if it is wrong.
        ASSERT_EQ(host->getContentSize(), Size(40, 20));
        auto* abs = dynamic_cast<Widget*>(host->getChildByName("abs"));
        ASSERT_NE(abs, nullptr);
        // The button is 40 x 20 with its anchor at 0.5, 0.5, which is 20, 10 in points; the
        // child's 10, 10 becomes 30, 20.
        EXPECT_EQ(abs->getPosition(), Vec2(30, 20)) << "moved by the button's anchor in points";
        auto* pct = dynamic_cast<Widget*>(host->getChildByName("pct"));
        ASSERT_NE(pct, nullptr);
        // A position in percent is moved by the anchor's fraction and not by points: 0.1 + 0.5
        // gives 0.6, and 0.2 + 0.5 gives 0.7 below. Float sums of such fractions may be off in the
        // last bits, hence the tolerance.
        EXPECT_NEAR(pct->getPositionPercent().x, 0.6f, 1e-6f);
        EXPECT_NEAR(pct->getPositionPercent().y, 0.7f, 1e-6f);
    }
}

// Compares two widget trees node by node.
void expectSameTree(engine::Node* a, engine::Node* b, const std::string& path) {
    // The traces of the outer calls are still in force during the recursion, so a mismatch in the
    // scroll view's row is reported with "root", "root/scroll" and "root/scroll/row".
    SCOPED_TRACE(path);
    // Once this holds, testing one side for null covers both. A failed ASSERT leaves only this
    // call; the caller goes on to the next sibling.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) {
        return;
    }
    // typeid on the dereferenced pointers compares the actual classes, so a Layout in one tree and
    // a ScrollView in the other would not pass as two nodes.
    EXPECT_EQ(typeid(*a), typeid(*b));
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_EQ(a->getContentSize(), b->getContentSize());
    EXPECT_EQ(a->getAnchorPoint(), b->getAnchorPoint());
    EXPECT_EQ(a->getTag(), b->getTag());
    EXPECT_EQ(a->isVisible(), b->isVisible());
    EXPECT_EQ(a->getOpacity(), b->getOpacity());
    if (auto* wa = dynamic_cast<Widget*>(a)) {
        EXPECT_EQ(wa->getActionTag(), dynamic_cast<Widget*>(b)->getActionTag());
    }
    if (auto* la = dynamic_cast<Layout*>(a)) {
        auto* lb = dynamic_cast<Layout*>(b);
        EXPECT_EQ(la->getBackGroundColorType(), lb->getBackGroundColorType());
        EXPECT_EQ(la->getBackGroundColor(), lb->getBackGroundColor());
        EXPECT_EQ(la->isClippingEnabled(), lb->isClippingEnabled());
    }
    // Has to stop on a difference, because the loop indexes both child lists with the count of the
    // first.
    ASSERT_EQ(a->getChildrenCount(), b->getChildrenCount());
    for (ssize_t i = 0; i < a->getChildrenCount(); ++i) {
        expectSameTree(a->getChildren().at(i), b->getChildren().at(i), path + "/" + a->getChildren().at(i)->getName());
    }
}

// Loads one document in both forms under the same file name and compares what each leaves behind:
// the widget tree, the list of actions and the recorded design size.
TEST_F(OlderExportTest, AJsonExportAndItsBinaryTwinGiveTheSameTreeAndActions) {
    // Every key the two passes default differently is written out.
    const std::string doc = R"({"designWidth": 320, "designHeight": 240, "textures": [],
      "widgetTree": {"classname": "Panel", "options": {"name": "root", "tag": 1, "colorType": 1, "bgColorR": 20,
        "bgColorG": 30, "bgColorB": 40, "bgColorOpacity": 255, "clipAble": true, "actiontag": 1},
        "children": [
          {"classname": "Button", "options": {"name": "play", "x": 100, "y": 60, "tag": 4, "actiontag": 7,
                                              "ignoreSize": false, "width": 80, "height": 30, "text": "Play"}},
          {"classname": "ScrollView", "options": {"name": "scroll", "tag": 5, "x": 10, "y": 10, "width": 90,
                                                  "height": 90, "innerWidth": 90, "innerHeight": 300,
                                                  "direction": 1, "bounceEnable": true, "actiontag": 8,
                                                  "clipAble": true, "colorType": 1, "bgColorR": 1,
                                                  "bgColorG": 2, "bgColorB": 3, "bgColorOpacity": 255},
           "children": [{"classname": "Panel", "options": {"name": "row", "tag": 6, "width": 90, "height": 40,
                                                           "colorType": 2, "bgColorR": 4, "bgColorG": 5,
                                                           "bgColorB": 6, "bgColorOpacity": 255}}]},
          {"classname": "Label", "options": {"name": "caption", "tag": 7, "text": "Hello", "fontSize": 20,
                                             "x": 160, "y": 200, "opacity": 200, "visible": false}}]},
      "animation": {"actionlist": [
        {"name": "pulse", "loop": true, "unittime": 0.05, "actionnodelist": [
          {"ActionTag": 7, "actionframelist": [{"frameid": 0, "scalex": 1, "scaley": 1},
                                               {"frameid": 20, "scalex": 1.5, "scaley": 1.5}]}]},
        {"name": "fade", "unittime": 0.1, "actionnodelist": [
          {"ActionTag": 8, "actionframelist": [{"frameid": 0, "opacity": 0}, {"frameid": 10, "opacity": 255}]}]}]}})";
    auto* manager = ActionManagerEx::getInstance();
    Widget* fromJson = load(doc, false, "ui/twin.json");
    ASSERT_NE(fromJson, nullptr);
    // A copy of the values worth comparing. The second load writes under the same name, so the
    // first load's action objects cannot be relied on afterwards.
    struct Action {
        std::string name;
        bool loop;
        float unit, total;
        size_t nodes;
    };
    auto actions = [&] {
        std::vector<Action> out;
        // The document was loaded as "ui/twin.json", but its actions are listed under the bare
        // file name without the folder.
        const auto* list = manager->getActionList("twin.json");
        // No list gives an empty result, which the count of 2 below turns into a plain test
        // failure.
        if (list) {
            for (ActionObject* a : *list) {
                out.push_back({a->getName(), a->getLoop(), a->getUnitTime(), a->getTotalTime(),
                               size_t(a->getActionNodes().size())});
            }
        }
        return out;
    };
    // Has to be taken before the binary load, which puts its own actions under the same name.
    const std::vector<Action> jsonActions = actions();
    // Fixes the count at 2, so that the comparison below cannot succeed with two empty lists.
    ASSERT_EQ(jsonActions.size(), 2u);
    Widget* fromBinary = load(doc, true, "ui/twin.json");
    ASSERT_NE(fromBinary, nullptr);
    const std::vector<Action> binaryActions = actions();
    expectSameTree(fromJson, fromBinary, "root");
    // Equal counts also mean that the second load replaced the actions of the first; had it added
    // to them, there would be 4 here.
    ASSERT_EQ(binaryActions.size(), jsonActions.size());
    for (size_t i = 0; i < jsonActions.size(); ++i) {
        EXPECT_EQ(binaryActions[i].name, jsonActions[i].name);
        EXPECT_EQ(binaryActions[i].loop, jsonActions[i].loop);
        // Values such as 0.05 have no exact float, so the two forms are compared within a few
        // units in the last place and not bit by bit.
        EXPECT_FLOAT_EQ(binaryActions[i].unit, jsonActions[i].unit);
        EXPECT_FLOAT_EQ(binaryActions[i].total, jsonActions[i].total);
        EXPECT_EQ(binaryActions[i].nodes, jsonActions[i].nodes);
    }
    EXPECT_EQ(GUIReader::getInstance()->getDesignSize("ui/twin.json"), Size(320, 240));
}

// Each text breaks a different expectation: no bytes, an unfinished object, a root that is no
// object, a tree that is no object, a class name that is no string, a panel without options, and
// an unknown class. The last two would only be skipped as children, but as the root they leave
// nothing to return.
TEST_F(OlderExportTest, DamagedDocumentsGiveNoWidget) {
    const std::vector<std::string> damaged = {
        "", "{", "[]", R"({"widgetTree": 5})", R"({"widgetTree": {"classname": 5, "options": {}}})",
        R"({"widgetTree": {"classname": "Panel"}})", R"({"widgetTree": {"classname": "Nope", "options": {}}})",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Walker::widgetFromBytes(text.data(), text.size(), "bad.json"), nullptr);
    }
    // The hex escape ends at the "g" because that is no hex digit. A word beginning with a to f in
    // its place would be read as part of the escape.
    const char junk[] = "\x01\x02garbage that is no binary tree at all";
    EXPECT_EQ(Walker::widgetFromBytes(junk, sizeof junk, "bad.json"), nullptr);
    // A path that leaves the resource folders and a file that is not there look the same to the
    // caller: both give null.
    EXPECT_EQ(Walker::widgetFromFile("../outside.json"), nullptr);
    EXPECT_EQ(Walker::widgetFromFile("missing.json"), nullptr);
}

TEST_F(OlderExportTest, TreesNestedPastTheLimitAreRefusedWhole) {
    // Each widget takes an object and its children array: the document's
    // own object and the tree's widgets nest 1 + 2 x levels deep.
    const auto document = [](int levels) {
        return R"({"widgetTree": )" +
               deepnesting::nested(levels, R"({"classname": "Panel", "options": {}, "children": [)", "",
                                   "]}") +
               "}";
    };
    // The division rounds down, so this is the largest count that fits. With a limit of 100, (100
    // - 1) / 2 is 49 levels and a depth of 99; one level more would make 101.
    const int deepest = (engine::kMaxNesting - 1) / 2;
    const std::string within = document(deepest);
    Widget* root = Walker::widgetFromBytes(within.data(), within.size(), "within.json");
    ASSERT_NE(root, nullptr);
    int levels = 0;
    // Each level holds at most one child, so following the first child visits the whole tree. The
    // count shows that nothing was cut off just inside the limit.
    for (engine::Node* n = root; n; n = n->getChildrenCount() ? n->getChildren().at(0) : nullptr) {
        ++levels;
    }
    EXPECT_EQ(levels, deepest);

    const std::string past = document(deepest + 1);
    // The load runs inside logOf so that its messages are caught; the refusal has to name both the
    // kind of document and the file.
    const std::string logged = deepnesting::logOf(
        [&] { EXPECT_EQ(Walker::widgetFromBytes(past.data(), past.size(), "deep.json"), nullptr); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "UI export", "deep.json"));
}

} // namespace
} // namespace editor
