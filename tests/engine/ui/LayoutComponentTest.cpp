/*
 * Binds layout components to nodes and checks the position and size they give their owners from
 * the parent's size, by edges, margins, percents and stretch. Most tests set the values first and
 * then call refreshLayout, but the percent setters also act at once and rewrite the margins, so
 * the order of the setters matters. A widget is also driven through its component. The last three
 * tests cover the helper functions for UTF-8 substrings, cap insets and the search by action tag.
 */
#include "UiTestSupport.h"

#include "engine/ui/LayoutComponent.h"
#include "engine/ui/UIHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::Helper;
using ui::LayoutComponent;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

class LayoutComponentTest : public UiFixture {
protected:
    // A 40 x 20 node with anchor (0.5, 0.5) and its component, in a 200 x 100 parent.
    LayoutComponent* owned(Node** owner, Node* parent = nullptr) {
        // Callers that need another parent size pass their own node; the rest get a fresh 200 x
        // 100 parent each time.
        if (!parent) {
            parent = Node::create();
            parent->setContentSize(Size(200, 100));
            root->addChild(parent);
        }
        *owner = Node::create();
        (*owner)->setContentSize(Size(40, 20));
        (*owner)->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The owner needs its parent before any value is set, since without one nothing moves.
        parent->addChild(*owner);
        return LayoutComponent::bindLayoutComponent(*owner);
    }
};

TEST_F(LayoutComponentTest, EdgesMarginsPercentsAndStretchPlaceTheOwner) {
    struct Case {
        const char* what;
        HEdge edge;
        float left, right;
        bool stretch, percentWidth, percentX;
        float widthPercent, xPercent;
        float x, width;
    };
    // The parent is 200 wide and x is the owner's middle. Left edge: 10 + 40 / 2 = 30. Right edge:
    // 200 - 10 - 20 = 170. Stretch takes its width from the margins only with the centre edge, 200
    // - 30 - 50 = 120 with the middle at 30 + 60 = 90; otherwise it scales by the width percent,
    // as in 200 * 0.25 = 50. The centre edge uses the x percent even with its flag off: 200 * 0.3
    // = 60. With no edge and no x percent, the left margin places the owner: 5 + 20 = 25.
    const Case cases[] = {
        {"left edge", HEdge::Left, 10, 0, false, false, false, 0, 0, 30, 40},
        {"right edge", HEdge::Right, 0, 10, false, false, false, 0, 0, 170, 40},
        {"left edge, percent width", HEdge::Left, 10, 0, false, true, false, 0.5f, 0, 60, 100},
        {"right edge, stretch", HEdge::Right, 0, 10, true, false, false, 0.25f, 0, 165, 50},
        {"centre, stretch between margins", HEdge::Center, 30, 50, true, false, false, 0, 0, 90, 120},
        {"centre at a percent", HEdge::Center, 0, 0, false, false, false, 0, 0.3f, 60, 40},
        {"no edge, percents", HEdge::None, 0, 0, false, true, true, 0.1f, 0.75f, 150, 20},
        {"no edge, stretch", HEdge::None, 5, 0, true, false, false, 0.2f, 0, 25, 40},
    };
    for (const Case& c : cases) {
        Node* owner = nullptr;
        LayoutComponent* component = owned(&owner);
        ASSERT_NE(component, nullptr);
        component->setStretchWidthEnabled(c.stretch);
        component->setPercentWidthEnabled(c.percentWidth);
        component->setPositionPercentXEnabled(c.percentX);
        // Choosing an edge switches the x percent off, so the case that needs that flag has no
        // edge.
        component->setHorizontalEdge(c.edge);
        component->setPercentWidth(c.widthPercent);
        component->setPositionPercentX(c.xPercent);
        // Last: the percent setters above read the margins back from the box.
        component->setLeftMargin(c.left);
        component->setRightMargin(c.right);
        component->refreshLayout();
        EXPECT_FLOAT_EQ(owner->getPositionX(), c.x) << c.what;
        EXPECT_FLOAT_EQ(owner->getContentSize().width, c.width) << c.what;
    }

    // Stretched between margins wider than the parent: width 0.
    Node* narrowParent = Node::create();
    narrowParent->setContentSize(Size(60, 60));
    root->addChild(narrowParent);
    Node* owner = nullptr;
    LayoutComponent* component = owned(&owner, narrowParent);
    component->setHorizontalEdge(HEdge::Center);
    component->setStretchWidthEnabled(true);
    component->setLeftMargin(30);
    component->setRightMargin(50);
    // 60 - 30 - 50 is -20, which is held at 0. The middle of an owner without width then lies on
    // the left margin, at 30.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getContentSize().width, 0.0f);
    EXPECT_FLOAT_EQ(owner->getPositionX(), 30.0f);
}

