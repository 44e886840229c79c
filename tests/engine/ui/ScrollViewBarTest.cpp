#include "UiTestSupport.h"

#include "engine/scene/Layer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/ScrollViewBar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace uitest {
namespace {

using ui::ScrollView;
using ui::ScrollViewBar;
using Direction = ScrollView::Direction;

// A 200 x 200 view with its corner at (100, 60) on a black frame; its
// vertical bar's middle runs along x = 280.
class ScrollViewBarTest : public UiViewFixture {
protected:
    ScrollView* makeView(Direction direction, float innerHeight) {
        ScrollView* view = ScrollView::create();
        view->setDirection(direction);
        view->setContentSize(Size(200, 200));
        view->setPosition(kCorner);
        view->setInnerContainerSize(Size(200, innerHeight));
        scene->addChild(view);
        return view;
    }

    // Auto-hide off shows a bar at its opacity only once it is not fading:
    // let the fade of the view's first placing run out first.
    void showBarsSteadily(ScrollView* view) {
        runFrames(13);
        view->setScrollBarAutoHideEnabled(false);
    }

    static bool lit(const Color4B& pixel) { return pixel.r + pixel.g + pixel.b > 12; }

    // The lowest and highest lit rows of the frame's column x between the
    // view's bottom and top edges.
    std::pair<int, int> litRows(int x) {
        int low = -1;
        int high = -1;
        for (int y = 60; y < 260; ++y) {
            if (lit(pixelAt(Vec2(x + 0.5f, y + 0.5f)))) {
                low = low < 0 ? y : low;
                high = y;
            }
        }
        return {low, high};
    }

    // The number of lit pixels of the frame's row y between x = 250 and 300.
    int litColumns(int y) {
        int count = 0;
        for (int x = 250; x < 300; ++x) {
            count += lit(pixelAt(Vec2(x + 0.5f, y + 0.5f))) ? 1 : 0;
        }
        return count;
    }

