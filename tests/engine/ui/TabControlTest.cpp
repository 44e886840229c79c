/*
 * Checks the tab control: which tab is selected, where headers and containers are placed, how
 * touches reach them and what a clone keeps. Most tests start from controlWithTabs, which fills a
 * control and then listens to it, so reports holds only changes made after that. The control is
 * not put on the scene by the helper; tests that tap add it themselves and run a frame before the
 * first touch. The others call the control directly and read the result at once.
 */
#include "UiTestSupport.h"

#include "engine/text/Label.h"
#include "engine/ui/TabControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::TabControl;
using ui::TabHeader;
using Dock = TabControl::Dock;

class TabControlTest : public UiViewFixture {
protected:
    // At 60 x 24 the picture differs from the default 50 x 20 header, so a size check can tell
    // which of the two was used.
    std::string picture() { return pictures.solid("tab.png", 60, 24, Color4B(245, 150, 60, 255)); }

    // A control with count tabs whose changes go to reports.
    TabControl* controlWithTabs(int count, Dock dock = Dock::TOP) {
        TabControl* control = TabControl::create();
        control->setHeaderDockPlace(dock);
        for (int i = 0; i < count; ++i) {
            // Index i equals the number of tabs so far, so each insert appends.
            control->insertTab(i, TabHeader::create("Tab " + std::to_string(i), picture(), ""),
                               Node::create());
        }
        // Set only after the tabs are in: the first insert selects its tab, and that change would
        // otherwise stand in reports before a test begins.
        control->setTabChangedEventListener(
            [this](int index, TabControl::EventType) { reports.push_back(index); });
        return control;
    }

    std::vector<int> reports;
    PictureWriter pictures;
};

// The first insert into an empty control selects that tab without any call to select it. Its
// header grows to 1.1 and its container shows, while the second header stays at 1.0 with its
// container hidden.
TEST_F(TabControlTest, TheFirstTabIsSelectedAtOnceAndLaterOnesAreNot) {
    TabControl* control = TabControl::create();
    EXPECT_EQ(control->getContentSize(), Size(200, 200));
    EXPECT_EQ(control->getHeaderWidth(), 50);
    EXPECT_EQ(control->getHeaderHeight(), 20);
    TabHeader* first = TabHeader::create("One", picture(), "");
    TabHeader* second = TabHeader::create("Two", picture(), "");
    EXPECT_FLOAT_EQ(first->getTitleFontSize(), 12);
    control->insertTab(0, first, Node::create());
    control->insertTab(1, second, Node::create());
    EXPECT_EQ(control->getSelectedTabIndex(), 0);
    EXPECT_TRUE(first->isSelected());
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.1f);
    EXPECT_TRUE(control->getTabContainer(0)->isVisible());
    EXPECT_FALSE(second->isSelected());
    EXPECT_FLOAT_EQ(second->getScaleX(), 1.0f);
    EXPECT_FALSE(control->getTabContainer(1)->isVisible());
    EXPECT_EQ(first->getContentSize(), Size(50, 20)) << "headers take the header size, not the picture's";
    EXPECT_EQ(first->getIndexInTabControl(), 0);
    EXPECT_EQ(second->getIndexInTabControl(), 1);
}

