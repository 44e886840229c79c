/*
 * Checks the paths by which stored data becomes a Button. Scene XML is first converted into a
 * flatbuffers table and the table is then applied to a new node, while the older export is applied
 * to an existing button from either its JSON or its binary form. The first tests stop at the table
 * and pin defaults and parsing rules, the later ones look at the finished button. Cases run in
 * loops, with a fresh builder or export for each one. The localization table and the list of sheet
 * names live in singletons, so they are cleared around the cases that use them.
 */
#include "engine/editor/readers/ButtonReader.h"

#include "engine/editor/LocalizationManager.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/editor/TextFontFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::ui::Button;

class ButtonReaderTest : public EditorFixture {
protected:
    // The localization manager is a singleton, so strings loaded by one test would still be there
    // in the next. They are dropped before the base fixture takes down its own state.
    void TearDown() override {
        BinLocalizationManager::getInstance()->loadTableFromBytes(nullptr, 0);
        EditorFixture::TearDown();
    }
    static ButtonReader* reader() { return ButtonReader::getInstance(); }
    // A button made from the table the reader converts xml into.
    Button* fromXml(const char* xml) {
        // The table is a view into this builder's buffer, so the node has to be created before the
        // builder goes out of scope. Callers read the button after that, which means it must not
        // depend on the table any more. The cast gives null if the reader made some other node,
        // and callers assert on that.
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<flat::ButtonOptions>(reader(), xml, &builder);
        return dynamic_cast<Button*>(reader()->createNodeWithFlatBuffers(asTable(options)));
    }
};

// Channels are passed alpha first, then red, green, blue. They are widened to int so that a
// failure prints numbers and not characters. The null check leaves only this helper, so the
// calling test goes on with its next line.
void expectColor(const flat::FlatColor* c, int a, int r, int g, int b) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(int(c->a()), a);
    EXPECT_EQ(int(c->r()), r);
    EXPECT_EQ(int(c->g()), g);
    EXPECT_EQ(int(c->b()), b);
}

// The defaults checked here are put in by the conversion. They are not what an absent table field
// reads as: a hand-built table without a font size gives 0, as a later test shows, while an empty
// element gives 14.
TEST_F(ButtonReaderTest, AnEmptyElementGivesTheConverterDefaults) {
    flatbuffers::FlatBufferBuilder builder;
    const auto* o = tableFromXml<flat::ButtonOptions>(reader(), "<ObjectData/>", &builder);
    EXPECT_EQ(o->fontSize(), 14);
    EXPECT_TRUE(o->displayState());
    EXPECT_EQ(o->outlineSize(), 1);
    EXPECT_EQ(o->shadowOffsetX(), 2.0f);
    EXPECT_EQ(o->shadowOffsetY(), -2.0f);
    EXPECT_EQ(o->shadowBlurRadius(), 0);
    EXPECT_FALSE(o->scale9Enabled());
    EXPECT_FALSE(o->isLocalized());
    expectColor(o->textColor(), 255, 255, 255, 255);
    expectColor(o->outlineColor(), 255, 0, 0, 0);
    expectColor(o->shadowColor(), 255, 0, 0, 0);
    // A file reference is written even when its element is missing, and its strings are present
    // but empty. The checks call str() on them directly, so a null string would crash here and not
    // fail politely.
    for (const flat::FileData* file :
         {o->normalFile(), o->pressedFile(), o->disabledFile(), o->fontResource()}) {
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->path()->str(), "");
        EXPECT_EQ(file->plistFile()->str(), "");
        EXPECT_EQ(file->resourceType(), 0);
    }
    EXPECT_EQ(o->buttonText()->str(), "");
    EXPECT_EQ(o->fontName()->str(), "");
    // The size is stored with zeros when scale9 is off, so it can be read without a null check.
    EXPECT_EQ(o->scale9Size()->width(), 0.0f);
    ASSERT_NE(o->widgetOptions(), nullptr);
}

