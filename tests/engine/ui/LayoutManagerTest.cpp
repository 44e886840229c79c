/*
 * Checks the positions that linear and relative layouts give their children, and how layouts
 * supply and copy the parameters that steer this. The two fixture helpers build a child with its
 * parameter already attached and add it to a layout; a test then forces an arrangement and
 * compares positions worked out by hand. Positions are those of the anchor point with y growing
 * upwards, so a top margin lowers a widget and a bottom margin raises it. The later tests cover
 * when a layout arranges at all: doLayout acts only while the layout is dirty.
 */
#include "UiTestSupport.h"

#include "engine/ui/LayoutParameter.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

class LayoutManagerTest : public UiFixture {
protected:
    // A widget of that size and anchor with a linear parameter.
    TestWidget* linearChild(Layout* layout, const Size& size, const Vec2& anchor, Gravity gravity,
                            const Margin& margin) {
        TestWidget* widget = TestWidget::create("", nullptr, size);
        widget->setAnchorPoint(anchor);
        // The parameter is attached before the widget joins the layout, so the layout finds one of
        // the kind it needs.
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(gravity);
        parameter->setMargin(margin);
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        return widget;
    }

    TestWidget* relativeChild(Layout* layout, const std::string& name, Align align, const std::string& to = "",
                              const Margin& margin = Margin(), const Size& size = Size(20, 10)) {
        TestWidget* widget = TestWidget::create(name, nullptr, size);
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(align);
        // The widget name and the relative name are the same string, so a test can pass a
        // sibling's name as `to`.
        parameter->setRelativeName(name);
        parameter->setRelativeToWidgetName(to);
        parameter->setMargin(margin);
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        return widget;
    }
};

TEST_F(LayoutManagerTest, AVerticalLayoutStacksDownFromTheTopBetweenMargins) {
    Layout* layout = runningLayout(Size(200, 300), Layout::Type::VERTICAL);
    const Margin margin(0, 10, 0, 5);
    TestWidget* first = linearChild(layout, Size(40, 50), Vec2(0.5f, 0.5f), Gravity::NONE, margin);
    TestWidget* second = linearChild(layout, Size(40, 50), Vec2(0.5f, 0.5f), Gravity::NONE, margin);
    layout->forceDoLayout();
    // The first centre is 300 - 10 - 25 = 265 and its bottom edge 240. The bottom margin takes
    // that to 235, and the second centre is 235 - 10 - 25 = 200.
    EXPECT_FLOAT_EQ(first->getPositionY(), 265.0f);
    EXPECT_FLOAT_EQ(second->getPositionY(), 200.0f);

    // Across the column: gravity right, centre horizontal, and left for 0, 1 and 2 alike.
    const struct {
        Gravity gravity;
        float x;
    } cases[] = {
        {Gravity::NONE, 20}, {Gravity::LEFT, 20}, {Gravity::TOP, 20}, {Gravity::BOTTOM, 20},
        {Gravity::RIGHT, 180}, {Gravity::CENTER_HORIZONTAL, 100}, {Gravity::CENTER_VERTICAL, 20},
    };
    for (const auto& c : cases) {
        auto* parameter = static_cast<LinearLayoutParameter*>(first->getLayoutParameter());
        parameter->setGravity(c.gravity);
        parameter->setMargin(Margin(3, 0, 0, 0));
        layout->forceDoLayout();
        // The left margin of 3 is added whatever the gravity, so a widget at the right ends at
        // 183, partly outside the layout.
        EXPECT_FLOAT_EQ(first->getPositionX(), c.x + 3) << int(c.gravity);
    }
}

// Mirror of the column: x runs on from one child to the next, while gravity chooses y. Here the
// top margin is subtracted for each gravity, even for BOTTOM.
TEST_F(LayoutManagerTest, AHorizontalLayoutLinesUpFromTheLeftAndPlacesAcrossByGravity) {
    Layout* layout = runningLayout(Size(300, 100), Layout::Type::HORIZONTAL);
    TestWidget* first = linearChild(layout, Size(40, 40), Vec2(0, 0), Gravity::CENTER_VERTICAL, Margin(5, 2, 7, 0));
    TestWidget* second = linearChild(layout, Size(20, 10), Vec2(0.5f, 0.5f), Gravity::BOTTOM, Margin(1, 3, 0, 0));
    TestWidget* third = linearChild(layout, Size(10, 10), Vec2(0, 1), Gravity::NONE, Margin());
    layout->forceDoLayout();
    // Half the height is 50, less half of the widget's 40, less the top margin of 2, gives 28 for
    // an anchor at the bottom-left corner.
    EXPECT_EQ(first->getPosition(), Vec2(5, 50 - 20 - 2));
    // Right boundary of the first (45) plus its right margin (7), then anchor and left margin.
    EXPECT_EQ(second->getPosition(), Vec2(52 + 10 + 1, 5 - 3));
    // The second widget ends at 63 + 10 = 73 and has no right margin. Without a gravity the third
    // goes to the top, and its anchor is its top edge, so y is the full 100.
    EXPECT_EQ(third->getPosition(), Vec2(73, 100));
}