TEST_F(TabControlTest, InsertingOutsideTheListIsRefusedAndAtTheEndAppends) {
    TabControl* control = controlWithTabs(2);
    struct Case {
        int index;
        size_t count;
    };
    // The cases run in order on one control, so each count builds on the last. From 2 tabs, index
    // 3 and the negative ones are refused, 2 equals the count and appends to make 3, and 0 inserts
    // in front to make 4.
    const Case cases[] = {{3, 2}, {-1, 2}, {-100, 2}, {2, 3}, {0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TabHeader* header = TabHeader::create();
        control->insertTab(c.index, header, Node::create());
        EXPECT_EQ(control->getTabCount(), c.count);
        // A refused header is not found and gives -1; only an accepted one has a position to
        // compare.
        if (control->indexOfTabHeader(header) != -1) {
            EXPECT_EQ(control->indexOfTabHeader(header), c.index);
        }
    }
    // A null header is refused even at a valid index, so the count stays at 4.
    control->insertTab(0, nullptr, Node::create());
    EXPECT_EQ(control->getTabCount(), 4u);
}

TEST_F(TabControlTest, HeadersAndContainersArePlacedByTheDockPlace) {
    TabControl* control = controlWithTabs(3, Dock::LEFT);
    // Headers are stacked down from the top of the 200-point control, each 20 high, so their
    // middles lie at 190, 170 and 150. Their right edges meet the containers at x 50.
    const float ys[] = {190, 170, 150};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(control->getTabHeader(i)->getPosition(), Vec2(50, ys[i]));
        EXPECT_EQ(control->getTabHeader(i)->getAnchorPoint(), Vec2(1.0f, 0.5f));
        EXPECT_EQ(control->getTabContainer(i)->getPosition(), Vec2(50, 0));
        EXPECT_EQ(control->getTabContainer(i)->getContentSize(), Size(150, 200));
    }

    struct Case {
        Dock dock;
        Vec2 second;
        Vec2 containerAt;
        Size containerSize;
    };
    // Top and bottom headers run from the left, so the second is centred at 50 + 25 = 75, and 20
    // of the height goes to the header row. At the right, the headers start at 200 - 50 = 150 and
    // the containers keep the 150 before them.
    const Case cases[] = {
        {Dock::TOP, Vec2(75, 180), Vec2(0, 0), Size(200, 180)},
        {Dock::BOTTOM, Vec2(75, 20), Vec2(0, 20), Size(200, 180)},
        {Dock::RIGHT, Vec2(150, 170), Vec2(0, 0), Size(150, 200)},
    };
    // The same control is docked anew each time, so this also checks that tabs already inserted
    // are laid out again.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dock));
        control->setHeaderDockPlace(c.dock);
        EXPECT_EQ(control->getTabHeader(1)->getPosition(), c.second);
        EXPECT_EQ(control->getTabContainer(1)->getPosition(), c.containerAt);
        EXPECT_EQ(control->getTabContainer(1)->getContentSize(), c.containerSize);
    }

    // A width of 80.7 is 80: top headers move, their sizes stay.
    control->setHeaderDockPlace(Dock::TOP);
    control->setHeaderWidth(80.7f);
    EXPECT_EQ(control->getHeaderWidth(), 80);
    // The second header's middle is one whole width plus a half: 80 + 40 = 120.
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(120, 180));
    EXPECT_EQ(control->getTabHeader(1)->getContentSize(), Size(50, 20));
}

TEST_F(TabControlTest, TappingAnUnselectedHeaderSelectsItAndTappingTheSelectedOneReportsNothing) {
    TabControl* control = controlWithTabs(3);
    control->setPosition(Vec2(240, 160)); // anchor in the middle: the box spans 140..340, 60..260
    scene->addChild(control);
    runFrames(1);
    // Header 1 (top dock) covers x 50..100, y 180..200 of the control.
    const Vec2 secondHeader(140 + 75, 60 + 190);
    tap(secondHeader);
    // The whole list is compared, so one tap must give exactly one report, carrying the newly
    // selected index and nothing for the tab that lost its selection.
    EXPECT_EQ(reports, std::vector<int>{1});
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    EXPECT_TRUE(control->getTabHeader(1)->isSelected());
    EXPECT_FALSE(control->getTabHeader(0)->isSelected());
    EXPECT_FLOAT_EQ(control->getTabHeader(0)->getScaleX(), 1.0f);
    EXPECT_TRUE(control->getTabContainer(1)->isVisible());
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());

    tap(secondHeader);
    EXPECT_EQ(reports, std::vector<int>{1}) << "the selected header reports nothing";

    // An index of -1 clears the selection. This is reported like any other change, though it comes
    // from a call and not from a tap, and no container of the old selection stays visible.
    control->setSelectTab(-1);
    EXPECT_EQ(reports, (std::vector<int>{1, -1}));
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_FALSE(control->getTabContainer(1)->isVisible());
}