    const Vec2 kCorner{100, 60};
};

TEST_F(ScrollViewBarTest, TheBarsFollowTheDirection) {
    struct Case {
        Direction direction;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {{Direction::VERTICAL, true, false},
                          {Direction::HORIZONTAL, false, true},
                          {Direction::BOTH, true, true},
                          {Direction::NONE, true, true}};
    ScrollView* view = makeView(Direction::VERTICAL, 1000);
    for (const Case& c : cases) {
        view->setDirection(c.direction);
        EXPECT_EQ(view->getVerticalScrollBar() != nullptr, c.vertical) << static_cast<int>(c.direction);
        EXPECT_EQ(view->getHorizontalScrollBar() != nullptr, c.horizontal) << static_cast<int>(c.direction);
    }
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
}

TEST_F(ScrollViewBarTest, LengthAndPlaceShowTheVisiblePartAndShrinkPastTheTop) {
    struct Case {
        const char* what;
        float innerHeight;
        float percent;      // jumped to, without bounce (jumps do not clamp)
        float trackPlace;   // the bar's y in the view
        float length;       // of the straight part
    };
    const Case cases[] = {
        // Content as long as the view: the whole track (200 - 2 x 20).
        {"content as long as the view", 200, 0, 20, 160},
        // 10 points past the top of 1,000: 160 x 200 / (1,000 + 20 x 10); at the top end.
        {"10 points past the top of 1,000", 1000, -1.25f, 200 - 20 - 160 * 200 / 1200.0f, 160 * 200 / 1200.0f},
    };
    for (const Case& c : cases) {
        ScrollView* view = makeView(Direction::VERTICAL, c.innerHeight);
        showBarsSteadily(view);
        view->jumpToPercentVertical(c.percent);
        ScrollViewBar* bar = view->getVerticalScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getPosition().x, 180) << c.what;
        EXPECT_NEAR(bar->getPosition().y, c.trackPlace, 1e-3) << c.what;

        runFrames(1);
        // The straight part and a 6-point round end at each end.
        const auto rows = litRows(280);
        EXPECT_NEAR(rows.first, 60 + c.trackPlace - 6, 1.5) << c.what;
        EXPECT_NEAR(rows.second + 1, 60 + c.trackPlace + c.length + 6, 1.5) << c.what;
        EXPECT_NEAR(litColumns(static_cast<int>(60 + c.trackPlace + c.length / 2)), 12, 1) << c.what;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewBarTest, SetWidthDoublesTheThicknessAndTheEnds) {
    ScrollView* view = makeView(Direction::VERTICAL, 200);
    showBarsSteadily(view);
    view->setScrollBarWidth(24);
    EXPECT_FLOAT_EQ(view->getVerticalScrollBar()->getWidth(), 24);
    runFrames(1);
    EXPECT_NEAR(litColumns(160), 24, 1);
    const auto rows = litRows(280);
    EXPECT_NEAR(rows.first, 60 + 20 - 12, 1.5);
    EXPECT_NEAR(rows.second + 1, 60 + 180 + 12, 1.5);
}

TEST_F(ScrollViewBarTest, AHorizontalBarRunsAlongTheBottomAndKeepsItsCornerPlace) {
    ScrollView* view = makeView(Direction::HORIZONTAL, 200);
    view->setInnerContainerSize(Size(200, 200));
    showBarsSteadily(view);
    ScrollViewBar* bar = view->getHorizontalScrollBar();
    ASSERT_NE(bar, nullptr);
    bar->setPositionFromCorner(Vec2(30, 10));
    EXPECT_EQ(bar->getPositionFromCorner(), Vec2(30, 10));
    view->jumpToLeft();
    view->jumpToRight();  // any move places the bar again
    EXPECT_EQ(bar->getPosition(), Vec2(30, 10));
    runFrames(1);
    // Lit along y = 60 + 10 from x = 100 + 30 - 6 to 100 + 170 + 6.
    int first = -1;
    int last = -1;
    for (int x = 100; x < 300; ++x) {
        if (lit(pixelAt(Vec2(x + 0.5f, 70.5f)))) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    EXPECT_NEAR(first, 124, 1.5);
    EXPECT_NEAR(last + 1, 276, 1.5);
}

TEST_F(ScrollViewBarTest, ABarFadesFromItsOpacityToNothingOverTwoTenthsOfASecond) {
    ScrollView* view = makeView(Direction::VERTICAL, 1000);
    ScrollViewBar* bar = view->getVerticalScrollBar();
    // Placing the view was a scroll step; its fade runs out.
    runFrames(13);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_FALSE(lit(pixelAt(Vec2(280.5f, 200.5f))));

    view->jumpToPercentVertical(0.5f);  // a scroll step shows it at 102
    EXPECT_EQ(bar->getOpacity(), 102);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    // The bar sits at the top of its track: sample its middle.
    const Vec2 middle(280.5f, 60 + 180 - 16);
    int previousBlue = 256;
    for (int tick = 1; tick <= 12; ++tick) {
        runFrames(1);
        const float remaining = std::max(0.0f, 0.2f - tick / 60.0f);
        const int expected = static_cast<int>(102 * (remaining / 0.2f));
        EXPECT_NEAR(bar->getDisplayedOpacity(), expected, 1) << tick;
        // Drawn over black: each channel is the bar colour times the opacity.
        const Color4B pixel = pixelAt(middle);
        EXPECT_NEAR(pixel.b, 87 * bar->getDisplayedOpacity() / 255.0f, 2) << tick;
        EXPECT_LE(pixel.b, previousBlue) << tick;
        previousBlue = pixel.b;
    }
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_FALSE(lit(pixelAt(middle)));
}

TEST_F(ScrollViewBarTest, AScrolledStencilClippedViewShowsItsContentInsideItsRectangleOnly) {
    ScrollView* view = makeView(Direction::VERTICAL, 1000);
    view->setScrollBarEnabled(false);
    // Red in the lower half of the content, green in the upper half.
    view->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 200, 500));
    LayerColor* upper = LayerColor::create(Color4B(0, 255, 0, 255), 200, 500);
    upper->setPosition(Vec2(0, 500));
    view->addChild(upper);

    struct Case {
        float percent;
        Color4B inside;
    };
    const Case cases[] = {{0, Color4B(0, 255, 0, 255)}, {100, Color4B(255, 0, 0, 255)}};
    for (const Case& c : cases) {
        view->jumpToPercentVertical(c.percent);
        runFrames(1);
        for (const Vec2& point : {Vec2(101, 61), Vec2(200, 160), Vec2(298, 258)}) {
            EXPECT_EQ(pixelAt(point), c.inside) << c.percent << " at " << point.x << "," << point.y;
        }
        // The content runs far past the view; nothing of it shows outside.
        for (const Vec2& point : {Vec2(200, 58), Vec2(200, 262), Vec2(98, 160), Vec2(302, 160), Vec2(200, 5)}) {
            EXPECT_EQ(pixelAt(point), Color4B(0, 0, 0, 255)) << c.percent << " at " << point.x << "," << point.y;
        }
    }
}

} // namespace
} // namespace uitest
} // namespace engine
