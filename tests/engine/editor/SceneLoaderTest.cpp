/*
 * Writes small scene files from node records, loads them through SceneLoader and looks at the
 * trees that come back. The record helpers at the top nest into each other to describe a tree. The
 * tests then cover the choice of loader, the order of building, sheets, damaged bytes and embedded
 * files. A handler class and its reader, registered with the loader, show which node the callbacks
 * of a file bind to. The loader is a shared instance, so its handler stack carries over from one
 * load to the next. The last test compares drawn pixels.
 */
#include "engine/editor/SceneLoader.h"

#include "engine/editor/ComExtensionData.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Widget.h"

#include "tests/engine/editor/EditorPixelSupport.h"
#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

namespace editor {
namespace {

using namespace testing_editor;
using editor_files::NodeRecord;
using engine::SceneLoader;

// Children are taken by value and moved in, so calls can be nested to write a tree in one
// expression.
NodeRecord node(const std::string& name, std::vector<NodeRecord> children = {}) {
    NodeRecord record;
    record.options.name = name;
    record.children = std::move(children);
    return record;
}

// Works on its own copy of the record and returns it, so it can wrap node() in place. A custom
// name that is not empty takes precedence over the class name when the loader looks for a reader.
NodeRecord withClass(NodeRecord record, const std::string& className, const std::string& custom = "") {
    record.className = className;
    record.customClassName = custom;
    return record;
}

// The tag 42 marks the project node itself, so a test can see that it survives when the named file
// is put in.
NodeRecord project(const std::string& name, const std::string& file) {
    NodeRecord record = withClass(node(name), "ProjectNode");
    record.projectFile = file;
    record.options.tag = 42;
    return record;
}

// Lists direct children only, in the order the parent holds them, so a comparison checks order as
// well as presence.
std::vector<std::string> childNames(engine::Node* parent) {
    std::vector<std::string> names;
    for (engine::Node* child : parent->getChildren()) {
        names.push_back(child->getName());
    }
    return names;
}

using SceneLoaderTest = EditorFixture;

// The same bytes are written under every name, so only the name can explain a different outcome.
// The last suffix counts and has to be a lower-case ".esb": "two.dots.esb" loads, "scene.esb.json"
// does not.
TEST_F(SceneLoaderTest, TheSuffixChoosesTheLoader) {
    NodeRecord root = node("root");
    std::vector<uint8_t> bytes = editor_files::writeSceneFile({}, &root);
    for (const char* name : {"scene.esb", "scene.ESB", "scene", "two.dots.esb", "scene.esb.json"}) {
        tree.writeFile(std::string("res/") + name, std::string(bytes.begin(), bytes.end()));
    }
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {{"scene.esb", true}, {"scene.ESB", false}, {"scene", false}, {"two.dots.esb", true},
                 {"scene.esb.json", false}, {"missing.esb", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* loaded = SceneLoader::createNode(c.name);
        EXPECT_EQ(loaded != nullptr, c.loads);
        if (loaded) {
            EXPECT_EQ(loaded->getName(), "root");
        }
    }
}

// One tree holds the ways in which a reader is or is not found, and the callback's log is compared
// with the tree that results. A skipped node takes its whole subtree with it but leaves its
// siblings alone.
TEST_F(SceneLoaderTest, RecordsAreBuiltDepthFirstAndUnknownReadersSkipped) {
    NodeRecord root = node("root", {
        node("a", {node("a1"), node("a2")}),
        withClass(node("gadget"), "Gadget"),                  // no reader of that name: skipped
        withClass(node("custom"), "Panel", "Node"),           // the custom name picks the node reader
        withClass(node("factory"), "Node", "ComExtensionData"), // not a reader: refused
        withClass(node("empty-custom"), "Node", ""),
        withClass(node("single"), "SingleNode"),
        withClass(node("gone", {node("orphan")}), "Nothing"), // its children are not built
        node("last"),
    });
    writeScene("tree.esb", {}, &root);
    std::vector<std::string> called;
    engine::Node* loaded = SceneLoader::createNodeFromEsbFile(
        "tree.esb", [&](engine::Ref* child) { called.push_back(static_cast<engine::Node*>(child)->getName()); });
    ASSERT_NE(loaded, nullptr);
    // Of the eight children five remain: "gadget" and "gone" have no reader, and "factory" names a
    // class that can be made but is no reader.
    EXPECT_EQ(childNames(loaded),
              (std::vector<std::string>{"a", "custom", "empty-custom", "single", "last"}));
    EXPECT_EQ(childNames(loaded->getChildByName("a")), (std::vector<std::string>{"a1", "a2"}));
    // Every child built, after it was attached; never the file's root.
    EXPECT_EQ(called, (std::vector<std::string>{"a1", "a2", "a", "custom", "empty-custom", "single", "last"}));
    // The class that was refused as a reader name above appears here in its proper place, as a
    // component of the node.
    EXPECT_NE(loaded->getComponent(ComExtensionData::kComponentName), nullptr);
}

// The file has no tree, so the load returns null, yet its sheet must be in the cache afterwards.
// The refused first entry must not keep the second from being read.
TEST_F(SceneLoaderTest, SheetsAreAddedBeforeTheTreeEvenWithoutOne) {
    writePng("sheet.png", 16, 16);
    writePlist("sheet.plist", oneFrameSheet("dot.png", "sheet.png", 0, 4));
    writeScene("sheets-only.esb", {"../escape.plist", "sheet.plist"}, nullptr);
    EXPECT_EQ(SceneLoader::createNodeFromEsbFile("sheets-only.esb"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("dot.png"), nullptr);
}

// Feeds the loader bytes that are too short, cut in half or altered in one place.
TEST_F(SceneLoaderTest, DamagedFilesGiveNull) {
    NodeRecord root = node("root", {withClass(node("s"), "Sprite"), node("n")});
    const std::vector<uint8_t> good = editor_files::writeSceneFile({"a.plist"}, &root);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
        {"root offset past the end", {0xff, 0xff, 0, 0, 0, 0, 0, 0}},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
    };
    // Starts behind the first four bytes, which hold the root offset in a FlatBuffers buffer.
    // Steps of 7 give 4, 11, 18, 25, which fall on each of the four positions within a 32-bit word
    // in turn.
    for (size_t at = 4; at < good.size(); at += 7) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x5a;
        cases.push_back({"flipped byte", flipped});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Data data;
        // An empty case leaves the Data as constructed, because data() of an empty vector may be
        // null.
        if (!c.bytes.empty()) {
            data.copy(c.bytes.data(), ssize_t(c.bytes.size()));
        }
        // Damage that still verifies may load; nothing may read outside the bytes.
        engine::Node* loaded = SceneLoader::createNodeFromEsbData(data);
        // A flipped byte may land in a value such as a name and still leave a well-formed file, so
        // those cases are not held to a null result.
        if (c.bytes.size() < 8 || std::string(c.what) == "truncated") {
            EXPECT_EQ(loaded, nullptr);
        }
    }
}

// Embedding a file gives the project node the children of that file's root; the root itself does
// not appear as a level of its own. Files that are missing, refused or without a tree leave the
// project node in place but empty.
TEST_F(SceneLoaderTest, ProjectNodesEmbedTheirFilesOrStayEmpty) {
    NodeRecord inner = node("inner-root", {node("inner-child")});
    writeScene("inner.esb", {}, &inner);
    NodeRecord self = node("self-root", {project("again", "self.esb")});
    writeScene("self.esb", {}, &self);
    NodeRecord ping = node("ping-root", {project("to-pong", "pong.esb")});
    NodeRecord pong = node("pong-root", {project("to-ping", "ping.esb")});
    writeScene("ping.esb", {}, &ping);
    writeScene("pong.esb", {}, &pong);
    writeScene("no-tree.esb", {}, nullptr);

    struct Case {
        const char* file;
        std::vector<std::string> children; // of the project node
    } cases[] = {
        {"inner.esb", {"inner-child"}}, {"missing.esb", {}}, {"", {}},
        {"../inner.esb", {}},            {"no-tree.esb", {}},  {"self.esb", {"again"}},
        {"ping.esb", {"to-pong"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        NodeRecord root = node("root", {project("project", c.file)});
        writeScene("outer.esb", {}, &root);
        engine::SpriteFrameCache::getInstance();
        engine::Node* loaded = SceneLoader::createNodeFromEsbFile("outer.esb");
        ASSERT_NE(loaded, nullptr);
        engine::Node* embedded = loaded->getChildByName("project");
        ASSERT_NE(embedded, nullptr); // the project node's own name and tag win
        EXPECT_EQ(embedded->getTag(), 42);
        // For "self.esb" the project node receives "again", and there the file would embed itself,
        // so the nesting ends. For "ping.esb" it receives "to-pong" in the same way.
        EXPECT_EQ(childNames(embedded), c.children);
    }
    // Loaded directly, a file embedding itself leaves its project node empty.
    engine::Node* loaded = SceneLoader::createNodeFromEsbFile("self.esb");
    ASSERT_NE(loaded, nullptr);
    engine::Node* again = loaded->getChildByName("again");
    ASSERT_NE(again, nullptr);
    // One level less than through "outer.esb": the file is already being loaded when "again" asks
    // for it.
    EXPECT_TRUE(again->getChildren().empty());
}

// A handler node of the program's own, answering one callback name.
class Handler : public engine::Node, public WidgetCallBackHandlerProtocol {
public:
    // Autoreleased, so the caller does not own the result and has to retain it or give it a parent
    // to keep it longer.
    static Handler* create() {
        auto* handler = new Handler();
        handler->init();
        handler->autorelease();
        return handler;
    }
    engine::ui::Widget::ccWidgetTouchCallback lookupTouchCallback(const std::string& name) override {
        // A null callback for an unknown name is how a handler declines; binding then reports
        // false.
        if (name != "known") return nullptr;
        // Captures the bare this pointer without retaining the handler, so the handler has to
        // outlive every widget that holds the callback.
        return [this](engine::Ref*, engine::ui::Widget::TouchEventType) { ++touches; };
    }
    engine::ui::Widget::ccWidgetClickCallback lookupClickCallback(const std::string& name) override {
        if (name != "known") return nullptr;
        return [this](engine::Ref*) { ++clicks; };
    }
    engine::ui::Widget::ccWidgetEventCallback lookupEventCallback(const std::string& name) override {
        if (name != "known") return nullptr;
        return [this](engine::Ref*, int) { ++events; };
    }
    int touches = 0, clicks = 0, events = 0;
};

// Handler nodes as a program's own class in a file: a handler that records
// the callback names the loader asks it for.
class RecordingHandler : public Handler {
public:
    // Needs its own create, since the inherited one would build a plain Handler that records
    // nothing.
    static RecordingHandler* create() {
        auto* handler = new RecordingHandler();
        handler->init();
        handler->autorelease();
        return handler;
    }
    engine::ui::Widget::ccWidgetClickCallback lookupClickCallback(const std::string& name) override {
        // Noted before the lookup, so names the handler does not know are recorded too. Only click
        // lookups are logged, which is why the test's widgets use "Click".
        asked.push_back(name);
        return Handler::lookupClickCallback(name);
    }
    std::vector<std::string> asked;
};

// Makes the test's handler available to scene files: a record with the custom name "Handler" leads
// to the reader registered as "HandlerReader", and that builds a RecordingHandler.
class HandlerReader : public engine::Ref, public NodeReaderProtocol {
public:
    static engine::Ref* instance() {
        // A function-local static, so each call hands out the same reader and the loader is not
        // given a fresh object to own.
        static HandlerReader reader;
        return &reader;
    }
    // The tests write their scene files directly and do not convert XML, so an empty offset is
    // enough.
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement*, flatbuffers::FlatBufferBuilder*) override { return 0; }
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override {
        // Leaves the common properties to the plain node reader; without this the name would be
        // missing and the lookup of "inner" would fail.
        NodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    }
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        RecordingHandler* handler = RecordingHandler::create();
        setPropsWithFlatBuffers(handler, options);
        return handler;
    }
};

NodeRecord handlerNode(const std::string& name, std::vector<NodeRecord> children = {}) {
    return withClass(node(name, std::move(children)), "Node", "Handler");
}

// "known" is the one name Handler answers, so these widgets can bind to whichever handler is
// current.
NodeRecord clickWidget(const std::string& name) {
    NodeRecord record = withClass(node(name), "Widget");
    record.options.callBackType = "Click";
    record.options.callBackName = "known";
    return record;
}

TEST_F(SceneLoaderTest, TheHandlerStackFollowsTheLoads) {
    SceneLoader* loader = SceneLoader::getInstance();
    loader->registerReader("HandlerReader", &HandlerReader::instance);
    // The loader is shared and may already hold handlers, so the counts below are relative to this
    // one.
    const size_t before = loader->getCallbackHandlerCount();
    engine::Node* previous = loader->getCallbackHandler();

    // A handler as root, no other handler inside: the stack is as before.
    NodeRecord single = handlerNode("outer", {clickWidget("w")});
    writeScene("single.esb", {}, &single);
    // The root is pushed, the widget "w" asks it for "known", and the root is popped at the end,
    // which brings the stack back to where it began.
    auto* outer = dynamic_cast<RecordingHandler*>(SceneLoader::createNodeFromEsbFile("single.esb"));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->asked, (std::vector<std::string>{"known"})); // the widget bound against it
    EXPECT_EQ(loader->getCallbackHandlerCount(), before);
    EXPECT_EQ(loader->getCallbackHandler(), previous);