// Each case converts one snippet and inspects the table, without making a button. The checks are
// generic lambdas whose parameter becomes a const table pointer when stored in the std::function.
TEST_F(ButtonReaderTest, AttributesAndElementsConvertByTheirRules) {
    struct Case {
        const char* xml;
        std::function<void(const flat::ButtonOptions*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O Scale9Enable="True"><Size X="120" Y="40"/></O>)",
         [](auto* o) {
             // Size is copied into the scale9 size only when Scale9Enable is exactly "True". The
             // next three cases leave the attribute out, set it to "False" and write it in lower
             // case, and the scale9 size stays zero in all of them.
             EXPECT_EQ(o->scale9Size()->width(), 120.0f);
             EXPECT_EQ(o->scale9Size()->height(), 40.0f);
         }},
        {R"(<O><Size X="120" Y="40"/></O>)", [](auto* o) { EXPECT_EQ(o->scale9Size()->width(), 0.0f); }},
        {R"(<O Scale9Enable="False"><Size X="120" Y="40"/></O>)",
         [](auto* o) { EXPECT_EQ(o->scale9Size()->width(), 0.0f); }},
        {R"(<O Scale9Enable="true"><Size X="120" Y="40"/></O>)",
         [](auto* o) {
             EXPECT_FALSE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->height(), 0.0f);
             // The common options still take the widget's own size.
             EXPECT_EQ(o->widgetOptions()->size()->width(), 120.0f);
         }},
        {R"(<O FontSize="0"/>)",
         [](auto* o) {
             // Flatbuffers leaves out a scalar equal to its schema default. An explicit 0 is
             // therefore not stored at all, and the accessor still answers 0. The converter's 14
             // applies only when the attribute is missing.
             EXPECT_EQ(o->fontSize(), 0);
             EXPECT_FALSE(asTable(o)->CheckField(flat::ButtonOptions::VT_FONTSIZE));
         }},
        {R"(<O><TextColor A="10" R="20"/></O>)",
         [](auto* o) { expectColor(o->textColor(), 255, 20, 255, 255); }},
        {R"(<O><OutlineColor R="300" B="7"/><ShadowColor A="9"/></O>)",
         [](auto* o) {
             // Channels are cut to eight bits without clamping: 300 - 256 = 44. Channels that are
             // not given keep their own default, so green stays 0 here but is 255 for the text
             // colour above. The A of a shadow colour is taken, 9 here, whereas the text colour's
             // A="10" left its alpha at 255.
             expectColor(o->outlineColor(), 255, 44, 0, 7);
             expectColor(o->shadowColor(), 9, 0, 0, 0);
         }},
        {R"(<O DisplayState="true" IsLocalized="True" ButtonText="k" FontName="f" OutlineSize="3"/>)",
         [](auto* o) {
             // Lower-case "true" does not count as true. The attribute is present, so the default
             // of true no longer applies and the result is false.
             EXPECT_FALSE(o->displayState());
             // Shows that the false is really stored in the table and not just read back from an
             // absent field.
             EXPECT_TRUE(asTable(o)->CheckField(flat::ButtonOptions::VT_DISPLAYSTATE));
             EXPECT_TRUE(o->isLocalized());
             EXPECT_EQ(o->buttonText()->str(), "k");
             EXPECT_EQ(o->fontName()->str(), "f");
             EXPECT_EQ(o->outlineSize(), 3);
         }},
        {R"(<O Scale9OriginX="1.5" Scale9OriginY="2" Scale9Width="3" Scale9Height="x" ShadowOffsetY="-4.5"/>)",
         [](auto* o) {
             // The cap insets are converted even though Scale9Enable is missing. Whether they are
             // used is decided later, when the table is applied to a button.
             EXPECT_EQ(o->capInsets()->x(), 1.5f);
             EXPECT_EQ(o->capInsets()->y(), 2.0f);
             EXPECT_EQ(o->capInsets()->width(), 3.0f);
             // Text that is not a number, "x" here, reads as 0.
             EXPECT_EQ(o->capInsets()->height(), 0.0f);
             EXPECT_EQ(o->shadowOffsetY(), -4.5f);
         }},
        {R"(<O><NormalFileData Path="a" Type="Normal"/><NormalFileData Path="b" Type="MarkedSubImage"/></O>)",
         [](auto* o) {
             // When an element is repeated the last one wins, for the path and for the type alike.
             // "MarkedSubImage" is stored as 1, while an element that is missing altogether gives
             // 0.
             EXPECT_EQ(o->normalFile()->path()->str(), "b");
             EXPECT_EQ(o->normalFile()->resourceType(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The builder has to live until the check is done, because the table points into it. A new
        // one per case keeps the tables apart.
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::ButtonOptions>(reader(), c.xml, &builder));
    }
}

TEST_F(ButtonReaderTest, OnlyImagesOfSheetsListTheirSheet) {
    // This is a reference to the serializer's own list, so clearing it here changes what the
    // conversion appends to.
    std::vector<uint32_t>& sheets = SceneXmlSerializer::getInstance()->spriteSheetNames;
    // Each pair holds a snippet and the number of sheet names it should add. The font case carries
    // both a sub-image type and a Plist and still adds none, so the type alone does not decide.
    const std::pair<const char*, size_t> cases[] = {
        {R"(<O><NormalFileData Path="n" Type="MarkedSubImage"/></O>)", 1},
        {R"(<O><PressedFileData Path="p" Type="PlistSubImage" Plist="s.plist"/></O>)", 1},
        {R"(<O><FontResource Path="f.ttf" Type="MarkedSubImage" Plist="s.plist"/></O>)", 0},
        {R"(<O><DisabledFileData Path="d" Type="Default"/></O>)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Entries are offsets into the builder of the conversion that added them. Left over from
        // an earlier case, they would spoil the count and point into a buffer that is gone.
        sheets.clear();
        flatbuffers::FlatBufferBuilder builder;
        tableFromXml<flat::ButtonOptions>(reader(), c.first, &builder);
        // Must be an assertion, since sheets[0] is read below when one entry is expected.
        ASSERT_EQ(sheets.size(), c.second);
        if (c.second) {
            // The name is a string of the same builder: empty without a "Plist".
            const auto* name = flatbuffers::GetTemporaryPointer(
                builder, flatbuffers::Offset<flatbuffers::String>(sheets[0]));
            // The expected name is worked out from the snippet: the first case has no "Plist"
            // anywhere and expects an empty name, the second expects "s.plist".
            EXPECT_EQ(name->str(), std::string(c.first).find("Plist") == std::string::npos ? "" : "s.plist");
        }
    }
    // The builders are gone by now, so their offsets must not stay in the shared list.
    sheets.clear();
}

// Goes the whole way from XML to button. The images, the cached frame and the strings have to be
// in place before the loop, because the reader looks them up while it applies the table.
TEST_F(ButtonReaderTest, TablesApplyInTheirOrder) {
    writePng("loose.png", 8, 8);
    writePng("sheet.png", 16, 16);
    // No file called framed.png is written; the name exists only as a frame of this sheet. That is
    // what makes the fallback from file to frame visible in the cases below.
    writePlist("sheet.plist", oneFrameSheet("framed.png", "sheet.png", 0, 4));
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    struct Case {
        const char* xml;
        std::function<void(Button*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](Button* b) {
             EXPECT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_TRUE(b->isEnabled());
             EXPECT_TRUE(b->isBright());
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(255, 255, 255));
             EXPECT_FALSE(b->isNormalTextureLoaded());
         }},
        // A missing file falls back to a cached frame for the normal image only.
        {R"(<O><NormalFileData Path="framed.png" Type="Normal"/><PressedFileData Path="framed.png" Type="Normal"/></O>)",
         [](Button* b) {
             EXPECT_TRUE(b->isNormalTextureLoaded());
             EXPECT_FALSE(b->isPressedTextureLoaded());
         }},
        {R"(<O><NormalFileData Path="loose.png" Type="Normal"/><DisabledFileData Path="framed.png" Type="MarkedSubImage"/>
               <PressedFileData Path="../loose.png" Type="Normal"/></O>)",
         [](Button* b) {
             // Three lookups in one button: a plain file, a frame found by its name in the cache,
             // and a path that climbs out with "..".
             EXPECT_TRUE(b->isNormalTextureLoaded());
             EXPECT_TRUE(b->isDisabledTextureLoaded());
             EXPECT_FALSE(b->isPressedTextureLoaded()); // outside the resource folders
         }},
        {R"(<O ButtonText="no-such-key" IsLocalized="True"/>)",
         [](Button* b) { EXPECT_EQ(b->getTitleText(), "no-such-key"); }},
        {R"(<O ButtonText="greeting" IsLocalized="True"/>)",
         [](Button* b) { EXPECT_EQ(b->getTitleText(), "Hello"); }},
        {R"(<O ButtonText="greeting"/>)", [](Button* b) { EXPECT_EQ(b->getTitleText(), "greeting"); }},
        {R"(<O FontName="Sans"><FontResource Path="missing.ttf"/></O>)",
         [](Button* b) { EXPECT_EQ(b->getTitleFontName(), "Sans"); }},
        {R"(<O Scale9OriginX="1" Scale9Width="2"><Size X="70" Y="30"/></O>)",
         [](Button* b) {
             // With scale9 off the button takes its size from the common options, 70 by 30, and
             // the insets held in the table are not applied.
             EXPECT_FALSE(b->isScale9Enabled());
             EXPECT_EQ(b->getContentSize(), engine::Size(70, 30));
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), engine::Rect());
         }},
        {R"(<O Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="2" Scale9Width="4" Scale9Height="4">
               <Size X="90" Y="30"/><NormalFileData Path="loose.png" Type="Normal"/></O>)",
         [](Button* b) {
             EXPECT_TRUE(b->isScale9Enabled());
             // The size must not be ignored, or the 8 by 8 image could decide it in place of the
             // 90 by 30 given in the XML.
             EXPECT_FALSE(b->isIgnoreSize());
             EXPECT_EQ(b->getContentSize(), engine::Size(90, 30));
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), engine::Rect(2, 2, 4, 4));
         }},
        {R"(<O DisplayState="False"/>)",
         [](Button* b) {
             // One attribute drives both states: the button stops taking part and also looks
             // disabled.
             EXPECT_FALSE(b->isEnabled());
             EXPECT_FALSE(b->isBright());
         }},
        {R"(<O FontSize="20" OutlineEnabled="True" OutlineSize="2" ShadowEnabled="True" ShadowOffsetX="3"><TextColor R="1" G="2" B="3"/></O>)",
         [](Button* b) {
             EXPECT_EQ(b->getTitleFontSize(), 20.0f);
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(1, 2, 3));
             EXPECT_EQ(b->getTitleRenderer()->getOutlineSize(), 2.0f);
             EXPECT_TRUE(b->getTitleRenderer()->isShadowEnabled());
             // Only the X offset is given, so Y keeps the converter's default of -2.
             EXPECT_EQ(b->getTitleRenderer()->getShadowOffset(), engine::Size(3, -2));
         }},
    };
    // Starts from an empty table, so that "greeting" can only be translated by the strings loaded
    // next.
    BinLocalizationManager::getInstance()->loadTableFromBytes(nullptr, 0);
    const std::vector<uint8_t> strings =
        editor_files::writeLocalizationTable({{std::string("greeting"), std::string("Hello")}});
    ASSERT_TRUE(BinLocalizationManager::getInstance()->loadTableFromBytes(strings.data(), strings.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Button* button = fromXml(c.xml);
        ASSERT_NE(button, nullptr);
        c.check(button);
    }
}

