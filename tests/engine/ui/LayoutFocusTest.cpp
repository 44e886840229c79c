/*
 * Checks where keyboard-style focus goes when a widget inside a layout is asked for its neighbour
 * in a direction. The tests build a row of small widgets, sometimes with a layout nested in it,
 * give one widget focus and then call findNextFocusedWidget on it. Each move is judged by the
 * widget returned, and mostly also by the events the recorder wrote to the fixture's log. The log
 * must be cleared after the initial requestFocus, or its entries would mix with those of the move
 * under test.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::Layout;
using ui::Widget;
using FocusWay = Widget::FocusDirection;

class LayoutFocusTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        FocusRecorder::attach(&log);
    }

    // A 20 x 20 widget whose centre is at `centre` in its parent.
    TestWidget* widget(const std::string& name, Node* parent, const Vec2& centre) {
        TestWidget* w = TestWidget::create(name, nullptr, Size(20, 20));
        w->setPosition(centre);
        parent->addChild(w);
        return w;
    }

    Layout* layout(const std::string& name, Node* parent, Layout::Type type, const Vec2& corner = Vec2::ZERO,
                   const Size& size = Size(100, 200)) {
        Layout* l = Layout::create();
        l->setName(name);
        l->setLayoutType(type);
        l->setContentSize(size);
        l->setPosition(corner);
        parent->addChild(l);
        return l;
    }

    // Filled through the pointer handed over in SetUp. An entry reads "event", then the widget
    // losing focus, then the one gaining it.
    Log log;
};

TEST_F(LayoutFocusTest, FocusStepsAlongARowAndStopsAtItsEnd) {
    Layout* row = layout("row", root, Layout::Type::HORIZONTAL, Vec2::ZERO, Size(300, 50));
    widget("a", row, Vec2(25, 25));
    TestWidget* b = widget("b", row, Vec2(125, 25));
    TestWidget* c = widget("c", row, Vec2(225, 25));
    b->requestFocus();
    log.clear();

    EXPECT_EQ(b->findNextFocusedWidget(FocusWay::RIGHT, b), c);
    EXPECT_EQ(log, (Log{"event b c"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);

    // At the end of the row the call returns the asking widget itself, not null, and logs no
    // event, so focus stays on c.
    log.clear();
    EXPECT_EQ(c->findNextFocusedWidget(FocusWay::RIGHT, c), c);
    EXPECT_EQ(c->findNextFocusedWidget(FocusWay::UP, c), c) << "across a row that no layout holds";
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(c->isFocused());

    EXPECT_EQ(c->findNextFocusedWidget(FocusWay::LEFT, c), b);
    EXPECT_EQ(log, (Log{"event c b"}));
}

// RIGHT goes to the next child in the order of adding, not to what lies further right: in the
// second case a sits at x 350, beyond the column's 200 to 300, and the column is still entered.
TEST_F(LayoutFocusTest, FocusEntersANestedLayoutAtItsNearestOrFarthestChild) {
    struct Case {
        const char* what;
        Vec2 from;
        const char* lands;
    };
    // The column's x is centred at (210, 160) and y at (290, 30) in the world.
    const Case cases[] = {
        {"base left of the first widget: nearest", Vec2(200, 20), "y"},
        {"base right of the first widget: farthest", Vec2(350, 100), "x"},
    };
    for (const Case& c : cases) {
        Layout* row = layout("row", root, Layout::Type::HORIZONTAL, Vec2::ZERO, Size(400, 200));
        TestWidget* a = widget("a", row, c.from);
        Layout* column = layout("column", row, Layout::Type::VERTICAL, Vec2(200, 0));
        widget("x", column, Vec2(10, 160));
        widget("y", column, Vec2(90, 30));
        a->requestFocus();
        log.clear();
        Widget* next = a->findNextFocusedWidget(FocusWay::RIGHT, a);
        ASSERT_NE(next, nullptr) << c.what;
        EXPECT_EQ(next->getName(), c.lands) << c.what;
        EXPECT_EQ(log, (Log{std::string("event a ") + c.lands})) << c.what;
        // Takes the whole row out of root, so the next case starts with no leftover siblings.
        row->removeFromParent();
    }
}

TEST_F(LayoutFocusTest, ALayoutWithoutWidgetsIsNeverHandedFocus) {
    struct Case {
        const char* what;
        bool withC;
        bool nestEmpty;
        const char* lands;
        Log events;
    };
    // Where c is missing, a is the only widget in the row, so the move must return a and log
    // nothing.
    const Case cases[] = {
        {"between two widgets", true, false, "c", {"event a c"}},
        {"last in the row", false, false, "a", {}},
        {"an empty layout inside a layout", false, true, "a", {}},
    };
    for (const Case& c : cases) {
        Layout* row = layout("row", root, Layout::Type::HORIZONTAL, Vec2::ZERO, Size(400, 50));
        TestWidget* a = widget("a", row, Vec2(25, 25));
        Layout* empty = layout("empty", row, Layout::Type::VERTICAL, Vec2(100, 0), Size(50, 50));
        // A child that is itself an empty layout must not make the outer one count as a place for
        // focus.
        if (c.nestEmpty) {
            layout("inner", empty, Layout::Type::HORIZONTAL, Vec2::ZERO, Size(10, 10));
        }
        if (c.withC) {
            widget("c", row, Vec2(225, 25));
        }
        a->requestFocus();
        log.clear();
        Widget* next = a->findNextFocusedWidget(FocusWay::RIGHT, a);
        ASSERT_NE(next, nullptr) << c.what;
        EXPECT_EQ(next->getName(), c.lands) << c.what;
        EXPECT_EQ(log, c.events) << c.what;

        // Focus handed straight into the empty layout goes back up to the row,
        // which hands it to a widget rather than to the empty layout again.
        empty->setPassFocusToChild(true);
        Widget* back = empty->findNextFocusedWidget(FocusWay::RIGHT, empty);
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(dynamic_cast<Layout*>(back), nullptr) << c.what << ": " << back->getName();
        row->removeFromParent();
    }
}

TEST_F(LayoutFocusTest, AFocusedWidgetCanNameItsSuccessor) {
    Layout* row = layout("row", root, Layout::Type::HORIZONTAL, Vec2::ZERO, Size(300, 50));
    TestWidget* a = widget("a", row, Vec2(25, 25));
    TestWidget* far = widget("far", row, Vec2(225, 25));
    widget("b", row, Vec2(125, 25));
    a->requestFocus();
    int asked = 0;
    // The callback's answer decides the move. It is called twice for a single move, as the count
    // below pins down, so a callback with side effects must allow for that; the focus event is
    // still logged once.
    a->onNextFocusedWidget = [&](FocusWay) {
        ++asked;
        return far;
    };
    log.clear();
    EXPECT_EQ(a->findNextFocusedWidget(FocusWay::RIGHT, a), far);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(log, (Log{"event a far"}));
}

} // namespace
} // namespace uitest
} // namespace engine
