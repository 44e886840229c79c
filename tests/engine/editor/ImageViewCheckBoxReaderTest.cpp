/*
 * Checks how the image view and check box readers turn stored properties into widgets. Project XML
 * becomes a flatbuffers table, which is inspected field by field or handed back to the same reader
 * to build a node. The older export is tried in two forms made from one JSON text, the parsed
 * document and the binary tree, each applied to a new widget. Cases pair a small input with a
 * lambda that checks the result, and the inputs name pictures that the fixture has put on disk or
 * in the sprite frame cache.
 */
#include "engine/editor/readers/CheckBoxReader.h"
#include "engine/editor/readers/ImageViewReader.h"

#include "engine/editor/SceneXmlSerializer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::ui::CheckBox;
using engine::ui::ImageView;

// Covers both places a picture can come from: loose.png is a file, while framed.png is a frame
// name in the cache with no file of that name written.
class ImageReadersTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        writePng("loose.png", 8, 8);
        writePng("sheet.png", 16, 16);
        writePlist("sheet.plist", oneFrameSheet("framed.png", "sheet.png", 0, 4));
        // The frame has to be cached before a reader runs, because a case that names framed.png
        // finds no file and depends on this entry.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    }
    // Runs the whole path from XML text to node. The local builder owns the bytes that the table
    // points into, so the node must be created before this returns, and the caller gets the node
    // but never the table.
    template <class T, class Reader> engine::Node* fromXml(Reader* reader, const char* xml) {
        flatbuffers::FlatBufferBuilder builder;
        const T* options = tableFromXml<T>(reader, xml, &builder);
        return reader->createNodeWithFlatBuffers(asTable(options));
    }
};

// --- image view --------------------------------------------------------------

TEST_F(ImageReadersTest, ImageViewTablesFromProjectFiles) {
    struct Case {
        const char* xml;
        // The lambdas below take auto*, so this signature is what fixes their parameter as a
        // pointer to a const table.
        std::function<void(const flat::ImageViewOptions*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O Scale9Enable="True"><Size X="120" Y="40"/></O>)",
         [](auto* o) {
             // With slicing on, the Size element goes into scale9Size: X 120 and Y 40 become its
             // width and height.
             EXPECT_TRUE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->width(), 120.0f);
             EXPECT_EQ(o->scale9Size()->height(), 40.0f);
         }},
        {R"(<O><Size X="120" Y="40"/></O>)",
         [](auto* o) {
             // With slicing off, the same 120 reaches the common widget options instead. The
             // scale9Size struct is still present and can be dereferenced, but it is zero wide.
             EXPECT_EQ(o->scale9Size()->width(), 0.0f);
             EXPECT_EQ(o->widgetOptions()->size()->width(), 120.0f);
         }},
        {"<O/>",
         [](auto* o) {
             // A missing FileData element still yields a file table with an empty path and type 0,
             // and missing insets yield a zero rectangle, so these fields can be followed without
             // a null check in a table made from XML.
             EXPECT_EQ(o->fileData()->path()->str(), "");
             EXPECT_EQ(o->fileData()->resourceType(), 0);
             EXPECT_EQ(o->capInsets()->width(), 0.0f);
         }},
        {R"(<O Scale9OriginX="1" Scale9OriginY="2" Scale9Width="3" Scale9Height="4"><FileData Path="p" Type="MarkedSubImage" Plist="s.plist"/></O>)",
         [](auto* o) {
             EXPECT_EQ(o->capInsets()->height(), 4.0f);
             // MarkedSubImage is stored as 1, against 0 for an absent reference, and the plist
             // name is kept beside it.
             EXPECT_EQ(o->fileData()->resourceType(), 1);
             EXPECT_EQ(o->fileData()->plistFile()->str(), "s.plist");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Each case gets a new builder, which must live until the check has finished reading the
        // table inside it.
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::ImageViewOptions>(ImageViewReader::getInstance(), c.xml, &builder));
    }
}