// The table is built by hand because the converter fills in default colours, so XML cannot produce
// a table with the flags set and the colours missing.
TEST_F(ButtonReaderTest, AnOutlineOrShadowNeedsItsColour) {
    flatbuffers::FlatBufferBuilder builder;
    // While a table is being built, no string or other table may be started in the same builder.
    // Scalars, as here, can be added directly.
    flat::ButtonOptionsBuilder table(builder);
    table.add_outlineEnabled(true);
    table.add_shadowEnabled(true);
    // The inner Finish closes the table and gives its offset, the outer one makes it the root.
    // GetRoot below needs both.
    builder.Finish(table.Finish());
    const auto* options = flatbuffers::GetRoot<flat::ButtonOptions>(builder.GetBufferPointer());
    auto* button = dynamic_cast<Button*>(reader()->createNodeWithFlatBuffers(asTable(options)));
    ASSERT_NE(button, nullptr);
    // The flag alone changes nothing: the outline keeps its size of 0, and the shadow stays off in
    // the same way.
    EXPECT_EQ(button->getTitleRenderer()->getOutlineSize(), 0.0f);
    EXPECT_FALSE(button->getTitleRenderer()->isShadowEnabled());
    EXPECT_EQ(button->getTitleFontSize(), 0.0f); // an absent size reads as 0, not 14
    // Without a table the button is made all the same.
    EXPECT_NE(reader()->createNodeWithFlatBuffers(nullptr), nullptr);
}

