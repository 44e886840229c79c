/*
 * Checks the scissor rectangle that a clipping layout works out in scene coordinates: its own box,
 * cut by the clipping layout above it. One test varies where the inner box lies, the other takes
 * the outer layout away and expects its cut to go with it.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace uitest {
namespace {

using ui::Layout;

class LayoutClippingRectTest : public UiFixture {
protected:
    Layout* clipping(Node* parent, const Vec2& corner, const Size& size) {
        Layout* layout = Layout::create();
        layout->setContentSize(size);
        layout->setPosition(corner);
        layout->setClippingType(Layout::ClippingType::SCISSOR);
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        return layout;
    }
};

// Crossing the left edge, the inner box runs from 100 - 30 = 70 to 150 and is cut to 100..150, 50
// wide. Wholly to the left it ends at -50, and the width stops at 0 instead of turning negative.
TEST_F(LayoutClippingRectTest, AnInnerRectangleIsCutByTheClippingLayoutAboveIt) {
    const struct {
        const char* what;
        Vec2 innerCorner;
        Size innerSize;
        Rect expected;
    } cases[] = {
        {"inside", Vec2(20, 20), Size(50, 50), Rect(120, 120, 50, 50)},
        {"crossing the left edge", Vec2(-30, 20), Size(80, 50), Rect(100, 120, 50, 50)},
        {"crossing the right and top edges", Vec2(150, 150), Size(100, 100), Rect(250, 250, 50, 50)},
        {"crossing the bottom edge", Vec2(20, -40), Size(50, 100), Rect(120, 100, 50, 60)},
        {"wholly to the left", Vec2(-200, 20), Size(50, 50), Rect(100, 120, 0, 50)},
    };
    for (const auto& c : cases) {
        Layout* outer = clipping(root, Vec2(100, 100), Size(200, 200));
        Layout* inner = clipping(outer, c.innerCorner, c.innerSize);
        EXPECT_EQ(inner->getClippingRect(), c.expected) << c.what;
        outer->removeFromParent();
    }
}

TEST_F(LayoutClippingRectTest, AClippingParentThatLeftTheTreeAndDiedIsNotUsed) {
    Layout* outer = clipping(root, Vec2(100, 100), Size(50, 50));
    Layout* middle = Layout::create();
    // Keeps middle, and inner with it, alive after both leave the tree.
    middle->retain();
    outer->addChild(middle);
    Layout* inner = clipping(middle, Vec2(10, 10), Size(100, 100));
    // Middle does not clip, so the cut comes from outer, one level further up: 110 to 150 leaves
    // 40.
    EXPECT_EQ(inner->getClippingRect(), Rect(110, 110, 40, 40));

    middle->removeFromParent();
    outer->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the outer layout is gone
    inner->setContentSize(Size(60, 60));
    // Middle now has no parent, so inner's corner is just its own (10, 10) and nothing cuts the 60
    // x 60.
    EXPECT_EQ(inner->getClippingRect(), Rect(10, 10, 60, 60));
    // Balances the retain, and comes last because inner lives only as long as middle holds it.
    middle->release();
}

} // namespace
} // namespace uitest
} // namespace engine
