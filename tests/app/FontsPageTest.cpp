// The demo's fonts page, taken from the page table, built on a headless view
// and read back.

#include "app/DemoPages.h"

#include "engine/scene/Scene.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

class FontsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (view) {
            view->setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
        }
    }

    // Pixels of rows [top, bottom) (counted from the top) that `match` accepts.
    template <class Match> int count(const std::vector<uint8_t>& frame, int top, int bottom, Match match) const {
        const int width = view->getPlatformView()->getWidth();
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
                n += match(p[0], p[1], p[2]);
            }
        }
        return n;
    }
};

TEST_F(FontsPageTest, ShowsTheAtlasPagesTheCounterAndTheStatistics) {
    const int index = demo::findPage("fonts");
    ASSERT_GE(index, 0) << demo::pageNames();
    Scene* page = demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR});
    ASSERT_NE(page, nullptr);
    director->setDisplayStats(false);
    director->runWithScene(page);
    runFrames(2);
    const std::vector<uint8_t> first = frame();
    EXPECT_TRUE(director->isDisplayStats());

    // The pages take the top of the screen: white glyphs, and gold outlines.
    const int white = count(first, 0, 120, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    const int gold = count(first, 0, 120, [](int r, int g, int b) { return r > 200 && g > 130 && g < 220 && b < 90; });
    EXPECT_GT(white, 200);
    EXPECT_GT(gold, 50);

    // The counter, low in the middle, counts frames.
    runFrames(30);
    const std::vector<uint8_t>& later = frame();
    int changed = 0;
    const int width = view->getPlatformView()->getWidth();
    for (int y = 230; y < 290; ++y) {
        for (int x = width / 2 - 80; x < width / 2 + 80; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            changed += first[at] != later[at];
        }
    }
    EXPECT_GT(changed, 20);

    // Leaving the page puts the statistics back as they were.
    director->replaceScene(Scene::create());
    runFrames(2);
    EXPECT_FALSE(director->isDisplayStats());
}

} // namespace
