// Enum properties read from editor files: a stored integer that names none
// of the property's values gives the reader's default for it, in every form
// (scene-file tables, the older JSON export and its binary form), with a log
// line, and the widget never holds a value its type lacks.

#include "engine/editor/readers/LayoutReader.h"
#include "engine/editor/readers/ListViewReader.h"
#include "engine/editor/readers/LoadingBarReader.h"
#include "engine/editor/readers/ScrollViewReader.h"
#include "engine/editor/readers/TabControlReader.h"
#include "engine/editor/readers/TextReader.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/foundation/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace editor {
namespace {

using namespace testing_editor;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::ui::Layout;
using engine::ui::LinearLayoutParameter;
using engine::ui::ListView;
using engine::ui::LoadingBar;
using engine::ui::RelativeLayoutParameter;
using engine::ui::ScrollView;
using engine::ui::TabControl;
using engine::ui::Text;
using engine::ui::Widget;

class FileEnumsTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        engine::setLogSink(&lines, [](void* target, const char* line) {
            static_cast<std::vector<std::string>*>(target)->push_back(line);
        });
    }
    void TearDown() override {
        engine::clearLogSink(&lines);
        EditorFixture::TearDown();
    }
    std::vector<std::string> lines;
};

// A table of one options type holding what fill adds, as a reader takes it.
template <class Builder> struct OneTable {
    template <class Fill> explicit OneTable(Fill fill) {
        Builder table(builder);
        fill(table);
        builder.Finish(table.Finish());
    }
    const flatbuffers::Table* get() const {
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    flatbuffers::FlatBufferBuilder builder;
};

// The options object {"key": value} of the older export through the JSON
// pass (binary false) or the binary pass of Reader onto widget.
template <class Reader, class W> W* olderForm(W* widget, const std::string& key, int value, bool binary) {
    OlderWidget<W, Reader> forms("{\"" + key + "\": " + std::to_string(value) + "}");
    return binary ? forms.fromBinary(widget) : forms.fromJson(widget);
}

// Whether {"key": value} of the older export, read in both forms by Reader
// onto a new W that setOther gave another value, leaves get at want.
template <class Reader, class W, class SetOther, class Get, class V>
bool olderFormsGive(const char* key, int value, SetOther setOther, Get get, V want) {
    for (bool binary : {false, true}) {
        W* widget = W::create();
        setOther(widget);
        if (get(olderForm<Reader>(widget, key, value, binary)) != want) {
            return false;
        }
    }
    return true;
}

// Whether a table of Builder's type holding what add adds, applied by
// Reader to a new W that setOther gave another value, leaves get at want.
template <class Reader, class Builder, class W, class Add, class SetOther, class Get, class V>
bool tableGives(Add add, SetOther setOther, Get get, V want) {
    W* widget = W::create();
    setOther(widget);
    OneTable<Builder> table(add);
    Reader::getInstance()->setPropsWithFlatBuffers(widget, table.get());
    return get(widget) == want;
}

// Whether the older export's layout parameter {"type": type, key: value},
// in both forms, gives a parameter whose get is want.
template <class Parameter, class Get, class V>
bool parameterGives(int type, const char* key, int value, Get get, V want) {
    for (bool binary : {false, true}) {
        OlderWidget<Widget, WidgetReader> forms("{\"layoutParameter\": {\"type\": " + std::to_string(type) +
                                                ", \"" + key + "\": " + std::to_string(value) + "}}");
        Widget* widget = binary ? forms.fromBinary() : forms.fromJson();
        auto* parameter = dynamic_cast<Parameter*>(widget->getLayoutParameter());
        if (!parameter || get(parameter) != want) {
            return false;
        }
    }
    return true;
}

TEST_F(FileEnumsTest, AValueNamingNothingGivesTheReadersDefault) {
    using Colors = Layout::BackGroundColorType;
    using Scrolling = ScrollView::Direction;
    struct Case {
        const char* property; // also what the log line names
        // Reads the value onto a widget whose property held another value
        // than the default; true when the widget ends at the default.
        std::function<bool(int value)> readsDefault;
    };
    const std::vector<Case> cases = {
        // Scene-file tables.
        {"hAlignment",
         [](int v) {
             return tableGives<TextReader, flat::TextOptionsBuilder, Text>(
                 [v](auto& o) { o.add_hAlignment(v); },
                 [](Text* t) { t->setTextHorizontalAlignment(TextHAlignment::RIGHT); },
                 [](Text* t) { return t->getTextHorizontalAlignment(); }, TextHAlignment::LEFT);
         }},
        {"vAlignment",
         [](int v) {
             return tableGives<TextReader, flat::TextOptionsBuilder, Text>(
                 [v](auto& o) { o.add_vAlignment(v); },
                 [](Text* t) { t->setTextVerticalAlignment(TextVAlignment::BOTTOM); },
                 [](Text* t) { return t->getTextVerticalAlignment(); }, TextVAlignment::TOP);
         }},
        {"direction",
         [](int v) {
             return tableGives<LoadingBarReader, flat::LoadingBarOptionsBuilder, LoadingBar>(
                 [v](auto& o) { o.add_direction(v); },
                 [](LoadingBar* b) { b->setDirection(LoadingBar::Direction::RIGHT); },
                 [](LoadingBar* b) { return b->getDirection(); }, LoadingBar::Direction::LEFT);
         }},
        {"colorType",
         [](int v) {
             return tableGives<LayoutReader, flat::LayoutOptionsBuilder, Layout>(
                 [v](auto& o) { o.add_colorType(v); },
                 [](Layout* l) { l->setBackGroundColorType(Colors::GRADIENT); },
                 [](Layout* l) { return l->getBackGroundColorType(); }, Colors::NONE);
         }},
        {"direction",
         [](int v) {
             return tableGives<ScrollViewReader, flat::ScrollViewOptionsBuilder, ScrollView>(
                 [v](auto& o) { o.add_direction(v); },
                 [](ScrollView* s) { s->setDirection(Scrolling::BOTH); },
                 [](ScrollView* s) { return s->getDirection(); }, Scrolling::NONE);
         }},
        {"headerPlace",
         [](int v) {
             return tableGives<TabControlReader, flat::TabControlOptionsBuilder, TabControl>(
                 [v](auto& o) { o.add_headerPlace(v); },
                 [](TabControl* t) { t->setHeaderDockPlace(TabControl::Dock::LEFT); },
                 [](TabControl* t) { return t->getHeaderDockPlace(); }, TabControl::Dock::TOP);
         }},
        // The older export, JSON and binary.
        {"hAlignment",
         [](int v) {
             return olderFormsGive<TextReader, Text>(
                 "hAlignment", v, [](Text* t) { t->setTextHorizontalAlignment(TextHAlignment::CENTER); },
                 [](Text* t) { return t->getTextHorizontalAlignment(); }, TextHAlignment::LEFT);
         }},
        {"vAlignment",
         [](int v) {
             return olderFormsGive<TextReader, Text>(
                 "vAlignment", v, [](Text* t) { t->setTextVerticalAlignment(TextVAlignment::CENTER); },
                 [](Text* t) { return t->getTextVerticalAlignment(); }, TextVAlignment::TOP);
         }},
        {"direction",
         [](int v) {
             return olderFormsGive<LoadingBarReader, LoadingBar>(
                 "direction", v, [](LoadingBar* b) { b->setDirection(LoadingBar::Direction::RIGHT); },
                 [](LoadingBar* b) { return b->getDirection(); }, LoadingBar::Direction::LEFT);
         }},
        {"colorType",
         [](int v) {
             return olderFormsGive<LayoutReader, Layout>(
                 "colorType", v, [](Layout* l) { l->setBackGroundColorType(Colors::GRADIENT); },
                 [](Layout* l) { return l->getBackGroundColorType(); }, Colors::SOLID);
         }},
        {"layoutType",
         [](int v) {
             return olderFormsGive<LayoutReader, Layout>(
                 "layoutType", v, [](Layout* l) { l->setLayoutType(Layout::Type::VERTICAL); },
                 [](Layout* l) { return l->getLayoutType(); }, Layout::Type::ABSOLUTE);
         }},
        {"direction",
         [](int v) {
             return olderFormsGive<ScrollViewReader, ScrollView>(
                 "direction", v, [](ScrollView* s) { s->setDirection(Scrolling::HORIZONTAL); },
                 [](ScrollView* s) { return s->getDirection(); }, Scrolling::VERTICAL);
         }},
        {"direction",
         [](int v) {
             return olderFormsGive<ListViewReader, ListView>(
                 "direction", v, [](ListView* l) { l->setDirection(Scrolling::VERTICAL); },
                 [](ListView* l) { return l->getDirection(); }, Scrolling::HORIZONTAL);
         }},
        {"gravity",
         [](int v) {
             return olderFormsGive<ListViewReader, ListView>(
                 "gravity", v, [](ListView* l) { l->setGravity(ListView::Gravity::LEFT); },
                 [](ListView* l) { return l->getGravity(); }, ListView::Gravity::TOP);
         }},
        {"sizeType",
         [](int v) {
             return olderFormsGive<WidgetReader, Widget>(
                 "sizeType", v, [](Widget* w) { w->setSizeType(Widget::SizeType::PERCENT); },
                 [](Widget* w) { return w->getSizeType(); }, Widget::SizeType::ABSOLUTE);
         }},
        {"positionType",
         [](int v) {
             return olderFormsGive<WidgetReader, Widget>(
                 "positionType", v, [](Widget* w) { w->setPositionType(Widget::PositionType::PERCENT); },
                 [](Widget* w) { return w->getPositionType(); }, Widget::PositionType::ABSOLUTE);
         }},
        {"gravity",
         [](int v) {
             return parameterGives<LinearLayoutParameter>(
                 1, "gravity", v, [](LinearLayoutParameter* p) { return p->getGravity(); },
                 LinearLayoutParameter::LinearGravity::NONE);
         }},
        {"align",
         [](int v) {
             return parameterGives<RelativeLayoutParameter>(
                 2, "align", v, [](RelativeLayoutParameter* p) { return p->getAlign(); },
                 RelativeLayoutParameter::RelativeAlign::NONE);
         }},
    };
    // Below every enum's first value and above every enum's last, up to the
    // ends of the stored 32-bit integer.
    for (int value : {-1, 22, 1000, INT_MAX, INT_MIN}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.property) + " " + std::to_string(value));
            lines.clear();
            EXPECT_TRUE(c.readsDefault(value));
            // (A JSON number read as a float may come out rounded.)
            const std::string named = std::string(": ") + c.property + " ";
            bool logged = false;
            for (const std::string& line : lines) {
                logged = logged || (line.find(named) != std::string::npos &&
                                    line.find(" is not a known value; ") != std::string::npos);
            }
            EXPECT_TRUE(logged) << "no log line names " << c.property;
        }
    }
}

TEST_F(FileEnumsTest, ValuesInRangeAreTakenAsStoredWithoutALogLine) {
    Text* text = Text::create();
    OneTable<flat::TextOptionsBuilder> alignments([](auto& o) {
        o.add_hAlignment(2);
        o.add_vAlignment(1);
    });
    TextReader::getInstance()->setPropsWithFlatBuffers(text, alignments.get());
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::CENTER);

    LoadingBar* bar = olderForm<LoadingBarReader>(LoadingBar::create(), "direction", 1, true);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);

    TabControl* control = TabControl::create();
    OneTable<flat::TabControlOptionsBuilder> place([](auto& o) { o.add_headerPlace(3); });
    TabControlReader::getInstance()->setPropsWithFlatBuffers(control, place.get());
    EXPECT_EQ(control->getHeaderDockPlace(), TabControl::Dock::RIGHT);

    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("is not a known value"), std::string::npos) << line;
    }
}

} // namespace
} // namespace editor