TEST_F(LayoutComponentTest, TheVerticalDirectionMirrorsTheHorizontal) {
    Node* owner = nullptr;
    LayoutComponent* component = owned(&owner);
    component->setVerticalEdge(VEdge::Top);
    component->setPercentHeightEnabled(true);
    component->setPercentHeight(0.5f);
    component->setTopMargin(5);
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getContentSize().height, 50.0f);
    // The top margin is measured down from the parent's height of 100, and 25 is half of the new
    // height of 50.
    EXPECT_FLOAT_EQ(owner->getPositionY(), 100 - (5 + 25));
    // The percent height stays in force when the edge changes, so half the height is still 25.
    component->setVerticalEdge(VEdge::Bottom);
    component->setBottomMargin(4);
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getPositionY(), 4 + 25);
}

TEST_F(LayoutComponentTest, TheFlagsKeepTheirExclusionsAndTheImmediateSettersRefreshTheMargins) {
    Node* owner = nullptr;
    LayoutComponent* component = owned(&owner);
    // An edge and a percent position exclude each other, and the one set last wins.
    component->setPositionPercentXEnabled(true);
    component->setHorizontalEdge(HEdge::Left);
    EXPECT_FALSE(component->isPositionPercentXEnabled());
    component->setPositionPercentXEnabled(true);
    EXPECT_EQ(component->getHorizontalEdge(), HEdge::None);
    component->setStretchWidthEnabled(true);
    // Percent width switches stretch width off; the combined setter below does not do the same to
    // the height.
    component->setPercentWidthEnabled(true);
    EXPECT_FALSE(component->isStretchWidthEnabled());
    component->setStretchHeightEnabled(true);
    component->setUsingPercentContentSize(true);
    EXPECT_TRUE(component->isStretchHeightEnabled()) << "setUsingPercentContentSize leaves stretch alone";

    // The percent setters move and resize at once and read the margins back.
    component->setPositionPercentX(0.5f);
    component->setPercentWidth(0.2f);
    EXPECT_FLOAT_EQ(owner->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(owner->getContentSize().width, 40.0f);
    // The owner is 40 wide around x 100, so it covers 80 to 120 and leaves 80 on either side of
    // the 200.
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 80.0f);
    EXPECT_FLOAT_EQ(component->getRightMargin(), 80.0f);

    // Without a parent the values are stored and nothing moves.
    Node* orphan = Node::create();
    LayoutComponent* alone = LayoutComponent::bindLayoutComponent(orphan);
    // Binding again hands back the component the node already has.
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(orphan), alone);
    alone->setPositionPercentXEnabled(true);
    alone->setPositionPercentX(0.5f);
    alone->refreshLayout();
    EXPECT_FLOAT_EQ(alone->getPositionPercentX(), 0.5f);
    EXPECT_EQ(orphan->getPosition(), Vec2::ZERO);
}

TEST_F(LayoutComponentTest, ARefreshDescendsThroughChildrenThatCarryComponents) {
    Node* owner = nullptr;
    LayoutComponent* component = owned(&owner);
    Node* child = Node::create();
    child->setAnchorPoint(Vec2::ZERO);
    owner->addChild(child);
    LayoutComponent* childComponent = LayoutComponent::bindLayoutComponent(child);
    childComponent->setPercentWidthEnabled(true);
    childComponent->setPercentWidth(0.5f);
    childComponent->setHorizontalEdge(HEdge::Right);
    // Set after the percent width, which resizes the child at once to 20 of the owner's 40 and
    // reads back a right margin of 20. Set earlier, the 0 would be overwritten.
    childComponent->setRightMargin(0);

    component->setPercentWidthEnabled(true);
    component->setPercentWidth(0.5f);
    component->setHorizontalEdge(HEdge::Left);
    // Only the owner is refreshed. It grows to 100, and the child must follow from that new width:
    // 50 wide, with its left corner at 100 - 0 - 50 = 50.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(owner->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(child->getContentSize().width, 50.0f);
    EXPECT_FLOAT_EQ(child->getPositionX(), 50.0f);
}