// The older export: the JSON pass and the binary pass of the same object.
struct OlderButton : OlderExport {
    // One JSON text serves both passes, so a case can be written once whichever pass it is meant
    // for.
    explicit OlderButton(const std::string& json) : OlderExport(json) {}
    Button* fromJson() {
        // Each pass starts from a new button, so nothing set by one can show up in the result of
        // the other.
        Button* button = Button::create();
        ButtonReader::getInstance()->setPropsFromJsonDictionary(button, doc);
        return button;
    }
    Button* fromBinary() {
        Button* button = Button::create();
        // This pass walks the binary tree from its root and needs the loader along with it to read
        // the nodes.
        ButtonReader::getInstance()->setPropsFromBinary(button, &loader, root());
        return button;
    }
};

TEST_F(ButtonReaderTest, TheOlderJsonExport) {
    writePng("ui/normal.png", 8, 8);
    struct Case {
        const char* json;
        std::function<void(Button*)> check;
    };
    const std::vector<Case> cases = {
        {R"({"width": 50, "height": 20, "scale9Enable": true, "scale9Width": 90, "capInsetsX": 2, "capInsetsWidth": 3,
             "normalData": {"path": "ui/normal.png"}})",
         [](Button* b) {
             // Insets that are not given count as 0. The content size stays 50 by 20 because
             // scale9Width comes without scale9Height; the next case has both and gets 90 by 30.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), engine::Rect(2, 0, 3, 0));
             EXPECT_EQ(b->getContentSize(), engine::Size(50, 20));
         }},
        {R"({"scale9Enable": true, "scale9Width": 90, "scale9Height": 30})",
         [](Button* b) { EXPECT_EQ(b->getContentSize(), engine::Size(90, 30)); }},
        {R"({})",
         [](Button* b) {
             // An empty object still sets the title: size 14, white, no text and no font name.
             EXPECT_FALSE(b->isNormalTextureLoaded());
             EXPECT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(255, 255, 255));
             EXPECT_EQ(b->getTitleText(), "");
             EXPECT_EQ(b->getTitleFontName(), "");
         }},
        {R"({"textColorG": 10, "fontSize": 9, "text": "go", "fontName": "Sans"})",
         [](Button* b) {
             // Each missing channel defaults to 255 by itself, so giving only green leaves red and
             // blue at full.
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(255, 10, 255));
             EXPECT_EQ(b->getTitleFontSize(), 9.0f);
             EXPECT_EQ(b->getTitleText(), "go");
             EXPECT_EQ(b->getTitleFontName(), "Sans");
         }},
        {R"({"normalData": {"path": "ui/normal.png", "resourceType": 0}})",
         [](Button* b) { EXPECT_TRUE(b->isNormalTextureLoaded()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OlderButton forms(c.json);
        c.check(forms.fromJson());
    }
}

TEST_F(ButtonReaderTest, TheOlderBinaryExport) {
    writePng("ui/normal.png", 8, 8);
    struct Case {
        const char* json;
        std::function<void(Button*)> check;
    };
    const std::vector<Case> cases = {
        {R"({"ignoreSize": false, "width": 50, "height": 20, "scale9Enable": "1"})",
         [](Button* b) {
             // The text "1" switches scale9 on. The size then comes from scale9Width and
             // scale9Height, and as neither is given it ends at 0 by 0 in spite of the width and
             // height.
             EXPECT_TRUE(b->isScale9Enabled());
             EXPECT_EQ(b->getContentSize(), engine::Size(0, 0));
         }},
        {R"({"ignoreSize": false, "scale9Enable": "true", "width": 50, "height": 20})",
         [](Button* b) {
             // The text "true" does not switch scale9 on in this form, so the plain width and
             // height stand.
             EXPECT_FALSE(b->isScale9Enabled());
             EXPECT_EQ(b->getContentSize(), engine::Size(50, 20));
         }},
        {R"({"fontSize": 12.5, "text": "go", "fontName": "Sans"})",
         [](Button* b) {
             // The fraction is dropped, not rounded: 12.5 becomes 12.
             EXPECT_EQ(b->getTitleFontSize(), 12.0f);
             EXPECT_EQ(b->getTitleText(), "go");
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(255, 255, 255));
         }},
        {R"({"textColorB": 300, "scale9Enable": true, "scale9Width": 80, "scale9Height": 24, "capInsetsY": 4,
             "normalData": {"path": "ui/normal.png", "plistFile": "", "resourceType": 0}})",
         [](Button* b) {
             // Blue wraps as in the scene file, 300 - 256 = 44, and the two missing channels are
             // 255.
             EXPECT_EQ(b->getTitleColor(), engine::Color3B(255, 255, 44));
             EXPECT_EQ(b->getContentSize(), engine::Size(80, 24));
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), engine::Rect(0, 4, 0, 0));
         }},
        {R"({"normalData": {"path": "ui/normal.png", "plistFile": "", "resourceType": 0}})",
         [](Button* b) { EXPECT_TRUE(b->isNormalTextureLoaded()); }},
        // A stored path under three characters names nothing.
        {R"({"normalData": {"path": "ab", "plistFile": "", "resourceType": 0}})",
         [](Button* b) { EXPECT_FALSE(b->isNormalTextureLoaded()); }},
        // A reference without its third child counts as absent.
        {R"({"normalData": {"path": "ui/normal.png"}, "pressedData": {"path": "ui/normal.png", "plistFile": ""}})",
         [](Button* b) {
             // The normal reference has one child and the pressed one has two. The file they name
             // exists, so it is the missing children that keep both images from loading.
             EXPECT_FALSE(b->isNormalTextureLoaded());
             EXPECT_FALSE(b->isPressedTextureLoaded());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        OlderButton forms(c.json);
        c.check(forms.fromBinary());
    }
}

