/*
 * Checks how a list stacks its items, keeps track of the selected one and comes to rest on an item
 * after a drag, a flick or a jump. Tests that measure or touch a list build it with makeList, then
 * call doLayout or run a frame, since the items have no settled places before that. Touches go in
 * through at and drag with explicit times, so the test itself fixes the speed at release, and
 * settle plays the scroll out before positions are read. Snapped positions are compared through
 * inView, in the list's own space rather than the inner container's.
 */
#include "UiTestSupport.h"

#include "engine/ui/LayoutParameter.h"
#include "engine/ui/ListView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::ListView;
using ui::Margin;
using ui::ScrollView;
using Direction = ScrollView::Direction;
using Magnetic = ListView::MagneticType;


// A list view with its corner at (100, 60) on the running scene, touched
// through the view on a clock the test sets.
class ListViewTest : public ClockedViewFixture {
protected:
    // The items take touches themselves, so a press on one can select it. No layout is run here: a
    // caller that reads boundaries or sends touches must first call doLayout or run a frame.
    ListView* makeList(Direction direction, const Size& size, const std::vector<Size>& items) {
        ListView* list = ListView::create();
        list->setDirection(direction);
        list->setContentSize(size);
        list->setPosition(kCorner);
        for (size_t i = 0; i < items.size(); ++i) {
            TestWidget* item = TestWidget::create("item" + std::to_string(i), nullptr, items[i]);
            item->setTouchEnabled(true);
            list->pushBackCustomItem(item);
        }
        scene->addChild(list);
        return list;
    }

    // An item's point at that fraction of its size, in the list's own space.
    static Vec2 inView(ListView* list, ui::Widget* item, const Vec2& anchor) {
        // The boundaries are relative to the inner container, which moves as the list scrolls, so
        // its position is added to get a point that can be compared with the view's edges.
        const Vec2 corner(item->getLeftBoundary(), item->getBottomBoundary());
        const Size size = item->getContentSize();
        return list->getInnerContainerPosition() + corner + Vec2(size.width * anchor.x, size.height * anchor.y);
    }

};

TEST_F(ListViewTest, IsAVerticalListByDefault) {
    ListView* list = ListView::create();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_EQ(list->getDirection(), Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::Type::VERTICAL);
    // The layout type is not set by hand: it has to follow the direction, or the items would still
    // be stacked the old way.
    list->setDirection(Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::Type::HORIZONTAL);
}

TEST_F(ListViewTest, TheInnerHeightSumsItemsMarginsAndGaps) {
    ListView* list = makeList(Direction::VERTICAL, Size(200, 100), {Size(100, 40), Size(100, 60), Size(100, 50)});
    list->setItemsMargin(10);
    list->setPadding(0, 5, 0, 7);
    list->doLayout();
    // 2 x 10 + 5 + 7 + 40 + 60 + 50.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 182));
    // Top down from the top gap, one margin apart.
    EXPECT_EQ(list->getItem(0)->getTopBoundary(), 182 - 5);
    // Each top is the one before less that item's height and one margin: 177 - 40 - 10 = 127. The
    // last bottom then comes to 127 - 60 - 10 - 50 = 7, exactly the bottom gap.
    EXPECT_EQ(list->getItem(1)->getTopBoundary(), 182 - 5 - 40 - 10);
    EXPECT_EQ(list->getItem(2)->getBottomBoundary(), 7);

    // Fewer than the view: the view's height.
    ListView* shortList = makeList(Direction::VERTICAL, Size(200, 300), {Size(100, 40)});
    shortList->doLayout();
    EXPECT_EQ(shortList->getInnerContainerSize(), Size(200, 300));
}