    // A second handler inside: that one is popped, the root stays current
    // and binds what later loads hold.
    NodeRecord nested = handlerNode("root", {handlerNode("inner"), clickWidget("after")});
    writeScene("nested.esb", {}, &nested);
    auto* root = dynamic_cast<RecordingHandler*>(SceneLoader::createNodeFromEsbFile("nested.esb"));
    ASSERT_NE(root, nullptr);
    auto* inner = dynamic_cast<RecordingHandler*>(root->getChildByName("inner"));
    ASSERT_NE(inner, nullptr);
    // Both handlers are on the stack when "after" is built, with "inner" on top, so the widget
    // asks "inner" although it is only its sibling. Afterwards one of the two is popped, which
    // leaves the count at one more than before and the root current.
    EXPECT_EQ(inner->asked, (std::vector<std::string>{"known"}));
    EXPECT_TRUE(root->asked.empty());
    EXPECT_EQ(loader->getCallbackHandlerCount(), before + 1);
    EXPECT_EQ(loader->getCallbackHandler(), root);

    NodeRecord plain = node("plain", {clickWidget("later")});
    writeScene("plain.esb", {}, &plain);
    ASSERT_NE(SceneLoader::createNodeFromEsbFile("plain.esb"), nullptr);
    // This file has no handler of its own, so "later" turns to the root left over from the
    // previous load; its log was still empty a moment ago.
    EXPECT_EQ(root->asked, (std::vector<std::string>{"known"}));
}

// Type names are matched exactly, so "click" fails where "Click" works. A handler that is a plain
// node or null cannot answer and gives false.
TEST_F(SceneLoaderTest, CallbacksBindByExactTypeAndKnownName) {
    SceneLoader* loader = SceneLoader::getInstance();
    Handler* handler = Handler::create();
    engine::Node* plain = engine::Node::create();
    struct Case {
        const char* name;
        const char* type;
        engine::Node* handler;
        bool bound;
    } cases[] = {
        {"known", "Click", handler, true}, {"known", "Touch", handler, true}, {"known", "Event", handler, true},
        {"unknown", "Click", handler, false}, {"known", "click", handler, false}, {"known", "", handler, false},
        {"", "Click", handler, false},      {"known", "Click", plain, false},   {"known", "Click", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.type);
        // A new widget for each case, so a callback bound earlier cannot influence a later result.
        engine::ui::Widget* widget = engine::ui::Widget::create();
        EXPECT_EQ(loader->bindCallback(c.name, c.type, widget, c.handler), c.bound);
    }
}

// The sprite scene drawn from a file reads back like the same sprites made in code.
using SceneLoaderPixelTest = EditorPixelFixture;

// Draws two sprites from a scene file and the same two set up by hand, and asks for identical
// pixels. One comes straight from a picture, the other from a frame of a sheet.
TEST_F(SceneLoaderPixelTest, ALoadedSpriteSceneMatchesOneBuiltInCode) {
    // A 16 x 8 picture: red left half, green right half.
    std::vector<uint8_t> rgba = engine::sheettest::rgbaPixels(
        16, 8, [](int x, int) { return x < 8 ? 0xff0000ffu : 0x00ff00ffu; });
    ASSERT_TRUE(engine::writePNG(tree.resources() + "pic.png", rgba.data(), rgba.size(), 16, 8));
    std::string plist;
    ASSERT_TRUE(engine::PropertyList::writeXml(oneFrameSheet("half.png", "pic.png", 8, 8), &plist));
    tree.writeFile("res/sheet.plist", plist);

    NodeRecord loose = withClass(node("loose"), "Sprite");
    // The last value tells the kinds apart: 0 names a picture file, while the 1 used for "framed"
    // names a frame and gives its sheet in the second field.
    loose.fileData = {"pic.png", "", 0};
    loose.options.position = {16, 16};
    // Alpha comes first in the record: 255, then red 255, green 255 and blue 0, which matches
    // Color3B(255, 255, 0) further down.
    loose.options.color = {255, 255, 255, 0};
    loose.options.flipX = true;
    loose.options.anchorPoint = {0.5f, 0.5f};
    NodeRecord framed = withClass(node("framed"), "Sprite");
    framed.fileData = {"half.png", "sheet.plist", 1};
    framed.options.position = {40, 40};
    // The same angle on both axes is a pure rotation, equal to setRotation(90) on the sprite made
    // in code.
    framed.options.rotationSkew = {90, 90};
    framed.options.scale = {2, 2};
    framed.options.anchorPoint = {0.5f, 0.5f};
    NodeRecord root = node("root", {loose, framed});
    const std::vector<uint8_t> bytes = editor_files::writeSceneFile({"sheet.plist"}, &root);
    tree.writeFile("res/scene.esb", std::string(bytes.begin(), bytes.end()));

    engine::Node* loaded = SceneLoader::createNodeFromEsbFile("scene.esb");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getChildrenCount(), 2);
    const std::vector<uint8_t> fromFile = frame(loaded);