TEST_F(ButtonReaderTest, TitleSizesOfEveryFormAreWholeOnTheButton) {
    // The TrueType cases need fonts/text.ttf among the resources before any button is read, or the
    // titles could not take that font kind.
    ASSERT_TRUE(copyTextFonts(tree.resources()));
    // The binary export stores texts, read as floats, which the button
    // truncates; the JSON export's "fontSize" and the scene file's field are
    // whole numbers already.
    struct Case {
        const char* form;
        // Reading is deferred to the loop, so a failure is reported under its case's name. The
        // older exports are temporaries that end with the return statement, so the button has to
        // stand without them.
        std::function<Button*()> read;
        float size;
        Button::FontType type;
    };
    const std::vector<Case> cases = {
        {"binary export, system font",
         [] { return OlderButton(R"({"text": "go", "fontSize": 12.5})").fromBinary(); }, 12.0f,
         Button::FontType::SYSTEM},
        {"binary export, TrueType font",
         [] {
             return OlderButton(R"({"text": "go", "fontSize": 12.5, "fontName": "fonts/text.ttf"})")
                 .fromBinary();
         },
         12.0f, Button::FontType::TTF},
        {"binary export, size after the font",
         [] {
             // The same keys in the other order. Setting the size after the font has to truncate
             // as well: 17.25 becomes 17.
             return OlderButton(R"({"text": "go", "fontName": "fonts/text.ttf", "fontSize": 17.25})")
                 .fromBinary();
         },
         17.0f, Button::FontType::TTF},
        {"JSON export", [] { return OlderButton(R"({"text": "go", "fontSize": 12.5})").fromJson(); }, 12.0f,
         Button::FontType::SYSTEM},
        {"project file into a scene file",
         [this] { return fromXml(R"(<ObjectData ButtonText="go" FontSize="12.5"/>)"); }, 12.0f,
         Button::FontType::SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Button* button = c.read();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTitleFontSize(), c.size);
        // The size reaches the title label in its font's kind.
        engine::Label* title = button->getTitleRenderer();
        ASSERT_NE(title, nullptr);
        // Checked before the branch, because the two font kinds keep the label's size in different
        // places and the wrong getter would say nothing about this title.
        ASSERT_EQ(button->getTitleFontType(), c.type);
        if (c.type == Button::FontType::TTF) {
            EXPECT_EQ(title->getTTFConfig().fontSize, c.size);
        } else {
            EXPECT_EQ(title->getSystemFontSize(), c.size);
        }
        // A copy keeps it too.
        auto* copy = dynamic_cast<Button*>(button->clone());
        // The cast is checked first, since clone() may return a more general type.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getTitleFontSize(), c.size);
    }
}

} // namespace
} // namespace editor