TEST_F(LayoutComponentTest, AWidgetUsingTheComponentSetsPercentsThroughIt) {
    ui::Layout* parent = runningLayout(Size(400, 200));
    TestWidget* widget = TestWidget::create();
    // The size has to be free of the widget's own content for the percent to decide it.
    widget->setIgnoreSize(false);
    parent->addChild(widget);
    // Switched on before the percents are set, so that they go through the component.
    widget->setLayoutComponentEnabled(true);
    widget->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getContentSize(), Size(200, 100));
    widget->setPositionType(ui::Widget::PositionType::PERCENT);
    widget->setPositionPercent(Vec2(0.25f, 0.75f));
    // A quarter of 400 and three quarters of 200.
    EXPECT_EQ(widget->getPosition(), Vec2(100, 150));
    EXPECT_EQ(widget->getPositionPercent(), Vec2(0.25f, 0.75f));
    EXPECT_NE(widget->getComponent("__ui_layout"), nullptr);
}

// A length past the end is cut to what is there, and a start at or past the end gives an empty
// string. Invalid UTF-8 gives an empty string even when the characters asked for come before the
// bad byte.
TEST_F(LayoutComponentTest, SubstringsCountCharactersNotBytes) {
    const std::string text = "a\xC3\xA9z"; // a, e acute (two bytes), z
    const struct {
        std::string in;
        size_t start, length;
        std::string out;
    } cases[] = {
        {text, 1, 1, "\xC3\xA9"},
        {text, 0, 100, text},
        {"ab", 3, 1, ""},
        {"ab", 2, 5, ""},
        {"a\xC3", 0, 1, ""}, // invalid UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.in, c.start, c.length), c.out)
            << c.start << "+" << c.length;
    }
}

// Each axis is judged by itself: 300 does not fit in 100, so x moves to 50 with width 1, while the
// height of 10 stays. A picture of no width gives width 0, not 1.
TEST_F(LayoutComponentTest, CapInsetsLargerThanThePictureCollapseToACentreLine) {
    const struct {
        Rect in;
        Size texture;
        Rect out;
    } cases[] = {
        {Rect(0, 0, 300, 10), Size(100, 50), Rect(50, 0, 1, 10)},
        {Rect(0, 0, 300, 10), Size(0, 50), Rect(0, 0, 0, 10)},
        {Rect(2, 3, 10, 80), Size(100, 50), Rect(2, 25, 10, 1)},
        {Rect(2, 3, 10, 10), Size(100, 50), Rect(2, 3, 10, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Helper::restrictCapInsetRect(c.in, c.texture), c.out);
    }
}

TEST_F(LayoutComponentTest, SeekingByActionTagSearchesWidgetsDepthFirst) {
    TestWidget* top = TestWidget::create();
    TestWidget* left = TestWidget::create();
    TestWidget* deep = TestWidget::create();
    TestWidget* right = TestWidget::create();
    Node* plain = Node::create();
    TestWidget* hidden = TestWidget::create();
    top->addChild(left);
    left->addChild(deep);
    top->addChild(plain);
    plain->addChild(hidden);
    top->addChild(right);
    deep->setActionTag(5);
    right->setActionTag(5);
    hidden->setActionTag(6);
    // Right carries the same tag and is a direct child, but left's whole branch is searched before
    // it.
    EXPECT_EQ(Helper::seekWidgetByActionTag(top, 5), deep);
    // No tag was set on top, so it still has 0; the starting widget is itself compared, before its
    // children.
    EXPECT_EQ(Helper::seekWidgetByActionTag(top, 0), top);
    EXPECT_EQ(Helper::seekWidgetByActionTag(top, 6), nullptr) << "a plain node is not searched";
    EXPECT_EQ(Helper::seekWidgetByActionTag(nullptr, 5), nullptr);
}

} // namespace
} // namespace uitest
} // namespace engine