    engine::Node* built = engine::Node::create();
    engine::Sprite* a = engine::Sprite::create(engine::FileUtils::getInstance()->fullPathForFilename("pic.png"));
    a->setPosition(16, 16);
    a->setColor(engine::Color3B(255, 255, 0));
    a->setFlippedX(true);
    // Finds the frame by name in the shared cache, where loading "scene.esb" put it, so the file
    // has to be loaded before this scene is built.
    engine::Sprite* b = engine::Sprite::createWithSpriteFrameName("half.png");
    ASSERT_NE(b, nullptr);
    b->setPosition(40, 40);
    b->setRotation(90);
    b->setScale(2);
    built->addChild(a);
    built->addChild(b);
    const std::vector<uint8_t> fromCode = frame(built);
    EXPECT_EQ(fromFile, fromCode);
    // And something was drawn: the flipped, yellow-tinted picture.
    const engine::Color4B left = engine::rendertest::readPixel(10, 16);
    // The picture is 16 wide and centred on x = 16, so it covers 8 to 24 and x = 10 lies in its
    // left half. Flipped, that half shows the green side, and a yellow tint leaves green at 255;
    // without the flip it would be red with a green of 0.
    EXPECT_EQ(int(left.g), 255);
}

} // namespace
} // namespace editor
