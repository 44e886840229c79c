#include "UiTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PageViewIndicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::PageView;
using ui::PageViewIndicator;
using ui::ScrollView;
using Direction = ScrollView::Direction;


// Five 300 x 200 pages with the view's corner at (100, 60), touched through
// the view on a clock the test sets.
class PageViewTest : public ClockedViewFixture {
protected:
    PageView* makePages(int count, const Size& size = Size(300, 200)) {
        PageView* view = PageView::create();
        view->setContentSize(size);
        view->setPosition(kCorner);
        for (int i = 0; i < count; ++i) {
            view->addPage(ui::Layout::create());
        }
        scene->addChild(view);
        runFrames(1);
        return view;
    }

    // Lands on the page at once.
    void showPage(PageView* view, ssize_t index) {
        view->scrollToItem(index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.0f);
        view->update(0.0f);
    }

    // A slow drag by `offset`, then five moves of `step` 10 ms apart; the
    // finger lifts with the last move. It stays on the view (moves off it
    // do not scroll).
    void dragThenFlick(float offset, float step) {
        const float pressX = offset + 5 * step < 0 ? 280 : 100;
        at(Phase::Begin, Vec2(pressX, 100), 0);
        Vec2 point(pressX + offset, 100);
        at(Phase::Move, point, 1000);
        int64_t ms = 1000;
        for (int i = 0; i < 5; ++i) {
            point.x += step;
            ms += 10;
            at(Phase::Move, point, ms);
        }
        at(Phase::End, point, ms);
    }
};

TEST_F(PageViewTest, IsAHorizontalCentringViewWithoutBars) {
    PageView* view = PageView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_EQ(view->getDirection(), Direction::HORIZONTAL);
    EXPECT_EQ(view->getMagneticType(), ui::ListView::MagneticType::CENTER);
    EXPECT_FALSE(view->isScrollBarEnabled());
    EXPECT_EQ(view->getCurrentPageIndex(), -1);
}

TEST_F(PageViewTest, ThreePagesOfTheViewsWidthLieSideBySide) {
    PageView* view = makePages(3);
    EXPECT_EQ(view->getInnerContainerSize(), Size(900, 200));
    for (ssize_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getItem(i)->getContentSize(), Size(300, 200)) << i;
        EXPECT_EQ(view->getItem(i)->getLeftBoundary(), 300 * i) << i;
    }
    showPage(view, 1);
    EXPECT_EQ(view->getInnerContainerPosition().x, -300);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, AReleaseSettlesOnAPageByItsSpeedAndDirection) {
    struct Case {
        const char* what;
        ssize_t from;
        float offset;  // slow drag first
        float step;    // then five moves 10 ms apart
        ssize_t to;
    };
    const Case cases[] = {
        // 6 points per 10 ms = 600 points per second to the left: the next page.
        {"600 pt/s to the left", 2, 0, -6, 3},
        {"600 pt/s to the left on the last page", 4, 0, -6, 4},
        {"600 pt/s to the right", 2, 0, 6, 1},
        // 400 points per second after a drag of 100: the page nearest the
        // middle, where a turn would have gone on to the next.
        {"400 pt/s to the left", 2, -100, -4, 2},
        {"400 pt/s to the left past the middle", 2, -170, -4, 3},
        // Between pages, flicking back towards the current one returns to it.
        {"600 pt/s back to the current page", 2, -100, 6, 2},
    };
    for (const Case& c : cases) {
        PageView* view = makePages(5);
        showPage(view, c.from);
        ASSERT_EQ(view->getCurrentPageIndex(), c.from) << c.what;
        dragThenFlick(c.offset, c.step);
        settle(view);
        EXPECT_EQ(view->getCurrentPageIndex(), c.to) << c.what;
        EXPECT_NEAR(view->getInnerContainerPosition().x, -300.0f * c.to, 0.5f) << c.what;
        view->removeFromParent();
        runFrames(1);
    }
}

TEST_F(PageViewTest, TheIndicatorFollowsTheCurrentPage) {
    PageView* view = makePages(4);
    view->setIndicatorEnabled(true);
    PageViewIndicator* indicator = view->getIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getPosition(), Vec2(150, 20));
    ASSERT_EQ(indicator->getIndexNodes().size(), 4);
    showPage(view, 2);
    for (ssize_t i = 0; i < 4; ++i) {
        EXPECT_EQ(indicator->getIndexNodes().at(i)->isVisible(), i != 2) << i;
    }
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), indicator->getIndexNodes().at(2)->getPosition());
    view->addPage(ui::Layout::create());
    EXPECT_EQ(indicator->getIndexNodes().size(), 5);
}

TEST_F(PageViewTest, ResettingToFewerDotsRemovesTheFirstOnesAndCentresTheRow) {
    PageViewIndicator* indicator = PageViewIndicator::create();
    ASSERT_NE(indicator, nullptr);
    scene->addChild(indicator);
    indicator->reset(5);
    ASSERT_EQ(indicator->getIndexNodes().size(), 5);
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    const std::vector<Sprite*> lastThree = {indicator->getIndexNodes().at(2), indicator->getIndexNodes().at(3),
                                            indicator->getIndexNodes().at(4)};
    indicator->reset(3);
    ASSERT_EQ(indicator->getIndexNodes().size(), 3);
    for (ssize_t i = 0; i < 3; ++i) {
        EXPECT_EQ(indicator->getIndexNodes().at(i), lastThree[i]) << i;
    }
    // Centred on the indicator's origin.
    const float first = indicator->getIndexNodes().at(0)->getPositionX();
    const float last = indicator->getIndexNodes().at(2)->getPositionX();
    EXPECT_FLOAT_EQ(first, -last);
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(1)->getPositionX(), 0);

    // Out of range changes nothing; none hides the marker.
    indicator->indicate(1);
    indicator->indicate(7);
    EXPECT_FALSE(indicator->getIndexNodes().at(1)->isVisible());
    indicator->reset(0);
    EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());
}

TEST_F(PageViewTest, ALayoutComponentOnAPageViewLaysItOutBeforeItsPages) {
    Node* holder = Node::create();
    holder->setContentSize(Size(400, 300));
    scene->addChild(holder);
    PageView* view = PageView::create();
    holder->addChild(view);
    for (int i = 0; i < 2; ++i) {
        ui::Layout* page = ui::Layout::create();
        ui::Widget* onPage = ui::Widget::create();
        ui::LayoutComponent* component = ui::LayoutComponent::bindLayoutComponent(onPage);
        component->setPercentWidthEnabled(true);
        component->setPercentWidth(0.5f);
        page->addChild(onPage);
        view->addPage(page);
    }
    ui::LayoutComponent* viewComponent = ui::LayoutComponent::bindLayoutComponent(view);
    viewComponent->setPercentWidthEnabled(true);
    viewComponent->setPercentWidth(0.5f);
    viewComponent->setPercentHeightEnabled(true);
    viewComponent->setPercentHeight(0.5f);
    viewComponent->refreshLayout();
    // The view takes half of its parent, its pages the view's size, and what
    // lies on each page half of the page.
    EXPECT_EQ(view->getContentSize(), Size(200, 150));
    for (ui::Widget* page : view->getItems()) {
        EXPECT_EQ(page->getContentSize(), Size(200, 150));
        EXPECT_EQ(page->getChildren().at(0)->getContentSize().width, 100);
    }
}

} // namespace
} // namespace uitest
} // namespace engine