TEST_F(ListViewTest, MarginsFollowTheItemIndex) {
    struct Case {
        Direction direction;
        Margin first;
        Margin middle;
        Margin last;
    };
    // Gaps left 1, top 2, right 3, bottom 4; items margin 10.
    const Case cases[] = {
        {Direction::VERTICAL, Margin(1, 2, 3, 0), Margin(1, 10, 3, 0), Margin(1, 10, 3, 4)},
        {Direction::HORIZONTAL, Margin(1, 2, 0, 4), Margin(10, 2, 0, 4), Margin(10, 2, 3, 4)},
    };
    // Along the scrolling axis the first item carries the leading gap and later ones the items
    // margin; only the last adds the trailing gap. The gaps across the axis go to every item. Four
    // items give two middle ones, so a rule that treats only the second item rightly would fail.
    for (const Case& c : cases) {
        ListView* list = makeList(c.direction, Size(200, 200), std::vector<Size>(4, Size(30, 30)));
        list->setItemsMargin(10);
        list->setPadding(1, 2, 3, 4);
        list->doLayout();
        const Margin expected[] = {c.first, c.middle, c.middle, c.last};
        for (ssize_t i = 0; i < 4; ++i) {
            EXPECT_EQ(list->getItem(i)->getLayoutParameter()->getMargin(), expected[i])
                << static_cast<int>(c.direction) << " item " << i;
        }
        // Every case places its list at the same corner, so the old one must go before the next is
        // added.
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, ItemsAreFoundByIndexAndTheSelectionFollowsRemovals) {
    ListView* list = makeList(Direction::VERTICAL, Size(200, 200), std::vector<Size>(4, Size(200, 50)));
    runFrames(1);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getItem(4), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_EQ(list->getIndex(list->getItem(2)), 2);

    // A tap on the third item (from the top) selects it and says so twice.
    std::vector<int> events;
    list->addEventCallback([&events](Ref*, int type) { events.push_back(type); });
    // With four rows of 50 in a view of 200, y = 75 falls in the row from 50 to 100, which is
    // index 2 because indices count from the top.
    at(Phase::Begin, Vec2(100, 75), 0);
    at(Phase::End, Vec2(100, 75), 50);
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    EXPECT_EQ(events, (std::vector<int>{0, 1}));

    // The selected item starts at index 2. Removing one above it shifts it to 1, removing the one
    // below leaves it at 1, and removing the item itself clears the selection to -1.
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    list->removeChild(list->getItem(3 - 1));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    list->removeChild(list->getItem(1));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_EQ(list->getItems().size(), 1);
}

TEST_F(ListViewTest, ADragThatTakesTheTouchOverGivesNoSelectionEnd) {
    ListView* list = makeList(Direction::VERTICAL, Size(200, 200), std::vector<Size>(10, Size(200, 50)));
    runFrames(1);
    std::vector<int> events;
    // Only types 0 and 1, the start and end of a selection, are kept; other events the drag may
    // raise would otherwise spoil the comparison.
    list->addEventCallback([&events](Ref*, int type) {
        if (type <= 1) {
            events.push_back(type);
        }
    });
    // Ten rows make 500 points in a view of 200, so there is room to scroll. The press selects,
    // then 30 points of movement turn the touch into a scroll, and the end event must not follow.
    drag(Vec2(100, 75), Vec2(0, 10), 3, 0, 200);
    EXPECT_EQ(events, (std::vector<int>{0}));
}

TEST_F(ListViewTest, CentreSnappingAfterASlowReleaseAndAfterAFlick) {
    struct Case {
        const char* what;
        int64_t interval;  // between the moves of 10 points
    };
    // At 9.25 points a move these are about 46 and 925 points per second, so snapping is tried
    // both with hardly any speed at release and with plenty.
    const Case cases[] = {{"slow release", 200}, {"flick", 10}};
    for (const Case& c : cases) {
        ListView* list = makeList(Direction::VERTICAL, Size(200, 200), std::vector<Size>(30, Size(200, 50)));
        list->setMagneticType(Magnetic::CENTER);
        runFrames(1);
        // 37 points up in four moves: no item is centred.
        drag(Vec2(100, 60), Vec2(0, 9.25f), 4, 0, c.interval);
        // The release itself has to start the snap. The centre of the view is at y = 100, and the
        // 37 points of drag leave the nearest item centre at 112.
        ASSERT_TRUE(list->isAutoScrolling()) << c.what;
        settle(list);
        ui::Widget* centre = list->getCenterItemInCurrentView();
        ASSERT_NE(centre, nullptr);
        EXPECT_NEAR(inView(list, centre, Vec2(0.5f, 0.5f)).y, 100, 1e-2) << c.what;
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, BothEndSnappingPutsAnItemAtTheEdgeTheFlickHeadsFrom) {
    struct Case {
        const char* what;
        float step;  // finger x per move
        float edge;  // where an item edge comes to rest, in the view
        float itemAnchorX;
    };
    const Case cases[] = {{"flick to the right: left edge", 8, 0, 0}, {"flick to the left: right edge", -8, 200, 1}};
    for (const Case& c : cases) {
        ListView* list = makeList(Direction::HORIZONTAL, Size(200, 100), std::vector<Size>(40, Size(70, 100)));
        list->setMagneticType(Magnetic::BOTH_END);
        runFrames(1);
        // Starting halfway leaves room to scroll in both directions, so neither flick is stopped
        // by an end of the list.
        list->jumpToPercentHorizontal(50);
        drag(Vec2(100, 50), Vec2(c.step, 0), 4, 0, 10);
        ASSERT_TRUE(list->isAutoScrolling());
        settle(list);
        // Some item's edge lies exactly on the view's edge.
        float nearest = 1e9f;
        // Which item stops at the edge depends on how far the flick carries, so all are searched
        // and the closest edge is the one judged.
        for (ui::Widget* item : list->getItems()) {
            nearest = std::min(nearest, std::fabs(inView(list, item, Vec2(c.itemAnchorX, 0.5f)).x - c.edge));
        }
        EXPECT_LT(nearest, 1e-2) << c.what;
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, SettingAMagneticTypeOnAStillListSnapsAtOnce) {
    ListView* list = makeList(Direction::VERTICAL, Size(200, 200), std::vector<Size>(10, Size(200, 50)));
    list->doLayout();
    // The list can scroll 500 - 200 = 300 points, so ten percent is 30. That is no multiple of the
    // 50-point rows, so no item top lies on the view's top and the snap has some way to go.
    list->jumpToPercentVertical(10);
    list->setMagneticType(Magnetic::TOP);
    EXPECT_TRUE(list->isAutoScrolling());
    settle(list);
    // An item's top at the view's top.
    ui::Widget* item = list->getClosestItemToPositionInCurrentView(Vec2(0.5f, 1), Vec2(0.5f, 1));
    EXPECT_NEAR(inView(list, item, Vec2(0.5f, 1)).y, 200, 1e-3);
}

TEST_F(ListViewTest, EqualDistancesChooseTheLowerIndex) {
    ListView* list = makeList(Direction::HORIZONTAL, Size(200, 100), std::vector<Size>(6, Size(50, 100)));
    list->doLayout();
    // Items' centres at x = 25, 75, 125, ...: 100 lies halfway between items 1 and 2.
    struct Case {
        float x;
        ssize_t expected;
    };
    // 50 and 150 are ties too, going to items 0 and 2, while 101 is 24 from item 2 and 26 from
    // item 1. Points beyond either end give the first or last item.
    const Case cases[] = {{100, 1}, {50, 0}, {150, 2}, {101, 2}, {-40, 0}, {1000, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(list->getIndex(list->getClosestItemToPosition(Vec2(c.x, 50), Vec2(0.5f, 0.5f))), c.expected)
            << c.x;
    }
    // With no items there is nothing closest, and a scroll to index 0 must be ignored rather than
    // started.
    ListView* empty = makeList(Direction::HORIZONTAL, Size(200, 100), {});
    EXPECT_EQ(empty->getClosestItemToPosition(Vec2(0, 0), Vec2(0.5f, 0.5f)), nullptr);
    empty->scrollToItem(0, Vec2::ZERO, Vec2::ZERO);
    EXPECT_FALSE(empty->isAutoScrolling());
}

TEST_F(ListViewTest, ScrollToItemPutsItsAnchorAtTheGivenPlaceOfTheView) {
    ListView* list = makeList(Direction::VERTICAL, Size(200, 200), std::vector<Size>(10, Size(200, 50)));
    list->doLayout();
    // The first anchor is a place in the view, the second a point of the item: the bottom of item
    // 6 goes to 0.25 x 200 = 50. That bottom is 150 up the inner container, which therefore moves
    // to -100, inside its range of -300 to 0.
    list->scrollToItem(6, Vec2(0.5f, 0.25f), Vec2(0.5f, 0), 0.5f);
    settle(list);
    EXPECT_NEAR(inView(list, list->getItem(6), Vec2(0.5f, 0)).y, 50, 1e-3);
    // Index 42 is past the ten items, so no scroll starts. The earlier scroll has already settled,
    // so it cannot be what the check sees.
    list->scrollToItem(42, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(list->isAutoScrolling());
}

} // namespace
} // namespace uitest
} // namespace engine