// The expected sizes are those of the Size element and not the 8 by 8 of the picture, so loading
// the texture must not leave its own size on the view.
TEST_F(ImageReadersTest, ImageViewTablesApplySizeThenCapInsets) {
    ImageViewReader* reader = ImageViewReader::getInstance();
    struct Case {
        const char* xml;
        std::function<void(ImageView*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="2" Scale9Width="3" Scale9Height="3">
               <Size X="60" Y="20"/><FileData Path="loose.png" Type="Normal"/></O>)",
         [](ImageView* v) {
             // The insets start at 2 and span 3 on each axis, which fits inside the 8 by 8
             // picture, and they must still be there after the view has been sized to 60 by 20.
             EXPECT_TRUE(v->isScale9Enabled());
             EXPECT_EQ(v->getContentSize(), engine::Size(60, 20));
             EXPECT_EQ(v->getCapInsets(), engine::Rect(2, 2, 3, 3));
         }},
        {R"(<O Scale9OriginX="2" Scale9Width="3"><Size X="30" Y="10"/><FileData Path="loose.png"/></O>)",
         [](ImageView* v) {
             // Inset attributes alone do not switch slicing on. The reference has no Type here
             // either, and the view still takes its 30 by 10.
             EXPECT_FALSE(v->isScale9Enabled());
             EXPECT_EQ(v->getContentSize(), engine::Size(30, 10));
         }},
        // A missing file falls back to a cached frame of that name.
        {R"(<O><FileData Path="framed.png" Type="Normal"/></O>)",
         [](ImageView* v) {
             EXPECT_EQ(v->getTextureFile(), "framed.png");
             // The view ends as PLIST although the XML says Normal, because the type follows the
             // place where the picture was found.
             EXPECT_EQ(v->getResourceType(), ImageView::TextureResType::PLIST);
         }},
        {R"(<O><FileData Path="nothing.png" Type="Normal"/></O>)",
         [](ImageView* v) { EXPECT_EQ(v->getTextureFile(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* view = dynamic_cast<ImageView*>(fromXml<flat::ImageViewOptions>(reader, c.xml));
        // An assertion leaves the whole test, so a null or a node of another class is never passed
        // to a check that would dereference it.
        ASSERT_NE(view, nullptr);
        c.check(view);
    }
}

// Builds two image views from one older-export text so that a case can compare the document path
// with the binary path. Each call makes its own view, so nothing set through one form can show up
// in the other.
struct OlderImage : OlderExport {
    explicit OlderImage(const std::string& json) : OlderExport(json) {}
    ImageView* fromJson() {
        ImageView* view = ImageView::create();
        ImageViewReader::getInstance()->setPropsFromJsonDictionary(view, doc);
        return view;
    }
    // The reader needs the loader as well as the root, because a binary node can resolve its texts
    // and children only through the loader that holds them.
    ImageView* fromBinary() {
        ImageView* view = ImageView::create();
        ImageViewReader::getInstance()->setPropsFromBinary(view, &loader, root());
        return view;
    }
};

TEST_F(ImageReadersTest, ImageViewsOfTheOlderExport) {
    struct Case {
        const char* json;
        std::function<void(ImageView* fromJson, ImageView* fromBinary)> check;
    };
    const std::vector<Case> cases = {
        {R"({"scale9Enable": true, "fileNameData": {"path": "loose.png", "plistFile": "", "resourceType": 0}})",
         [](ImageView* j, ImageView*) {
             EXPECT_TRUE(j->isScale9Enabled());
             // Neither this size nor the insets are in the JSON. A sliced view without size keys
             // becomes 80 by 80, although its picture is 8 by 8, and without inset keys its centre
             // is one by one at the origin.
             EXPECT_EQ(j->getContentSize(), engine::Size(80, 80));
             EXPECT_EQ(j->getCapInsets(), engine::Rect(0, 0, 1, 1));
         }},
        {R"({"fileNameData": {"path": "", "plistFile": "", "resourceType": 0}})",
         [](ImageView* j, ImageView* b) {
             // A path that is present but empty must load nothing in either form, just as if it
             // had been left out.
             EXPECT_EQ(j->getTextureFile(), "");
             EXPECT_EQ(b->getTextureFile(), "");
         }},
        {R"({"fileNameData": {"plistFile": "", "resourceType": 0}})",
         [](ImageView* j, ImageView*) { EXPECT_EQ(j->getTextureFile(), ""); }},
        {R"({"scale9Enable": false})",
         [](ImageView* j, ImageView* b) {
             // This export has no file reference at all, so both forms must get through it and
             // keep the explicit false.
             EXPECT_FALSE(j->isScale9Enabled());
             EXPECT_FALSE(b->isScale9Enabled());
         }},
        // Binary cap insets count only when the view ends 9-sliced.
        {R"({"fileNameData": {"path": "loose.png", "plistFile": "", "resourceType": 0}, "capInsetsX": 2,
             "capInsetsWidth": 3, "scale9Enable": true})",
         [](ImageView*, ImageView* b) { EXPECT_EQ(b->getCapInsets(), engine::Rect(2, 0, 3, 0)); }},
        {R"({"fileNameData": {"path": "loose.png", "plistFile": "", "resourceType": 0}, "capInsetsX": 2,
             "capInsetsWidth": 3})",
         [](ImageView*, ImageView* b) { EXPECT_EQ(b->getCapInsets(), engine::Rect()); }},
        {R"({"fileNameData": {"path": "loose.png", "plistFile": "", "resourceType": 0}})",
         [](ImageView* j, ImageView* b) {
             // This plain case gives the empty results around it their meaning: with all three
             // children of the reference present, both forms do load the picture.
             EXPECT_NE(j->getTextureFile(), "");
             EXPECT_NE(b->getTextureFile(), "");
         }},
        // A reference without its third child counts as absent.
        {R"({"fileNameData": {"path": "loose.png", "plistFile": ""}})",
         [](ImageView*, ImageView* b) { EXPECT_EQ(b->getTextureFile(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // One object serves both forms, so the document and the binary tree come from the same
        // text.
        OlderImage forms(c.json);
        c.check(forms.fromJson(), forms.fromBinary());
    }
}

// An image view that records every content size it is given.
class SizeRecordingImageView : public ImageView {
public:
    // ImageView::create would build a plain view without the override, so the creation steps are
    // repeated for this class. The view goes to the autorelease pool, and the caller holds no
    // reference of its own.
    static SizeRecordingImageView* create() {
        auto* view = new SizeRecordingImageView();
        view->init();
        view->autorelease();
        return view;
    }
    // The override is virtual, so calls the reader makes through an ImageView pointer are caught
    // too. The size is recorded before it is passed on, which keeps the value as it was asked for.
    void setContentSize(const engine::Size& size) override {
        sizes.push_back(size);
        ImageView::setContentSize(size);
    }
    // Kept in call order with repeats, including any size set during init until a test clears the
    // list.
    std::vector<engine::Size> sizes;
};

// Follows the sequence of sizes on the binary path, which the final size alone would not reveal.
TEST_F(ImageReadersTest, BinaryNineSliceSizesApplyAtOnce) {
    OlderExport forms(R"({"ignoreSize": false, "width": 50, "height": 30, "scale9Width": 200})");
    SizeRecordingImageView* view = SizeRecordingImageView::create();
    view->setIgnoreSize(false);
    // Sizes recorded while the view was being created are dropped, so the list holds what the
    // reader does and nothing else.
    view->sizes.clear();
    ImageViewReader::getInstance()->setPropsFromBinary(view, &forms.loader, forms.root());
    // The common pass sizes the view (50, 30); the key then changes the width
    // at once, keeping the height; the second pass's finish step sizes it last.
    ASSERT_GE(view->sizes.size(), 2u);
    // The size between the passes joins the scale9Width of 200 to the height of 30 already on the
    // view. Its place in the list is left open, whereas (50, 30) has to come last.
    EXPECT_NE(std::find(view->sizes.begin(), view->sizes.end(), engine::Size(200, 30)), view->sizes.end());
    EXPECT_EQ(view->sizes.back(), engine::Size(50, 30));
}

// --- check box ---------------------------------------------------------------

// Whether one of a check box's pictures was loaded (an unloaded one is empty).
bool loaded(engine::Sprite* renderer) {
    // The null test comes first so that a missing renderer counts as unloaded instead of being
    // dereferenced.
    return renderer && renderer->getContentSize().width > 0;
}

TEST_F(ImageReadersTest, CheckBoxTablesFromProjectFiles) {
    // This is a reference into the shared serializer, so the list emptied and counted here is the
    // very one that grows while a check box is read.
    std::vector<uint32_t>& sheets = SceneXmlSerializer::getInstance()->spriteSheetNames;
    sheets.clear();
    struct Case {
        const char* xml;
        // How many entries the case adds to the shared list: a MarkedSubImage adds one even when
        // it names no plist, and the other references add none.
        size_t sheets;
        std::function<void(const flat::CheckBoxOptions*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>", 0,
         [](auto* o) {
             EXPECT_FALSE(o->checkedState());
             // Flatbuffers leaves out a scalar that equals the table's default. That default is
             // true for the checked state, so the false that XML implies must be written out, and
             // CheckField tells a stored value from an implied one.
             EXPECT_TRUE(asTable(o)->CheckField(flat::CheckBoxOptions::VT_CHECKEDSTATE));
             EXPECT_TRUE(o->displayState());
             // Here the XML and the table agree on true, so nothing is stored and the getter
             // supplies the default.
             EXPECT_FALSE(asTable(o)->CheckField(flat::CheckBoxOptions::VT_DISPLAYSTATE));
             // The five references exist even when the XML names no picture, so walking them meets
             // empty paths and not nulls.
             for (auto* f : {o->normalBackFile(), o->pressedBackFile(), o->nodeNormalFile(),
                             o->disableBackFile(), o->nodeDisableFile()}) {
                 ASSERT_NE(f, nullptr);
                 EXPECT_EQ(f->path()->str(), "");
             }
         }},
        {R"(<O CheckedState="true"/>)", 0, [](auto* o) { EXPECT_FALSE(o->checkedState()); }},
        {R"(<O CheckedState="True" DisplayState="False"/>)", 0,
         [](auto* o) {
             // The word is matched with its capital letter: True counts, while the lowercase true
             // of the previous case reads as false.
             EXPECT_TRUE(o->checkedState());
             EXPECT_FALSE(asTable(o)->CheckField(flat::CheckBoxOptions::VT_CHECKEDSTATE));
             EXPECT_FALSE(o->displayState());
         }},
        {R"(<O><NodeNormalFileData Path="x" Type="MarkedSubImage"/></O>)", 1,
         [](auto* o) { EXPECT_EQ(o->nodeNormalFile()->resourceType(), 1); }},
        {R"(<O><NormalBackFileData Path="a"/><PressedBackFileData Path="b"/><DisableBackFileData Path="c"/>
               <NodeDisableFileData Path="d"/><NodeDisableFileData Path="e"/></O>)",
         0,
         [](auto* o) {
             // Each slot has its own letter, so two pictures swapped by the reader would be
             // noticed.
             EXPECT_EQ(o->normalBackFile()->path()->str(), "a");
             EXPECT_EQ(o->pressedBackFile()->path()->str(), "b");
             EXPECT_EQ(o->disableBackFile()->path()->str(), "c");
             // NodeDisableFileData appears twice, first with d and then with e, and the later
             // element wins.
             EXPECT_EQ(o->nodeDisableFile()->path()->str(), "e");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The list belongs to a singleton and keeps what earlier cases added, so each count has to
        // start from zero.
        sheets.clear();
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::CheckBoxOptions>(CheckBoxReader::getInstance(), c.xml, &builder));
        EXPECT_EQ(sheets.size(), c.sheets);
    }
    // Leaves the shared list empty for whatever test runs next.
    sheets.clear();
}

TEST_F(ImageReadersTest, CheckBoxTablesApplyStatesAndImages) {
    CheckBoxReader* reader = CheckBoxReader::getInstance();
    struct Case {
        const char* xml;
        std::function<void(CheckBox*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](CheckBox* c) {
             // This depends on the false stored in the table. Left to the table's default the box
             // would be selected, as the end of this test shows.
             EXPECT_FALSE(c->isSelected());
             EXPECT_TRUE(c->isEnabled());
             EXPECT_TRUE(c->isBright());
         }},
        {R"(<O CheckedState="True" DisplayState="False"><Size X="20" Y="24"/></O>)",
         [](CheckBox* c) {
             EXPECT_TRUE(c->isSelected());
             // The single DisplayState attribute drives both the enabled and the bright state.
             EXPECT_FALSE(c->isEnabled());
             EXPECT_FALSE(c->isBright());
             EXPECT_EQ(c->getContentSize(), engine::Size(20, 24));
         }},
        // A missing file loads nothing, even with a cached frame of its name.
        {R"(<O><NormalBackFileData Path="framed.png" Type="Normal"/><NodeNormalFileData Path="framed.png" Type="MarkedSubImage"/></O>)",
         [](CheckBox* c) {
             // Both references name framed.png, which is only in the cache. An image view would
             // fall back to it for type Normal, but a check box does not, so just the
             // MarkedSubImage reference shows a picture.
             EXPECT_FALSE(loaded(c->getRendererBackground()));
             EXPECT_TRUE(loaded(c->getRendererFrontCross()));
         }},
        {R"(<O><NormalBackFileData Path="loose.png" Type="Normal"/><PressedBackFileData Path="../loose.png"/></O>)",
         [](CheckBox* c) {
             EXPECT_TRUE(loaded(c->getRendererBackground()));
             // The pressed picture's path climbs out of the folder with "../" and gives no
             // picture, while the direct name beside it loads.
             EXPECT_FALSE(loaded(c->getRendererBackgroundSelected()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* box = dynamic_cast<CheckBox*>(fromXml<flat::CheckBoxOptions>(reader, c.xml));
        ASSERT_NE(box, nullptr);
        c.check(box);
    }
    // A table without the checked state selects the box.
    flatbuffers::FlatBufferBuilder builder;
    // Finishes a table with no fields stored at all. The reader therefore meets null references
    // and null widget options here, which tables made from XML do not give it.
    builder.Finish(flat::CheckBoxOptionsBuilder(builder).Finish());
    auto* box = dynamic_cast<CheckBox*>(reader->createNodeWithFlatBuffers(
        asTable(flatbuffers::GetRoot<flat::CheckBoxOptions>(builder.GetBufferPointer()))));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
}

TEST_F(ImageReadersTest, CheckBoxesOfTheOlderExport) {
    struct Case {
        const char* json;
        std::function<void(CheckBox* fromJson, CheckBox* fromBinary)> check;
    };
    const std::vector<Case> cases = {
        {R"({"backGroundBoxData": {"path": "loose.png", "plistFile": "", "resourceType": 0}})",
         [](CheckBox* j, CheckBox* b) {
             EXPECT_TRUE(loaded(j->getRendererBackground()));
             EXPECT_TRUE(loaded(b->getRendererBackground()));
             // Only the background is referenced, so a loaded cross would mean that a picture had
             // gone into the wrong slot.
             EXPECT_FALSE(loaded(j->getRendererFrontCross()));
         }},
        {R"({"frontCrossData": {"path": "framed.png", "plistFile": "sheet.plist", "resourceType": 1}})",
         [](CheckBox* j, CheckBox* b) {
             // Resource type 1 looks up a frame by name, and the fixture has already cached
             // framed.png from this sheet.
             EXPECT_TRUE(loaded(j->getRendererFrontCross()));
             EXPECT_TRUE(loaded(b->getRendererFrontCross()));
         }},
        // One binary pass: keys before and after the images all apply.
        {R"({"x": 5, "ignoreSize": false, "width": 30, "height": 12, "backGroundBoxData": {"path": "loose.png",
             "plistFile": "", "resourceType": 0}, "y": 6, "opacity": 100})",
         [](CheckBox*, CheckBox* b) {
             EXPECT_EQ(b->getPosition(), engine::Vec2(5, 6));
             // Because ignoreSize is false, the box keeps 30 by 12 and does not take the 8 by 8 of
             // its picture.
             EXPECT_EQ(b->getContentSize(), engine::Size(30, 12));
             // The cast makes a failure print the opacity as a number and not as a character.
             EXPECT_EQ(int(b->getOpacity()), 100);
         }},
        // A reference without its third child counts as absent.
        {R"({"backGroundBoxData": {"path": "loose.png", "plistFile": ""}})",
         [](CheckBox*, CheckBox* b) { EXPECT_FALSE(loaded(b->getRendererBackground())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OlderExport forms(c.json);
        CheckBox* fromJson = CheckBox::create();
        CheckBoxReader::getInstance()->setPropsFromJsonDictionary(fromJson, forms.doc);
        CheckBox* fromBinary = CheckBox::create();
        CheckBoxReader::getInstance()->setPropsFromBinary(fromBinary, &forms.loader, forms.root());
        c.check(fromJson, fromBinary);
    }
}

} // namespace
} // namespace editor
