#include "app/DemoPages.h"
#include "app/pages/ScrollingPage.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/support/ManualClock.h"

#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/extension/ControlSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;
using demo::ScrollingPage;

class ScrollingPageTest : public demotest::HeadlessDemoTest {
protected:
    ScrollingPage* open() {
        const int index = demo::findPage("scrolling");
        EXPECT_GE(index, 0) << demo::pageNames();
        if (index < 0) {
            return nullptr;
        }
        EXPECT_EQ(demo::pages()[index - 1].name, std::string("controls"));
        auto* page = dynamic_cast<ScrollingPage*>(demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR}));
        if (page) {
            director->runWithScene(page);
        }
        return page;
    }

    enum class Phase { Begin, Move, End };

    void touch(Phase phase, const Vec2& point, int64_t ms) {
        clock.set(ms);
        intptr_t id = 0;
        float x = point.x;
        float y = director->getWinSize().height - point.y;
        switch (phase) {
        case Phase::Begin: view->handleTouchesBegin(1, &id, &x, &y); break;
        case Phase::Move: view->handleTouchesMove(1, &id, &x, &y); break;
        case Phase::End: view->handleTouchesEnd(1, &id, &x, &y); break;
        }
    }

    // A quick drag of `distance` along x from `from`, in five moves 10 ms apart.
    void flick(const Vec2& from, float distance, int64_t start) {
        touch(Phase::Begin, from, start);
        for (int i = 1; i <= 5; ++i) {
            touch(Phase::Move, from + Vec2(distance * i / 5, 0), start + 10 * i);
        }
        touch(Phase::End, from + Vec2(distance, 0), start + 50);
    }

    static Vec2 worldOf(Node* node, const Vec2& local) { return node->convertToWorldSpace(local); }

    testsupport::ManualClock clock;
};

TEST_F(ScrollingPageTest, ShowsThePickerTheListThePagesAndTheBars) {
    ScrollingPage* page = open();
    ASSERT_NE(page, nullptr);
    runFrames(90);
    // The first picture (the orange ball) in the middle of the picker.
    const Color4B ball = pixelAt(worldOf(page->getPicker(), Vec2(ScrollingPage::kPickerPage / 2, 60)));
    EXPECT_GT(ball.r, 180);
    EXPECT_LT(ball.b, 120);
    // The first page's red.
    const Color4B red = pixelAt(worldOf(page->getPages(), Vec2(30, 80)));
    EXPECT_GT(red.r, 170);
    EXPECT_LT(red.g, 100);
    // The list has centred the item nearest its middle.
    ui::ListView* list = page->getList();
    ui::Widget* centre = list->getCenterItemInCurrentView();
    ASSERT_NE(centre, nullptr);
    const float centreY = list->getInnerContainerPosition().y + centre->getBottomBoundary() +
                          centre->getContentSize().height / 2;
    EXPECT_NEAR(centreY, list->getContentSize().height / 2, 0.5f);
    // The slider's green progress up to its ball at 30 %.
    ui::Slider* slider = page->getSlider();
    EXPECT_EQ(slider->getPercent(), 30);
    const Color4B progress = pixelAt(worldOf(slider, Vec2(30, slider->getContentSize().height / 2)));
    EXPECT_GT(progress.g, 150);
    EXPECT_EQ(page->getCandyBar()->getValue(), 20);
}

TEST_F(ScrollingPageTest, TheFingerTurnsThePickerThePagesAndTheSlider) {
    ScrollingPage* page = open();
    ASSERT_NE(page, nullptr);
    runFrames(2);

    // A flick to the left on the picker snaps to the next picture; the candy
    // bar counts two pictures of five seen.
    const Vec2 picker = worldOf(page->getPicker(), Vec2(180, 60));
    flick(picker, -60, 1000);
    runFrames(90);
    EXPECT_NEAR(page->getPicker()->getInnerContainerPosition().x, -ScrollingPage::kPickerPage, 0.5f);
    EXPECT_EQ(page->getCandyBar()->getValue(), 40);

    // A fast flick to the left on the page view turns to the second page.
    const Vec2 pages = worldOf(page->getPages(), Vec2(180, 50));
    flick(pages, -40, 3000);
    runFrames(90);
    EXPECT_EQ(page->getPages()->getCurrentPageIndex(), 1);
    const Color4B teal = pixelAt(worldOf(page->getPages(), Vec2(30, 80)));
    EXPECT_GT(teal.g, 120);
    EXPECT_LT(teal.r, 90);

    // A touch on the slider's bar at three quarters.
    ui::Slider* slider = page->getSlider();
    const Vec2 bar = worldOf(slider, Vec2(slider->getContentSize().width * 0.75f + 0.5f,
                                          slider->getContentSize().height / 2));
    touch(Phase::Begin, bar, 5000);
    touch(Phase::End, bar, 5010);
    EXPECT_EQ(slider->getPercent(), 75);
    // It drives the loading bar: green to three quarters of its length.
    ui::LoadingBar* loading = page->getLoadingBar();
    EXPECT_EQ(loading->getPercent(), 75);
    runFrames(1);
    const float middle = loading->getContentSize().height / 2;
    const Color4B filled = pixelAt(worldOf(loading, Vec2(loading->getContentSize().width * 0.7f, middle)));
    const Color4B empty = pixelAt(worldOf(loading, Vec2(loading->getContentSize().width * 0.8f, middle)));
    EXPECT_GT(filled.g, 150);
    EXPECT_LT(empty.g, 100);
}

} // namespace
