/*
 * Checks how a widget derives its size, position, scale, layout parameters and clone from what was
 * asked of it. The tests mostly set one side of a linked pair, such as a percent and an absolute
 * size, and read back the other, resizing the parent to see the values resolved again. The
 * expected sizes rest on a TestWidget being 30 x 30 when no size is given. Each test builds its
 * own widgets, so none relies on another having run first.
 */
#include "UiTestSupport.h"

#include "engine/ui/LayoutParameter.h"

#include <gtest/gtest.h>

namespace engine {
namespace uitest {
namespace {

using ui::Widget;

class WidgetGeometryTest : public UiFixture {};

TEST_F(WidgetGeometryTest, IgnoreSizeKeepsTheNaturalSizeAndRemembersWhatWasAsked) {
    TestWidget* widget = TestWidget::create();
    EXPECT_TRUE(widget->isIgnoreSize());
    EXPECT_EQ(widget->getContentSize(), Size(30, 30));

    // With ignore size on, the request lands in the custom size alone. The content stays (30, 30)
    // until the flag goes off, and then (100, 40) is applied.
    widget->setContentSize(Size(100, 40));
    EXPECT_EQ(widget->getContentSize(), Size(30, 30));
    EXPECT_EQ(widget->getCustomSize(), Size(100, 40));
    widget->setIgnoreSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(100, 40));

    // Turning ignore size on records the natural size as the size asked for.
    widget->setIgnoreSize(true);
    widget->setIgnoreSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(30, 30));
}

TEST_F(WidgetGeometryTest, TheCurrentSizeAgainChangesNothingNotEvenTheCustomSize) {
    TestWidget* widget = TestWidget::create();
    widget->setIgnoreSize(false);
    widget->setContentSize(Size(100, 40));
    widget->setIgnoreSize(true); // content (30, 30), custom (30, 30)
    widget->setIgnoreSize(false);
    widget->setUnifySizeEnabled(true);
    widget->setContentSize(Size(30, 30));
    EXPECT_EQ(widget->getCustomSize(), Size(30, 30));
    // Unify size: the content follows the custom size whatever ignore size says.
    widget->setContentSize(Size(70, 20));
    // Without unify size, this switch would bring back the natural (30, 30), as it did earlier in
    // this test.
    widget->setIgnoreSize(true);
    EXPECT_EQ(widget->getContentSize(), Size(70, 20));
}

TEST_F(WidgetGeometryTest, PercentSizesFollowTheParentThroughItsSizeChange) {
    ui::Layout* parent = runningLayout(Size(400, 200));
    TestWidget* child = TestWidget::create();
    child->setIgnoreSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    // The percent was set while the child had no parent. Joining one resolves it: 400 * 0.5 = 200
    // and 200 * 0.25 = 50.
    parent->addChild(child);
    EXPECT_EQ(child->getContentSize(), Size(200, 50));

    // Only the width changes, so the child becomes 800 * 0.5 = 400 wide and stays 50 high. Its
    // custom size moves along with the content.
    parent->setContentSize(Size(800, 200));
    EXPECT_EQ(child->getContentSize(), Size(400, 50));
    EXPECT_EQ(child->getCustomSize(), Size(400, 50));

    // An absolute child's percent follows its size.
    TestWidget* absolute = TestWidget::create();
    absolute->setIgnoreSize(false);
    parent->addChild(absolute);
    absolute->setContentSize(Size(200, 100));
    // The parent is 800 x 200 by now, so 200 / 800 = 0.25 and 100 / 200 = 0.5.
    EXPECT_EQ(absolute->getSizePercent(), Vec2(0.25f, 0.5f));
}

TEST_F(WidgetGeometryTest, PositionsAndTheirPercentsFollowEachOther) {
    struct Case {
        const char* what;
        Size parent;
        Vec2 position;
        Vec2 percent;
    };
    // In the first case 100 / 400 and 50 / 200 both give 0.25. A zero width cannot be divided by,
    // and then both percents are zero, even the vertical one that 50 / 200 would make 0.25.
    const Case cases[] = {
        {"inside a 400 x 200 parent", Size(400, 200), Vec2(100, 50), Vec2(0.25f, 0.25f)},
        {"inside a parent of width 0", Size(0, 200), Vec2(100, 50), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        ui::Layout* parent = runningLayout(c.parent);
        TestWidget* child = TestWidget::create();
        parent->addChild(child);
        child->setPosition(c.position);
        EXPECT_EQ(child->getPositionPercent(), c.percent) << c.what;
    }

    ui::Layout* parent = runningLayout(Size(400, 200));
    TestWidget* child = TestWidget::create();
    // Here the percent leads. Of 400 x 200 it gives (200, 20) on joining the parent, and of 100 x
    // 100 it gives (50, 10) after the resize.
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.5f, 0.1f));
    parent->addChild(child);
    EXPECT_EQ(child->getPosition(), Vec2(200, 20));
    parent->setContentSize(Size(100, 100));
    EXPECT_EQ(child->getPosition(), Vec2(50, 10));
}

