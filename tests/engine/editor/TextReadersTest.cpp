// The text, text-field, char-map and bitmap-font readers, each in its four
// forms: project files converted into options tables, options tables
// applied, and the older export's JSON and binary passes.

#include "engine/editor/LocalizationManager.h"
#include "engine/editor/readers/TextAtlasReader.h"
#include "engine/editor/readers/TextBMFontReader.h"
#include "engine/editor/readers/TextFieldReader.h"
#include "engine/editor/readers/TextReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/UITextField.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/editor/TextFontFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Color3B;
using engine::Color4B;
using engine::Size;
using engine::ui::Text;
using engine::ui::TextAtlas;
using engine::ui::TextBMFont;
using engine::ui::TextField;

// Adds to the common fixture what the text readers need: two real fonts in the scratch resource
// folder and a small localisation table with the keys "greeting" and "two". The table is loaded
// into a manager singleton that outlives the test, which is why TearDown touches it again. The
// helpers resolve resource names and take XML the whole way to a widget.
class TextReadersTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the lines below would go on and use a scratch tree that may not be ready.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The base SetUp has to run first, since the fonts are copied into its tree. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(copyTextFonts(tree.resources()));
        // "two" maps to a text of two lines, so that the text field test can tell whether a
        // localised text is cut at the line break.
        const std::vector<uint8_t> strings = editor_files::writeLocalizationTable(
            {{std::string("greeting"), std::string("Hello")}, {std::string("two"), std::string("first\nsecond")}});
        ASSERT_TRUE(BinLocalizationManager::getInstance()->loadTableFromBytes(strings.data(), strings.size()));
    }
    void TearDown() override {
        BinLocalizationManager::getInstance()->loadTableFromBytes(nullptr, 0);
        EditorFixture::TearDown();
    }
    // Widgets set up from options tables report the resolved path of their font, so expectations
    // must resolve the short name in the same way.
    std::string fullPath(const std::string& name) {
        return engine::FileUtils::getInstance()->fullPathForFilename(name);
    }
    // The widget a reader makes from the table it converts xml into.
    template <class Widget, class Options, class Reader> Widget* fromXml(Reader* reader, const std::string& xml) {
        // The builder dies when this function returns, and the table with it. Only the widget may
        // leave the function, never the options pointer.
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<Options>(reader, xml.c_str(), &builder);
        // Gives null when the reader makes another widget type, so callers assert on the result
        // before using it.
        return dynamic_cast<Widget*>(reader->createNodeWithFlatBuffers(asTable(options)));
    }
};

// The expected channels are given alpha first, then red, green and blue. A missing colour fails
// fatally but ends only this helper, and the calling test carries on.
void expectTextColor(const flat::FlatColor* c, int a, int r, int g, int b) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(int(c->a()), a);
    EXPECT_EQ(int(c->r()), r);
    EXPECT_EQ(int(c->g()), g);
    EXPECT_EQ(int(c->b()), b);
}

// --- Text -------------------------------------------------------------------

TEST_F(TextReadersTest, ATextElementWithoutAttributesConvertsToTheDefaults) {
    flatbuffers::FlatBufferBuilder builder;
    const auto* o = tableFromXml<flat::TextOptions>(TextReader::getInstance(), "<ObjectData/>", &builder);
    EXPECT_EQ(o->text()->str(), "Text Label");
    EXPECT_EQ(o->fontSize(), 20);
    EXPECT_EQ(o->outlineSize(), 1);
    EXPECT_EQ(o->shadowOffsetX(), 2.0f);
    EXPECT_EQ(o->shadowOffsetY(), -2.0f);
    EXPECT_FALSE(o->outlineEnabled());
    EXPECT_FALSE(o->shadowEnabled());
    // Both colours are written, as opaque black, even though outline and shadow are off. The test
    // with a table built by hand covers the case where they are absent.
    expectTextColor(o->outlineColor(), 255, 0, 0, 0);
    expectTextColor(o->shadowColor(), 255, 0, 0, 0);
    EXPECT_EQ(o->fontName()->str(), "");
    // The font resource is also there without a FontResource element, with type 0.
    ASSERT_NE(o->fontResource(), nullptr);
    EXPECT_EQ(o->fontResource()->resourceType(), 0);
    ASSERT_NE(o->nodeOptions(), nullptr);
}

