// The loading-bar and slider readers in every form: project files converted
// into options tables, options tables applied, and the older export's JSON
// and binary passes.

#include "engine/editor/readers/LoadingBarReader.h"
#include "engine/editor/readers/SliderReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Size;
using engine::ui::LoadingBar;
using engine::ui::Slider;

// Shared by the tests of both readers. The project-file tests go from XML to an options table to a
// widget, and the older-export tests go through OlderWidget, which offers the same JSON text in a
// JSON and a binary form.
class BarReadersTest : public EditorFixture {
protected:
    // Converts the XML to an options table and builds the widget from it in one step. The builder
    // is local, so the table is gone on return and callers can look at the widget but not at the
    // stored options. The result is null when the reader made some other kind of node, so callers
    // assert on it first.
    template <class Widget, class Options, class Reader> Widget* fromXml(Reader* reader, const std::string& xml) {
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<Options>(reader, xml.c_str(), &builder);
        return dynamic_cast<Widget*>(reader->createNodeWithFlatBuffers(asTable(options)));
    }
};

// Each case is checked at two stages, the options table written from the XML and the bar built
// from that table, so a failure shows which half went wrong.
TEST_F(BarReadersTest, LoadingBarsFromProjectFiles) {
    writePng("bar.png", 40, 8);
    struct Case {
        const char* xml;
        // Takes both the table and the bar. The lambdas use auto* for the table parameter and
        // leave a parameter unnamed when a case looks at only one of the two.
        std::function<void(const flat::LoadingBarOptions*, LoadingBar*)> check;
    };
    const std::vector<Case> cases = {
        {"<O/>",
         [](auto* o, LoadingBar* bar) {
             EXPECT_EQ(o->percent(), 80);
             // FlatBuffers leaves out a scalar equal to its schema default, and the getter then
             // returns that default. Hence percent() reads 80 although nothing is stored.
             EXPECT_FALSE(flatbuffers::IsFieldPresent(o, flat::LoadingBarOptions::VT_PERCENT))
                 << "80 is the default and is not stored";
             EXPECT_EQ(o->direction(), 0);
             EXPECT_EQ(bar->getPercent(), 80.0f);
         }},
        {R"(<O ProgressInfo="35" ProgressType="Right_To_Left"/>)",
         [](auto* o, LoadingBar* bar) {
             // The value 1 becomes Direction::RIGHT on the bar. The next case gets 1 as well from
             // "left_to_right", so the comparison is case-sensitive and a misspelt left-to-right
             // bar turns round, while a missing attribute gives 0.
             EXPECT_EQ(o->direction(), 1);
             EXPECT_EQ(bar->getPercent(), 35.0f);
             EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
         }},
        {R"(<O ProgressType="left_to_right"/>)", [](auto* o, LoadingBar*) { EXPECT_EQ(o->direction(), 1); }},
        {R"(<O ProgressType="Left_To_Right"><ImageFileData Type="Normal" Path="bar.png"/></O>)",
         [](auto* o, LoadingBar* bar) {
             EXPECT_EQ(o->direction(), 0);
             // The table keeps the path as the project file wrote it. The bar is only checked for
             // having some texture name, because the loaded name may differ from the stored one.
             EXPECT_EQ(o->textureData()->path()->str(), "bar.png");
             EXPECT_NE(bar->getTextureFile(), "");
         }},
        {R"(<O><ImageFileData Type="Normal" Path="../outside.png"/></O>)",
         [](auto*, LoadingBar* bar) { EXPECT_EQ(bar->getTextureFile(), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Declared inside the loop so that every case starts with an empty buffer, and alive until
        // check has run, since options points into it.
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<flat::LoadingBarOptions>(LoadingBarReader::getInstance(), c.xml, &builder);
        auto* bar = dynamic_cast<LoadingBar*>(LoadingBarReader::getInstance()->createNodeWithFlatBuffers(asTable(options)));
        // The checks dereference bar without a test of their own, so a null must stop here.
        // ASSERT_NE leaves the whole test, and the remaining cases do not run.
        ASSERT_NE(bar, nullptr);
        c.check(options, bar);
    }
}

// The older export has its own defaults and conversions. Several blocks pass a prepared widget to
// fromBinary to show what a node that lacks an attribute does to the value already there.
TEST_F(BarReadersTest, LoadingBarsOfTheOlderExport) {
    using Older = OlderWidget<LoadingBar, LoadingBarReader>;
    writePng("bar.png", 40, 8);
    {
        Older forms(R"({})");
        // An empty JSON object gives a full bar, unlike an empty project-file element, which gives
        // 80.
        EXPECT_EQ(forms.fromJson()->getPercent(), 100.0f);
    }
    {
        Older forms(R"({"scale9Enable": true, "textureData": {"path": "bar.png"}})");
        // With nine-slice on and no insets named, the insets become a 1 x 1 rectangle at the
        // origin.
        EXPECT_EQ(forms.fromJson()->getCapInsets(), engine::Rect(0, 0, 1, 1));
        Older plain(R"({"scale9Enable": false, "capInsetsWidth": 5, "textureData": {"path": "bar.png"}})");
        // With nine-slice off the given width of 5 is ignored. The comparison with a fresh bar
        // avoids fixing what the widget's own default insets are.
        EXPECT_EQ(plain.fromJson()->getCapInsets(), LoadingBar::create()->getCapInsets());
    }
    {
        // The percent is a string with a fraction on purpose: "55.9" is cut to 55, not rounded to
        // 56.
        Older forms(R"({"percent": "55.9", "direction": 1})");
        LoadingBar* bar = forms.fromBinary();
        EXPECT_EQ(bar->getPercent(), 55.0f) << "the integer converter";
        EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    }
    {
        Older forms(R"({"direction": 0})");
        LoadingBar* start = LoadingBar::create();
        // A fraction is needed to see the effect. The node names only a direction, yet 42.7 comes
        // back as 42, so the current percent passes through an integer even when the file does not
        // set it.
        start->setPercent(42.7f);
        EXPECT_EQ(forms.fromBinary(start)->getPercent(), 42.0f) << "kept, its fraction dropped";
    }
    {
        // An image reference of fewer than three children counts as absent.
        Older forms(R"({"textureData": {"path": "bar.png", "plist": ""}})");
        EXPECT_EQ(forms.fromBinary()->getTextureFile(), "");
        // The resourceType adds the third child, which is all that differs from the reference
        // above, and now the path is taken. The JSON form gives the same texture.
        Older whole(R"({"textureData": {"path": "bar.png", "plist": "", "resourceType": 0}})");
        EXPECT_EQ(whole.fromBinary()->getTextureFile(), "bar.png");
        EXPECT_EQ(whole.fromJson()->getTextureFile(), "bar.png");
    }
}

// The blocks separate two cases that are easy to confuse: XML without PercentInfo stores an
// explicit 0, while a table without the percent field reads as 50.
TEST_F(BarReadersTest, SlidersFromProjectFiles) {
    {
        flatbuffers::FlatBufferBuilder builder;
        const auto* o = tableFromXml<flat::SliderOptions>(SliderReader::getInstance(), "<O/>", &builder);
        // Since the schema default is 50, a 0 differs from it and really is written. That is why
        // the slider built from this table stands at 0.
        EXPECT_EQ(o->percent(), 0) << "a missing PercentInfo stores 0";
        EXPECT_TRUE(o->displayState());
        // All five image references are written even when the XML names none, each with an empty
        // path. Code that reads these tables has to treat an empty path, and not just a null
        // reference, as no image.
        for (const flat::FileData* file : {o->barFileNameData(), o->ballNormalData(), o->ballPressedData(),
                                           o->ballDisabledData(), o->progressBarData()}) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->path()->str(), "");
        }
        auto* slider = dynamic_cast<Slider*>(SliderReader::getInstance()->createNodeWithFlatBuffers(asTable(o)));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getPercent(), 0);
        EXPECT_TRUE(slider->isBright());
        EXPECT_TRUE(slider->isEnabled());
    }
    {
        flatbuffers::FlatBufferBuilder builder;
        // Builds a table with no fields at all, which the XML route does not produce, so that the
        // getter has to fall back to the schema default.
        builder.Finish(flat::SliderOptionsBuilder(builder).Finish());
        const auto* o = flatbuffers::GetRoot<flat::SliderOptions>(builder.GetBufferPointer());
        auto* slider = dynamic_cast<Slider*>(SliderReader::getInstance()->createNodeWithFlatBuffers(asTable(o)));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getPercent(), 50) << "a table without the field reads 50";
    }
    Slider* slider = fromXml<Slider, flat::SliderOptions>(SliderReader::getInstance(),
                                                          R"(<O DisplayState="False" PercentInfo="30"/>)");
    ASSERT_NE(slider, nullptr);
    // The single DisplayState attribute drives both properties: "False" makes the slider neither
    // bright nor enabled.
    EXPECT_FALSE(slider->isBright());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->getPercent(), 30);
}