// A 20 x 10 widget at scale 2 takes up 40 x 20. In the column it sits at 300 - 20 = 280 and the
// next one at 280 - 10 = 270; in the row the next one starts at x 40. Using the unscaled content
// size would make the two overlap.
TEST_F(LayoutManagerTest, BothLinearManagersCountAScaledWidgetByItsBoundingBox) {
    for (Layout::Type type : {Layout::Type::VERTICAL, Layout::Type::HORIZONTAL}) {
        Layout* layout = runningLayout(Size(300, 300), type);
        TestWidget* scaled = linearChild(layout, Size(20, 10), Vec2(0, 0), Gravity::NONE, Margin());
        scaled->setScale(2.0f);
        TestWidget* next = linearChild(layout, Size(20, 10), Vec2(0, 0), Gravity::NONE, Margin());
        layout->forceDoLayout();
        if (type == Layout::Type::VERTICAL) {
            EXPECT_FLOAT_EQ(scaled->getPositionY(), 280.0f);
            EXPECT_FLOAT_EQ(next->getPositionY(), 270.0f);
        } else {
            // In the row this is the cross direction: top alignment must use the scaled height
            // too.
            EXPECT_FLOAT_EQ(scaled->getPositionY(), 280.0f);
            EXPECT_FLOAT_EQ(next->getPositionX(), 40.0f);
        }
    }
}

TEST_F(LayoutManagerTest, EveryAlignmentPlacesByItsRuleAndMargins) {
    // Layout 200 x 100; the widget 20 x 10 with anchor (0.5, 0.5); the sibling
    // centred, its box (80, 40) to (120, 60); margins left 1, top 2, right 3, bottom 4.
    const struct {
        Align align;
        float x, y;
    } cases[] = {
        {Align::NONE, 10 + 1, 95 - 2},
        {Align::PARENT_TOP_LEFT, 10 + 1, 95 - 2},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, 100, 95 - 2},
        {Align::PARENT_TOP_RIGHT, 190 - 3, 95 - 2},
        {Align::PARENT_LEFT_CENTER_VERTICAL, 10 + 1, 50},
        {Align::CENTER_IN_PARENT, 100, 50},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, 190 - 3, 50},
        {Align::PARENT_LEFT_BOTTOM, 10 + 1, 5 + 4},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, 100, 5 + 4},
        {Align::PARENT_RIGHT_BOTTOM, 190 - 3, 5 + 4},
        {Align::LOCATION_ABOVE_LEFTALIGN, 90 + 1, 65 + 4},
        {Align::LOCATION_ABOVE_CENTER, 100, 65 + 4},
        {Align::LOCATION_ABOVE_RIGHTALIGN, 110 - 3, 65 + 4},
        {Align::LOCATION_LEFT_OF_TOPALIGN, 70 - 3, 55 - 2},
        {Align::LOCATION_LEFT_OF_CENTER, 70 - 3, 50},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, 70 - 3, 45 + 4},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, 130 + 1, 55 - 2},
        {Align::LOCATION_RIGHT_OF_CENTER, 130 + 1, 50},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, 130 + 1, 45 + 4},
        {Align::LOCATION_BELOW_LEFTALIGN, 90 + 1, 35 - 2},
        {Align::LOCATION_BELOW_CENTER, 100, 35 - 2},
        {Align::LOCATION_BELOW_RIGHTALIGN, 110 - 3, 35 - 2},
        {static_cast<Align>(22), 0, 0},
        {static_cast<Align>(-1), 0, 0},
    };
    Layout* layout = runningLayout(Size(200, 100), Layout::Type::RELATIVE);
    TestWidget* sibling = relativeChild(layout, "s", Align::CENTER_IN_PARENT, "", Margin(), Size(40, 20));
    // Starting away from the centre shows that the arrangement itself moves the sibling to (100,
    // 50), which the rows relative to it depend on.
    sibling->setPosition(Vec2(0, 0));
    TestWidget* widget = relativeChild(layout, "w", Align::NONE, "s", Margin(1, 2, 3, 4));
    for (const auto& c : cases) {
        static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter())->setAlign(c.align);
        // No case expects this place, so a widget that was not moved fails. Without the reset,
        // PARENT_TOP_LEFT would pass on the position left behind by NONE.
        widget->setPosition(Vec2(-99, -99));
        layout->forceDoLayout();
        EXPECT_EQ(sibling->getPosition(), Vec2(100, 50));
        EXPECT_EQ(widget->getPosition(), Vec2(c.x, c.y)) << "alignment " << int(c.align);
    }
}