TEST_F(TabControlTest, HeadersAndWidgetsInAContainerAreTouchedBeforeATouchableBackdropUnderTheControl) {
    // The headers and containers are the control's protected children.
    Log log;
    TestWidget* backdrop = TestWidget::create("backdrop", &log, Size(480, 320));
    backdrop->setAnchorPoint(Vec2::ZERO);
    backdrop->setTouchEnabled(true);
    // Added before the control, the backdrop lies under it and covers the whole area that is
    // tapped, so a touch the control lets through would show up in log.
    scene->addChild(backdrop);
    TabControl* control = controlWithTabs(2);
    control->setPosition(Vec2(240, 160)); // the box spans 140..340, 60..260
    scene->addChild(control);
    TestWidget* inside = TestWidget::create("inside", &log, Size(40, 40));
    inside->setAnchorPoint(Vec2::ZERO);
    inside->setPosition(Vec2(20, 20));
    inside->setTouchEnabled(true);
    int insideClicks = 0;
    inside->addClickEventListener([&insideClicks](Ref*) { ++insideClicks; });
    control->getTabContainer(0)->addChild(inside);
    runFrames(1);

    // Container 0 is the one showing and starts at the control's lower left corner under the top
    // dock. The tap lands in the middle of the 40 x 40 widget.
    tap(Vec2(140 + 20 + 20, 60 + 20 + 20));
    EXPECT_EQ(insideClicks, 1);
    tap(Vec2(140 + 75, 60 + 190)); // the second header
    EXPECT_EQ(reports, std::vector<int>{1});
    for (const std::string& line : log) {
        // Searching backwards from position 0 can match only at the start of the line, so this
        // asks whether the line begins with the name. Lines from the inner widget are allowed.
        EXPECT_EQ(line.rfind("backdrop", 0), std::string::npos) << line;
    }

    // Beside the control the backdrop is touched.
    log.clear();
    tap(Vec2(20, 20));
    // Stops the test here if nothing was logged, since front() must not be called on an empty
    // list.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "backdrop pressed");
}

TEST_F(TabControlTest, ZoomAndTextureSizeSettingsReachTheHeaders) {
    TabControl* control = controlWithTabs(2);
    // The zoom is added to a scale of 1 and reaches the header that is already selected, giving
    // 1.25 without a new selection.
    control->setHeaderSelectedZoom(0.25f);
    EXPECT_FLOAT_EQ(control->getTabHeader(0)->getScaleX(), 1.25f);
    // True means headers take the control's header size, false the picture's. Either setting
    // resizes headers that are already inserted.
    control->setIgnoreHeadersTextureSize(false);
    EXPECT_EQ(control->getTabHeader(1)->getContentSize(), Size(60, 24)) << "the picture's own size";
    control->setIgnoreHeadersTextureSize(true);
    EXPECT_EQ(control->getTabHeader(1)->getContentSize(), Size(50, 20));
}

TEST_F(TabControlTest, HeaderTitlesSitInTheMiddleAndClonesKeepTheControlsSettings) {
    TabHeader* header = TabHeader::create("Title", picture(), "");
    header->setTitleFontSize(16);
    header->setTitleColor(Color4B(1, 2, 3, 255));
    EXPECT_EQ(header->getTitleRenderer()->getPosition(),
              Vec2(header->getContentSize().width / 2, header->getContentSize().height / 2));
    EXPECT_FLOAT_EQ(header->getTitleRenderer()->getSystemFontSize(), 16);
    EXPECT_EQ(header->getTitleColor(), Color4B(1, 2, 3, 255));
    // The name is kept as given even though no such font is expected to exist.
    header->setTitleFontName("No Such Face");
    EXPECT_EQ(header->getTitleFontName(), "No Such Face");

    TabControl* control = controlWithTabs(2, Dock::BOTTOM);
    // These values and the bottom dock differ from the defaults, so the clone cannot pass by
    // merely being a fresh control.
    control->setHeaderWidth(70);
    control->setHeaderHeight(30);
    control->setHeaderSelectedZoom(0.2f);
    auto* copy = dynamic_cast<TabControl*>(control->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHeaderDockPlace(), Dock::BOTTOM);
    EXPECT_EQ(copy->getHeaderWidth(), 70);
    EXPECT_EQ(copy->getHeaderHeight(), 30);
    EXPECT_FLOAT_EQ(copy->getHeaderSelectedZoom(), 0.2f);
    EXPECT_EQ(copy->getTabCount(), 0u) << "tabs are not copied";
    // The first insert selects its tab and so triggers the copied callback, which writes to this
    // same fixture's reports. The original added nothing there, as its tabs went in before it had
    // a listener.
    copy->insertTab(0, TabHeader::create(), Node::create());
    EXPECT_EQ(reports, std::vector<int>{0}) << "the callback was copied";
}

} // namespace
} // namespace uitest
} // namespace engine
