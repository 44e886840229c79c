// The demo's fonts page built on a headless view and read back. It is built
// once the demo has pages (app/DemoPages.h).

#if __has_include("app/DemoPages.h")

#include "app/pages/FontsPage.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/linux/DeviceProfile.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// The phone profile: a 480 x 320 headless view whose points are its pixels.
class FontsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        ASSERT_TRUE(DeviceProfile::setCurrent("phone"));
        std::string error;
        view = GLViewImpl::createHeadless("fonts page test", &error);
        ASSERT_NE(view, nullptr) << error;
        director = Director::getInstance();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (Director* d = Director::getInstanceIfExists()) {
            d->purgeDirector();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        DeviceProfile::setCurrent(DeviceProfile::DEFAULT_NAME);
    }

    std::vector<uint8_t> frames(int count) {
        for (int i = 0; i < count; ++i) {
            director->mainLoop(1.0f / 60);
        }
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view->getPlatformView()->readPixels(pixels));
        return pixels;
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

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
};

TEST_F(FontsPageTest, ShowsTheAtlasPagesTheCounterAndTheStatistics) {
    Scene* page = demo::createFontsPage({ENGINE_DEMO_ASSET_DIR});
    ASSERT_NE(page, nullptr);
    director->setDisplayStats(false);
    director->runWithScene(page);
    const std::vector<uint8_t> first = frames(2);
    EXPECT_TRUE(director->isDisplayStats());

    // The pages take the top of the screen: white glyphs, and gold outlines.
    const int white = count(first, 0, 120, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    const int gold = count(first, 0, 120, [](int r, int g, int b) { return r > 200 && g > 130 && g < 220 && b < 90; });
    EXPECT_GT(white, 200);
    EXPECT_GT(gold, 50);

    // The counter, low in the middle, counts frames.
    const std::vector<uint8_t> later = frames(30);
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
    frames(2);
    EXPECT_FALSE(director->isDisplayStats());
}

} // namespace

#endif
