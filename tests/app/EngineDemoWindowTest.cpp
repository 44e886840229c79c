// The demo in a window, as scripts/play shows it: what the X server shows of
// the window against the same frame drawn off screen.

#include "app/DemoScene.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/GLView.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;
using testsupport::ScreenImage;

constexpr int kFrames = 12;

// Sets the demo's scene going on the view as the demo does, and runs its
// first frames, each one frame interval long.
void runDemo(GLViewImpl* view) {
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    const Size frame = view->getFrameSize();
    const float scale = view->getContentScaleFactor();
    view->setDesignResolutionSize(frame.width / scale, frame.height / scale, ResolutionPolicy::NO_BORDER);
    demo::DemoScene* scene = demo::DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getSprites(), nullptr) << "the demo sheets were not built into " << ENGINE_DEMO_ASSET_DIR;
    director->runWithScene(scene);
    for (int i = 0; i < kFrames; ++i) {
        director->mainLoop(1.0f / 60);
    }
}

void endDemo() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (Director* director = Director::getInstanceIfExists()) {
        director->purgeDirector();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class EngineDemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
    }
    void TearDown() override {
        endDemo();
        DeviceProfile::setCurrent(DeviceProfile::DEFAULT_NAME);
    }
};

TEST_F(EngineDemoWindowTest, TheWindowShowsTheFramesOfAnOffScreenRun) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    struct Case {
        const char* device;
        bool drawsIntoWindow;
        // Scaled, the sprites' edges keep part of the picture out of the comparison.
        double comparedShare;
    };
    const Case cases[] = {
        // What scripts/play opens: the pad's frame fits the screen.
        {"pad", true, 1.0},
        // Too big for the screen: shown scaled to fit.
        {"pad-hd", false, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(DeviceProfile::setCurrent(c.device));
        std::string error;
        GLViewImpl* offScreen = GLViewImpl::createHeadless("engine demo", &error);
        ASSERT_NE(offScreen, nullptr) << error;
        runDemo(offScreen);
        ASSERT_FALSE(HasFatalFailure());
        ScreenImage frame;
        frame.width = offScreen->getPlatformView()->getWidth();
        frame.height = offScreen->getPlatformView()->getHeight();
        ASSERT_TRUE(offScreen->getPlatformView()->readPixels(frame.rgba));
        endDemo();

        GLViewImpl* window = GLViewImpl::create("Engine demo");
        ASSERT_NE(window, nullptr);
        EngEGLView* surface = window->getPlatformView();
        EXPECT_EQ(surface->drawsIntoWindow(), c.drawsIntoWindow);
        runDemo(window);
        ASSERT_FALSE(HasFatalFailure());
        ScreenImage shown;
        std::string why;
        const bool captured = testsupport::captureWindow(surface, &shown, &why);
        endDemo();
        ASSERT_TRUE(captured) << why;
        testsupport::expectWindowShows(shown, frame, c.comparedShare);
    }
}

} // namespace