TEST_F(WidgetGeometryTest, FlippingIsANegativeNodeScaleThatTheAccessorsHide) {
    TestWidget* widget = TestWidget::create();
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    // The node's own scale carries the sign of the flip, while the widget's accessor returns the
    // scale as it was set. The Node:: qualifier bypasses the widget's accessor and reads the raw
    // value.
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2.0f);
    // A scale set while flipped has to keep the flip, so 3 reaches the node as -3.
    widget->setScaleX(3.0f);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -3.0f);
    widget->setFlippedY(true);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(widget->Node::getScaleY(), -2.0f);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 3.0f);
}

TEST_F(WidgetGeometryTest, AWidgetHoldsOneLayoutParameterOfEachKindTheLastSetBeingCurrent) {
    TestWidget* widget = TestWidget::create();
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);

    auto* linear = ui::LinearLayoutParameter::create();
    auto* relative = ui::RelativeLayoutParameter::create();
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    widget->setLayoutParameter(linear);
    EXPECT_EQ(widget->getLayoutParameter(), linear);
    // Replacing a kind releases the old parameter.
    linear->retain();
    // The extra retain keeps linear readable after the widget lets go of it. Comparing with a
    // count taken just before the replacement means the check does not depend on how many other
    // owners there are.
    const unsigned int held = linear->getReferenceCount();
    widget->setLayoutParameter(ui::LinearLayoutParameter::create());
    EXPECT_EQ(linear->getReferenceCount(), held - 1);
    linear->release();
}

TEST_F(WidgetGeometryTest, ACloneCopiesTheWidgetTreeWithItsCallbacksAndOwnParameters) {
    Log log;
    TestWidget* model = TestWidget::create("model", &log);
    model->setIgnoreSize(false);
    model->setContentSize(Size(80, 40));
    model->setPosition(Vec2(12, 34));
    model->setFlippedX(true);
    model->setActionTag(7);
    model->setTouchEnabled(true);
    model->setEnabled(false);
    model->setColor(Color3B(10, 20, 30));
    // The listeners capture these counters by reference, so a callback fired from the copy counts
    // here too.
    int touches = 0;
    int clicks = 0;
    model->addTouchEventListener([&](Ref*, Widget::TouchEventType) { ++touches; });
    model->addClickEventListener([&](Ref*) { ++clicks; });
    auto* linear = ui::LinearLayoutParameter::create();
    linear->setMargin(ui::Margin(1, 2, 3, 4));
    linear->setGravity(ui::LinearLayoutParameter::LinearGravity::RIGHT);
    auto* relative = ui::RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    // Both kinds are set, relative first, so that linear is the current one when the model is
    // cloned.
    model->setLayoutParameter(relative);
    model->setLayoutParameter(linear);

    TestWidget* widgetChild = TestWidget::create("child", &log);
    widgetChild->setActionTag(8);
    model->addChild(widgetChild);
    model->addChild(Node::create());

    auto* copy = dynamic_cast<TestWidget*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(80, 40));
    EXPECT_EQ(copy->getPosition(), Vec2(12, 34));
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->Node::getScaleX(), -1.0f);
    EXPECT_EQ(copy->getActionTag(), 7);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));

    // Callbacks are copies of the model's.
    copy->fireRelease();
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(copy->getChildrenCount(), 1) << "non-widget children are not cloned";
    auto* childCopy = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, widgetChild);
    EXPECT_EQ(childCopy->getActionTag(), 8);

    // Parameters are cloned, not shared, and the model's current kind stays current.
    auto* copiedLinear = dynamic_cast<ui::LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedLinear, nullptr);
    EXPECT_NE(copiedLinear, linear);
    EXPECT_EQ(copiedLinear->getMargin(), ui::Margin(1, 2, 3, 4));
    EXPECT_EQ(copiedLinear->getGravity(), ui::LinearLayoutParameter::LinearGravity::RIGHT);
    // Writing to the copy's margin and then reading the model's shows that the two do not share
    // one object.
    copiedLinear->setMargin(ui::Margin());
    EXPECT_EQ(linear->getMargin(), ui::Margin(1, 2, 3, 4));
}

} // namespace
} // namespace uitest
} // namespace engine