// The JSON and binary forms differ in how they treat a missing length, so each block says which
// form it uses.
TEST_F(BarReadersTest, SlidersOfTheOlderExport) {
    using Older = OlderWidget<Slider, SliderReader>;
    // The bar image is 100 wide and 8 high, and the expected sizes below follow from these
    // numbers.
    writePng("bar.png", 100, 8);
    writePng("ball.png", 6, 6);
    {
        Older forms(R"({"scale9Enable": true, "barFileNameData": {"path": "bar.png", "resourceType": 0}})");
        Slider* slider = forms.fromJson();
        // Nine-slice without a length stretches the bar from its image width of 100 to 290. Only
        // the width changes, and the height stays at the image's 8.
        EXPECT_EQ(slider->getContentSize().width, 290.0f) << "the default length";
        EXPECT_EQ(slider->getContentSize().height, 8.0f) << "keeping the height";
    }
    {
        Older forms(R"({"barFileNameData": {"path": "bar.png", "resourceType": 0}, "length": 50})");
        // The length of 50 counts only with nine-slice on, so the width remains the image's 100.
        EXPECT_EQ(forms.fromJson()->getContentSize().width, 100.0f) << "without nine-slice no length";
    }
    {
        Older forms(R"({"scale9Enable": 1, "percent": 20})");
        Slider* slider = forms.fromBinary();
        // The same omission that gives 290 in the JSON form gives 0 here. A change that shares the
        // default between the two forms would break one of these tests.
        EXPECT_EQ(slider->getContentSize().width, 0.0f) << "binary: no length gives width 0";
        EXPECT_EQ(slider->getPercent(), 20);
    }
    {
        Older forms(R"({"scale9Enable": 0})");
        Slider* start = Slider::create();
        start->setPercent(64);
        // Unlike the project-file route, where a missing percent becomes 0, the binary form leaves
        // the 64 set beforehand.
        EXPECT_EQ(forms.fromBinary(start)->getPercent(), 64) << "a node without percent keeps the slider's";
    }
    {
        // The JSON form sets the percent before the images, the table form
        // after the images and the common options: either way it holds.
        Older forms(R"({"percent": 40, "barFileNameData": {"path": "bar.png", "resourceType": 0},
                        "ballNormalData": {"path": "ball.png", "resourceType": 0}})");
        Slider* slider = forms.fromJson();
        EXPECT_EQ(slider->getPercent(), 40);
        Slider* fromTable = fromXml<Slider, flat::SliderOptions>(
            SliderReader::getInstance(),
            R"(<O PercentInfo="40"><Size X="100" Y="8"/><BackGroundData Type="Normal" Path="bar.png"/><BallNormalData Type="Normal" Path="ball.png"/></O>)");
        ASSERT_NE(fromTable, nullptr);
        EXPECT_EQ(fromTable->getPercent(), 40);
        // The size in the XML equals that of bar.png, so the slider ends at 100 x 8 whether the
        // size comes from the options or from the image.
        EXPECT_EQ(fromTable->getContentSize(), Size(100, 8));
    }
    {
        // The reference has two children where three are needed. The percent after it must still
        // arrive, so a skipped reference may not end the reading of the node.
        Older forms(R"({"barFileNameData": {"path": "bar.png", "plist": ""}, "percent": 10})");
        Slider* slider = forms.fromBinary();
        EXPECT_EQ(slider->getPercent(), 10) << "a short image reference is skipped, the rest read";
    }
}

} // namespace
} // namespace editor