TEST_F(TextReadersTest, TextAttributesConvertByTheirRules) {
    struct Case {
        const char* xml;
        std::function<void(const flat::TextOptions*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O IsCustomSize="true" OutlineEnabled="1" TouchScaleChangeAble="True"/>)",
         [](auto* o) {
             EXPECT_FALSE(o->isCustomSize()) << "only the exact word True is true";
             // "1" does not count as true either. Of the three spellings in this element, only
             // "True" switches its flag on.
             EXPECT_FALSE(o->outlineEnabled());
             EXPECT_TRUE(o->touchScaleEnable());
         }},
        {R"(<O HorizontalAlignmentType="HT_Right" VerticalAlignmentType="VT_Bottom"/>)",
         [](auto* o) {
             // The words map to numbers: HT_Right and VT_Bottom give 2, the two centre words in
             // the next case give 1, and 0 is the default.
             EXPECT_EQ(o->hAlignment(), 2);
             EXPECT_EQ(o->vAlignment(), 2);
         }},
        {R"(<O HorizontalAlignmentType="HT_Center" VerticalAlignmentType="VT_Center" />)",
         [](auto* o) {
             EXPECT_EQ(o->hAlignment(), 1);
             EXPECT_EQ(o->vAlignment(), 1);
         }},
        {R"(<O HorizontalAlignmentType="HT_Middle" VerticalAlignmentType="vt_bottom"/>)",
         [](auto* o) {
             EXPECT_EQ(o->hAlignment(), 0) << "an unknown word keeps the value held";
             // Case matters for these words as well: "vt_bottom" is not VT_Bottom, so the default
             // of 0 stays.
             EXPECT_EQ(o->vAlignment(), 0);
         }},
        {R"(<O FontSize="12pt" AreaWidth="40" AreaHeight="x" ShadowOffsetX="1.5" ShadowBlurRadius="3" LabelText="hi" IsLocalized="True" FontName="Sans"/>)",
         [](auto* o) {
             // Numbers are read from their leading digits, so "12pt" gives 12, and "x" further
             // down gives 0 because it has none.
             EXPECT_EQ(o->fontSize(), 12);
             EXPECT_EQ(o->areaWidth(), 40);
             EXPECT_EQ(o->areaHeight(), 0);
             EXPECT_EQ(o->shadowOffsetX(), 1.5f);
             EXPECT_EQ(o->shadowBlurRadius(), 3);
             EXPECT_EQ(o->text()->str(), "hi");
             EXPECT_TRUE(o->isLocalized());
             EXPECT_EQ(o->fontName()->str(), "Sans");
         }},
        {R"(<O><FontResource Type="Normal" Path="fonts/text.ttf" Plist="p"/><OutlineColor R="300" G="2"/><ShadowColor A="10" B="4"/></O>)",
         [](auto* o) {
             EXPECT_EQ(o->fontResource()->path()->str(), "fonts/text.ttf");
             // The sheet name is kept in the table even though the resource type is Normal.
             EXPECT_EQ(o->fontResource()->plistFile()->str(), "p");
             EXPECT_EQ(o->fontResource()->resourceType(), 0);
             // A channel is one byte, so 300 keeps its low eight bits: 300 - 256 = 44. Alpha and
             // blue are not given and stay at 255 and 0.
             expectTextColor(o->outlineColor(), 255, 300 & 0xff, 2, 0);
             expectTextColor(o->shadowColor(), 10, 0, 0, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::TextOptions>(TextReader::getInstance(), c.xml, &builder));
    }
}

TEST_F(TextReadersTest, AppliedTextTables) {
    struct Case {
        std::string xml;
        std::function<void(Text*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O LabelText="Red"><CColor A="255" R="255" G="0" B="0"/></O>)",
         [](Text* t) {
             EXPECT_EQ(t->getTextColor(), Color4B(255, 0, 0, 255)) << "the node colour tints the text";
             EXPECT_EQ(t->getColor(), Color3B(255, 255, 255)) << "while the node keeps its own";
         }},
        {R"(<O LabelText="Sized" IsCustomSize="True"><Size X="90" Y="30"/></O>)",
         [](Text* t) {
             // This case and the next use the same Size element and differ only in IsCustomSize,
             // so the flag alone decides whether 90 by 30 is applied.
             EXPECT_FALSE(t->isIgnoreSize());
             EXPECT_EQ(t->getContentSize(), Size(90, 30));
         }},
        {R"(<O LabelText="Free"><Size X="90" Y="30"/></O>)",
         [](Text* t) {
             EXPECT_TRUE(t->isIgnoreSize()) << "without a custom size the label follows its text";
             EXPECT_NE(t->getContentSize(), Size(90, 30));
         }},
        {R"(<O AreaHeight="30"/>)", [](Text* t) { EXPECT_EQ(t->getTextAreaSize(), Size(0, 30)); }},
        {R"(<O/>)", [](Text* t) { EXPECT_EQ(t->getTextAreaSize(), Size(0, 0)); }},
        {R"(<O LabelText="greeting" IsLocalized="True"/>)", [](Text* t) { EXPECT_EQ(t->getString(), "Hello"); }},
        {R"(<O LabelText="no such key" IsLocalized="True"/>)",
         [](Text* t) { EXPECT_EQ(t->getString(), "no such key"); }},
        {R"(<O LabelText="greeting"/>)", [](Text* t) { EXPECT_EQ(t->getString(), "greeting"); }},
        {R"(<O FontName="DejaVu Sans" FontSize="18" OutlineEnabled="True" OutlineSize="2" ShadowEnabled="True" ShadowOffsetY="-3" HorizontalAlignmentType="HT_Right"><OutlineColor R="0" G="0" B="160"/></O>)",
         [](Text* t) {
             // The name is not a font file in the resource folder, so it is passed on unchanged
             // and the text is drawn with a system font, as the type below confirms.
             EXPECT_EQ(t->getFontName(), "DejaVu Sans");
             EXPECT_EQ(t->getFontSize(), 18.0f);
             EXPECT_EQ(t->getType(), Text::Type::SYSTEM);
             EXPECT_EQ(t->getLabelRenderer()->getOutlineSize(), 2.0f);
             EXPECT_TRUE(t->getLabelRenderer()->isShadowEnabled());
             // The XML sets only the vertical offset. The 2 is the converter's default for the
             // horizontal one, so a single attribute replaces just its own half of the pair.
             EXPECT_EQ(t->getLabelRenderer()->getShadowOffset(), Size(2, -3));
             EXPECT_EQ(t->getTextHorizontalAlignment(), engine::TextHAlignment::RIGHT);
         }},
        {R"(<O FontName="Sans"><FontResource Path="fonts/text.ttf"/></O>)",
         [this](Text* t) {
             // The font file wins over FontName when both are given and the file exists. The
             // lambda captures this because it calls the fixture's fullPath.
             EXPECT_EQ(t->getType(), Text::Type::TTF);
             EXPECT_EQ(t->getFontName(), fullPath("fonts/text.ttf"));
         }},
        {R"(<O FontName="Sans"><FontResource Path="fonts/missing.ttf"/></O>)",
         [](Text* t) { EXPECT_EQ(t->getFontName(), "Sans") << "a missing font file falls back to the name"; }},
        {R"(<O FontName="Sans"><FontResource Path="../../etc/passwd"/></O>)",
         [](Text* t) { EXPECT_EQ(t->getFontName(), "Sans") << "no path out of the resource folders"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Text* text = fromXml<Text, flat::TextOptions>(TextReader::getInstance(), c.xml);
        // The table is already gone when the checks run, so they see only what the widget has
        // kept.
        ASSERT_NE(text, nullptr);
        c.check(text);
    }
}

TEST_F(TextReadersTest, AnOutlineOrShadowFlagWithoutItsColourDrawsNone) {
    flatbuffers::FlatBufferBuilder builder;
    // Built by hand because converting even an empty element writes both colours. Leaving them out
    // here is what separates the flags from the colours they need.
    flat::TextOptionsBuilder table(builder);
    table.add_outlineEnabled(true);
    table.add_shadowEnabled(true);
    builder.Finish(table.Finish());
    // The text field was never added, so its accessor returns null here rather than an empty
    // string, and the reader has to cope with that.
    const auto* options = flatbuffers::GetRoot<flat::TextOptions>(builder.GetBufferPointer());
    auto* text = dynamic_cast<Text*>(TextReader::getInstance()->createNodeWithFlatBuffers(asTable(options)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getLabelRenderer()->getOutlineSize(), 0.0f);
    EXPECT_FALSE(text->getLabelRenderer()->isShadowEnabled());
    EXPECT_EQ(text->getString(), "") << "an absent text reads as empty";
    // Even a null table gives a widget, so a caller gets a plain text rather than nothing.
    EXPECT_NE(TextReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

TEST_F(TextReadersTest, TextsOfTheOlderExport) {
    using Older = OlderWidget<Text, TextReader>;
    {
        // An empty export object shows the defaults of the JSON pass. The text and the size of 20
        // match those of the XML converter, and the name becomes "default".
        Older forms(R"({})");
        Text* text = forms.fromJson();
        EXPECT_EQ(text->getString(), "Text Label");
        EXPECT_EQ(text->getFontSize(), 20.0f);
        EXPECT_EQ(text->getName(), "default");
    }
    {
        Older forms(R"({"text": "7 + 5", "fontSize": 16, "fontName": "fonts/text.ttf", "areaWidth": 80,
                        "areaHeight": 40, "hAlignment": 1, "touchScaleEnable": true})");
        // Both passes read the same source, so one loop holds them to the same results. The block
        // below shows a key on which they differ.
        for (Text* text : {forms.fromJson(), forms.fromBinary()}) {
            EXPECT_EQ(text->getString(), "7 + 5");
            EXPECT_EQ(text->getFontSize(), 16.0f);
            EXPECT_EQ(text->getType(), Text::Type::TTF) << "the file beside the export is found";
            EXPECT_EQ(text->getTextAreaSize(), Size(80, 40));
            EXPECT_EQ(text->getTextHorizontalAlignment(), engine::TextHAlignment::CENTER);
        }
        EXPECT_TRUE(forms.fromJson()->isTouchScaleChangeEnabled());
        EXPECT_TRUE(forms.fromBinary()->isTouchScaleChangeEnabled());
    }
    {
        Older forms(R"({"areaWidth": 80, "fontName": "Sans"})");
        EXPECT_EQ(forms.fromJson()->getTextAreaSize(), Size(0, 0)) << "JSON needs both area keys";
        // The binary pass applies each area key by itself, so the width arrives and the height
        // stays 0. The JSON pass above ignores a lone width.
        EXPECT_EQ(forms.fromBinary()->getTextAreaSize(), Size(80, 0));
        EXPECT_EQ(forms.fromBinary()->getFontName(), "Sans");
    }
}

// Covers the keys that belong to the node rather than to its text, in the binary pass only. In
// these cases the number 1 and the text "1" switch a flag on, while "true" and "True" both leave
// it off. This differs from project files, where exactly "True" is true.
TEST_F(TextReadersTest, TheCommonBinaryKeys) {
    using Older = OlderWidget<Text, TextReader>;
    struct Case {
        const char* json;
        std::function<void(Text*)> check;
    };
    const std::vector<Case> cases = {
        {R"({"name": ""})", [](Text* t) { EXPECT_EQ(t->getName(), "default"); }},
        {R"({"name": "sum"})", [](Text* t) { EXPECT_EQ(t->getName(), "sum"); }},
        {R"({"visible": "true"})", [](Text* t) { EXPECT_FALSE(t->isVisible()); }},
        {R"({"visible": 1})", [](Text* t) { EXPECT_TRUE(t->isVisible()); }},
        {R"({"touchScaleEnable": "True"})", [](Text* t) { EXPECT_FALSE(t->isTouchScaleChangeEnabled()); }},
        {R"({"touchScaleEnable": "1"})", [](Text* t) { EXPECT_TRUE(t->isTouchScaleChangeEnabled()); }},
        {R"({"layoutParameter": {"gravity": 2}})", [](Text* t) { EXPECT_EQ(t->getLayoutParameter(), nullptr); }},
        {R"({"x": 5, "y": 6, "opacity": 100, "colorG": 9, "tag": 4, "actiontag": 12, "scaleX": 2})",
         [](Text* t) {
             EXPECT_EQ(t->getPosition(), engine::Vec2(5, 6));
             EXPECT_EQ(int(t->getOpacity()), 100);
             // Only green is given, so red and blue must stay at 255. The channels are read one by
             // one and a missing one does not become zero.
             EXPECT_EQ(t->getColor(), Color3B(255, 9, 255));
             EXPECT_EQ(t->getTag(), 4);
             EXPECT_EQ(t->getActionTag(), 12);
             EXPECT_EQ(t->getScaleX(), 2.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Older forms(c.json);
        // forms is a local of the loop body and so stays alive until the check has finished with
        // the widget it made.
        c.check(forms.fromBinary());
    }
}

// --- Text field -------------------------------------------------------------

TEST_F(TextReadersTest, ATextFieldElementWithoutAttributesConvertsToTheDefaults) {
    flatbuffers::FlatBufferBuilder builder;
    const auto* o = tableFromXml<flat::TextFieldOptions>(TextFieldReader::getInstance(), "<O/>", &builder);
    EXPECT_EQ(o->placeHolder()->str(), "Text Field");
    EXPECT_EQ(o->text()->str(), "");
    EXPECT_EQ(o->fontSize(), 20);
    // The length limit and the password character have values even while their switches are off,
    // so switching one on without a value gives a limit of 10 or a "*".
    EXPECT_EQ(o->maxLength(), 10);
    EXPECT_FALSE(o->maxLengthEnabled());
    EXPECT_EQ(o->passwordStyleText()->str(), "*");
    EXPECT_FALSE(o->passwordEnabled());
    EXPECT_FALSE(o->isCustomSize());
}

TEST_F(TextReadersTest, AppliedTextFieldTables) {
    struct Case {
        std::string xml;
        std::function<void(TextField*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O LabelText="two" IsLocalized="True"/>)",
         [](TextField* f) { EXPECT_EQ(f->getString(), "first") << "a localised text keeps its first line"; }},
        {"<O LabelText=\"a&#10;b\"/>", [](TextField* f) { EXPECT_EQ(f->getString(), "a\nb"); }},
        {R"(<O MaxLengthText="5"/>)",
         [](TextField* f) {
             EXPECT_FALSE(f->isMaxLengthEnabled());
             // Compared with a newly created field instead of a fixed number, so the test does not
             // depend on what the widget's own default is.
             EXPECT_EQ(f->getMaxLength(), TextField::create()->getMaxLength()) << "a limit that is off is not set";
         }},
        {R"(<O MaxLengthEnable="True" MaxLengthText="4" LabelText="123456"/>)",
         [](TextField* f) {
             // The counterpart of the case above: with the switch on, the length from the XML
             // replaces the widget's default.
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 4);
         }},
        {R"(<O PlaceHolderText="Your answer" PasswordEnable="True" PasswordStyleText="#" FontSize="14"/>)",
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Your answer");
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
             EXPECT_EQ(f->getFontSize(), 14);
         }},
        {R"(<O FontName="Sans"><Size X="120" Y="30"/><FontResource Path="fonts/text.ttf"/></O>)",
         [this](TextField* f) {
             // The XML has no IsCustomSize, yet the size of 120 by 30 is applied. A Text element
             // without that flag would ignore its Size.
             EXPECT_FALSE(f->isIgnoreSize()) << "a loaded field keeps a size of its own";
             EXPECT_EQ(f->getContentSize(), Size(120, 30));
             // As with Text, an existing font file takes precedence over the FontName "Sans".
             EXPECT_EQ(f->getFontName(), fullPath("fonts/text.ttf"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TextField* field = fromXml<TextField, flat::TextFieldOptions>(TextFieldReader::getInstance(), c.xml);
        ASSERT_NE(field, nullptr);
        c.check(field);
    }
}

TEST_F(TextReadersTest, TextFieldsOfTheOlderExport) {
    using Older = OlderWidget<TextField, TextFieldReader>;
    {
        Older forms(R"({})");
        EXPECT_EQ(forms.fromJson()->getString(), "Text Tield");
        EXPECT_EQ(forms.fromJson()->getFontSize(), 20);
    }
    {
        // The flag is off but a length is given, which is the combination where the two passes
        // disagree. The same source gives 3 in one pass and leaves the widget's own limit in the
        // other.
        Older forms(R"({"maxLengthEnable": 0, "maxLength": 3, "text": "12345"})");
        EXPECT_EQ(forms.fromBinary()->getMaxLength(), 3) << "binary: the length applies whatever the flag";
        EXPECT_NE(forms.fromJson()->getMaxLength(), 3) << "JSON: read only when the limit is on";
    }
    {
        Older forms(R"({"placeHolder": "Name", "touchSizeWidth": 40, "touchSizeHeight": 20,
                        "passwordEnable": true, "passwordStyleText": "x", "maxLengthEnable": true, "maxLength": 3,
                        "text": "12345"})");
        TextField* field = forms.fromJson();
        EXPECT_EQ(field->getPlaceHolder(), "Name");
        // Both touch keys are present here, and the binary pass must give the same pair below.
        EXPECT_EQ(field->getTouchSize(), Size(40, 20));
        EXPECT_TRUE(field->isPasswordEnabled());
        EXPECT_EQ(field->getPasswordStyleText(), "x");
        // With the flag on, the JSON pass does apply the length, unlike in the block above.
        EXPECT_EQ(field->getMaxLength(), 3);
        EXPECT_EQ(forms.fromBinary()->getTouchSize(), Size(40, 20));
        EXPECT_EQ(forms.fromBinary()->getPlaceHolder(), "Name");
    }
}

// --- Char map ---------------------------------------------------------------

TEST_F(TextReadersTest, CharMapsInEveryForm) {
    // Ten digit cells of 24 x 32 from "0".
    writePng("digits.png", 240, 32);
    {
        flatbuffers::FlatBufferBuilder builder;
        const auto* o = tableFromXml<flat::TextAtlasOptions>(TextAtlasReader::getInstance(), "<O/>", &builder);
        EXPECT_EQ(o->stringValue()->str(), "0123456789");
        // A cell size of 0 and an empty start character mean that an element without attributes
        // describes no usable map by itself, although it does have a default text.
        EXPECT_EQ(o->itemWidth(), 0);
        EXPECT_EQ(o->itemHeight(), 0);
        EXPECT_EQ(o->startCharMap()->str(), "");
    }
    {
        TextAtlas* atlas = fromXml<TextAtlas, flat::TextAtlasOptions>(
            TextAtlasReader::getInstance(),
            R"(<O LabelText="42" CharWidth="24" CharHeight="32" StartChar="0"><LabelAtlasFileImage_CNB Path="digits.png"/></O>)");
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getString(), "42");
        // Two characters of 24 by 32 make 48 by 32. The image is 240 wide, which is ten such
        // cells, so "4" and "2" both lie inside it.
        EXPECT_EQ(atlas->getContentSize(), Size(48, 32));
        EXPECT_TRUE(atlas->isIgnoreSize());
    }
    {
        TextAtlas* atlas = fromXml<TextAtlas, flat::TextAtlasOptions>(
            TextAtlasReader::getInstance(),
            R"(<O Name="kept" LabelText="42" CharWidth="24" CharHeight="32"><LabelAtlasFileImage_CNB Path="none.png"/></O>)");
        ASSERT_NE(atlas, nullptr);
        // The text is dropped together with the image even though the XML gives it, because the
        // char map is applied as a whole or not at all. The node options are handled separately.
        EXPECT_EQ(atlas->getString(), "") << "a missing image sets nothing new";
        EXPECT_EQ(atlas->getName(), "kept") << "but the node options apply";
        EXPECT_TRUE(atlas->isIgnoreSize());
    }
    using Older = OlderWidget<TextAtlas, TextAtlasReader>;
    {
        Older forms(R"({"charMapFileData": {"path": "digits.png", "resourceType": 0}, "startCharMap": "0"})");
        TextAtlas* atlas = forms.fromJson();
        // The JSON gives neither text nor cell size, so the pass supplies "12345678". The size
        // checked next, 8 * 24 = 192 by 32, shows that its default cell fits this image.
        EXPECT_EQ(atlas->getString(), "12345678");
        EXPECT_EQ(atlas->getContentSize(), Size(8 * 24, 32));
    }
    {
        // The width is given as text and the height as a number, so both spellings of a number
        // have to be readable. Rounding would give cells of 24 and a width of 48; cutting gives 2
        // * 23 = 46.
        Older forms(R"({"stringValue": "12", "itemWidth": "23.9", "itemHeight": 32, "startCharMap": "0",
                        "charMapFileData": {"path": "digits.png", "plist": "", "resourceType": 0}})");
        TextAtlas* atlas = forms.fromBinary();
        EXPECT_EQ(atlas->getString(), "12");
        EXPECT_EQ(atlas->getContentSize(), Size(2 * 23, 32)) << "a cell width of 23.9 is cut to 23";
    }
    {
        // The image exists, so the resource type of 1 is the only thing that keeps the map and its
        // text from being set.
        Older forms(R"({"stringValue": "12", "charMapFileData": {"path": "digits.png", "plist": "", "resourceType": 1}})");
        EXPECT_EQ(forms.fromJson()->getString(), "") << "another resource type sets nothing";
        EXPECT_EQ(forms.fromBinary()->getString(), "");
    }
}

// --- Bitmap font ------------------------------------------------------------

TEST_F(TextReadersTest, BitmapFontsInEveryForm) {
    {
        flatbuffers::FlatBufferBuilder builder;
        const auto* o = tableFromXml<flat::TextBMFontOptions>(TextBMFontReader::getInstance(), "<O/>", &builder);
        EXPECT_EQ(o->text()->str(), "Fnt Text Label");
        EXPECT_FALSE(o->isLocalized());
    }
    {
        TextBMFont* label = fromXml<TextBMFont, flat::TextBMFontOptions>(
            TextBMFontReader::getInstance(),
            R"(<O LabelText="greeting" IsLocalized="True"><LabelBMFontFile_CNB Path="fonts/digits.fnt"/></O>)");
        ASSERT_NE(label, nullptr);
        // The widget reports the resolved path, not the short name written in the XML. The older
        // export's passes further down keep the short name.
        EXPECT_EQ(label->getFntFile(), fullPath(kBitmapFontName));
        EXPECT_EQ(label->getString(), "Hello");
        EXPECT_TRUE(label->isIgnoreSize());
        // Compared only with zero, because the exact width depends on the glyphs in the copied
        // font.
        EXPECT_GT(label->getContentSize().width, 0.0f);
    }
    // The fonts folder already exists because SetUp copied the fonts into it. The file can be
    // found but not parsed, which is a different failure from a missing one.
    tree.writeFile("res/fonts/broken.fnt", "this is no font\n");
    {
        // A font that exists but does not load keeps the label's previous one.
        TextBMFont* label = TextBMFont::create("7", fullPath(kBitmapFontName));
        ASSERT_NE(label, nullptr);
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<flat::TextBMFontOptions>(
            TextBMFontReader::getInstance(),
            R"(<O Name="n" LabelText="8"><LabelBMFontFile_CNB Path="fonts/broken.fnt"/></O>)", &builder);
        // Applied to an existing label instead of creating one, since only a label that already
        // has a font can show that the old font survives.
        TextBMFontReader::getInstance()->setPropsWithFlatBuffers(label, asTable(options));
        EXPECT_EQ(label->getFntFile(), fullPath(kBitmapFontName));
        // The new text and name take effect although the font did not, so a broken font does not
        // stop the remaining properties.
        EXPECT_EQ(label->getString(), "8");
        EXPECT_EQ(label->getName(), "n");
    }
    using Older = OlderWidget<TextBMFont, TextBMFontReader>;
    {
        Older forms(R"({"fileNameData": {"path": "fonts/digits.fnt", "plist": "", "resourceType": 0}})");
        // The default text here is "Text Label", while the project file converter uses "Fnt Text
        // Label" for the same widget.
        EXPECT_EQ(forms.fromJson()->getString(), "Text Label");
        EXPECT_EQ(forms.fromJson()->getFntFile(), kBitmapFontName);
        EXPECT_EQ(forms.fromBinary()->getFntFile(), kBitmapFontName);
    }
    {
        Older forms(R"({"text": "9", "fileNameData": {"path": "fonts/digits.fnt", "plist": "", "resourceType": 1}})");
        EXPECT_EQ(forms.fromJson()->getFntFile(), "") << "another resource type never sets a font";
        EXPECT_EQ(forms.fromBinary()->getFntFile(), "");
        // The text is applied even though the font is refused. This differs from the char map,
        // where a refused resource takes the text with it.
        EXPECT_EQ(forms.fromBinary()->getString(), "9");
    }
}

} // namespace
} // namespace editor