// A widget can be placed only once the sibling it names has its place, so the manager goes over
// the children repeatedly. It must also come to an end when some of them can never be placed.
TEST_F(LayoutManagerTest, ASiblingChainInReverseOrderTakesOnePassPerLinkAndACycleStaysPut) {
    Layout* layout = runningLayout(Size(200, 100), Layout::Type::RELATIVE);
    // c above b above a, added in reverse order: three widgets give three passes.
    TestWidget* c = relativeChild(layout, "c", Align::LOCATION_ABOVE_LEFTALIGN, "b");
    TestWidget* b = relativeChild(layout, "b", Align::LOCATION_ABOVE_LEFTALIGN, "a");
    TestWidget* a = relativeChild(layout, "a", Align::PARENT_LEFT_BOTTOM);
    layout->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(10, 5));
    EXPECT_EQ(b->getPosition(), Vec2(10, 15));
    EXPECT_EQ(c->getPosition(), Vec2(10, 25));

    // Two widgets that name each other, and one that names itself, keep their places.
    Layout* cyclic = runningLayout(Size(200, 100), Layout::Type::RELATIVE);
    TestWidget* x = relativeChild(cyclic, "x", Align::LOCATION_BELOW_CENTER, "y");
    TestWidget* y = relativeChild(cyclic, "y", Align::LOCATION_RIGHT_OF_CENTER, "x");
    TestWidget* self = relativeChild(cyclic, "self", Align::LOCATION_ABOVE_CENTER, "self");
    // Added last and tied to no sibling: the unresolved widgets before it must not keep it from
    // being placed.
    TestWidget* free = relativeChild(cyclic, "free", Align::CENTER_IN_PARENT);
    for (TestWidget* w : {x, y, self}) {
        w->setPosition(Vec2(-7, -7));
    }
    cyclic->forceDoLayout();
    for (TestWidget* w : {x, y, self}) {
        EXPECT_EQ(w->getPosition(), Vec2(-7, -7)) << w->getName();
    }
    EXPECT_EQ(free->getPosition(), Vec2(100, 50));

    // A name that matches no sibling: (0, 0) plus the alignment's margins.
    TestWidget* lost = relativeChild(cyclic, "lost", Align::LOCATION_ABOVE_CENTER, "nobody", Margin(1, 2, 3, 4));
    cyclic->forceDoLayout();
    // The sizes play no part here. ABOVE_CENTER uses only the bottom margin, so the result is (0,
    // 0 + 4).
    EXPECT_EQ(lost->getPosition(), Vec2(0, 4));
}

TEST_F(LayoutManagerTest, ALayoutSuppliesTheParameterItsTypeNeedsAndArrangesOnlyWhenDirty) {
    Layout* layout = runningLayout(Size(100, 100));
    TestWidget* widget = TestWidget::create();
    layout->addChild(widget);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    // Changing the type gives children already present a parameter of the new kind; the second
    // change replaces the linear one with a relative one.
    layout->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()), nullptr);
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()), nullptr);
    // A child that joins later gets its parameter on being added, without waiting for an
    // arrangement.
    TestWidget* late = TestWidget::create();
    layout->addChild(late);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(late->getLayoutParameter()), nullptr);

    layout->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_TRUE(layout->isLayoutDirty());
    layout->doLayout();
    EXPECT_FALSE(layout->isLayoutDirty());
    // The default test widget is 30 x 30 and centred on its position, so as the first child it
    // lands at (15, 100 - 15).
    EXPECT_EQ(widget->getPosition(), Vec2(15, 85));
    // Moving a child by hand does not make the layout dirty, so the next doLayout leaves it where
    // it was put.
    widget->setPosition(Vec2(1, 1));
    layout->doLayout();
    EXPECT_EQ(widget->getPosition(), Vec2(1, 1)) << "not arranged again while clean";
    layout->removeChild(late);
    EXPECT_TRUE(layout->isLayoutDirty());
}

// Cloning keeps the concrete type, which the cast checks, and copies the alignment, both names and
// the margin. The put mark is left out: it is true on the source and false on the copy.
TEST_F(LayoutManagerTest, ParametersCloneTheirOwnKindsValues) {
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("you");
    relative->setMargin(Margin(1, 2, 3, 4));
    relative->setPut(true);
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), ui::LayoutParameter::Type::RELATIVE);
    EXPECT_EQ(copy->getAlign(), Align::LOCATION_BELOW_CENTER);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_FALSE(copy->isPut());

    // Across kinds only the margin is taken.
    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(Gravity::RIGHT);
    // The source has no gravity to offer, so the target's own one must survive the copy.
    linear->copyProperties(relative);
    EXPECT_EQ(linear->getGravity(), Gravity::RIGHT);
    EXPECT_EQ(linear->getMargin(), Margin(1, 2, 3, 4));
}

} // namespace
} // namespace uitest
} // namespace engine
