#include "ShellTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/Pasteboard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "tests/support/DesktopClient.h"
#include "tests/support/GLContext.h"
#include "tests/support/WindowCapture.h"

#include <GLES2/gl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace testing_shell {
namespace {

using testsupport::ScreenImage;
using WindowContext = EngEGLView::WindowContext;

const char* contextName(WindowContext context) {
    return context == WindowContext::GLX ? "GLX" : "EGL";
}

// Twelve tiles of different colours in a 4 x 3 grid and a small block off
// the grid's lines: a picture flipped, shifted or scaled wrongly differs.
Scene* blocksScene(const Size& size) {
    static const Color4B kTiles[12] = {
        {230, 25, 75, 255},  {60, 180, 75, 255},   {255, 225, 25, 255}, {0, 130, 200, 255},
        {245, 130, 48, 255}, {145, 30, 180, 255},  {70, 240, 240, 255}, {240, 50, 230, 255},
        {210, 245, 60, 255}, {250, 190, 212, 255}, {0, 128, 128, 255},  {170, 110, 40, 255},
    };
    Scene* scene = Scene::create();
    const float w = size.width / 4.0f;
    const float h = size.height / 3.0f;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            LayerColor* tile = LayerColor::create(kTiles[row * 4 + column], w, h);
            tile->setPosition(Vec2(column * w, row * h));
            scene->addChild(tile);
        }
    }
    LayerColor* block = LayerColor::create(Color4B(255, 255, 255, 255), size.width / 7.0f, size.height / 5.0f);
    block->setPosition(Vec2(size.width * 0.6f, size.height * 0.45f));
    scene->addChild(block);
    return scene;
}

void runBlocks(GLViewImpl* view, int frames) {
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->runWithScene(blocksScene(director->getWinSize()));
    for (int i = 0; i < frames; ++i) {
        director->mainLoop(1.0f / 60);
    }
}

// The surface format asked for: RGBA 8888 with packed depth-stencil, or
// RGB 565 with no depth.
EngEGLView::Format surfaceFormat(bool rgb565) {
    EngEGLView::Format format;
    if (rgb565) {
        format.pixelFormat = EngES2Renderer::kRGB565;
        format.depthFormat = EngES2Renderer::kDepthNone;
        format.redBits = 5;
        format.greenBits = 6;
        format.blueBits = 5;
        format.alphaBits = 0;
        format.depthBits = 0;
        format.stencilBits = 0;
    }
    return format;
}

// A window for the current device profile, its context made through the
// interface asked for, wrapped as the application's GL view.
GLViewImpl* openWindow(WindowContext context, const EngEGLView::Format& format) {
    const DeviceProfile& profile = DeviceProfile::current();
    std::string error;
    EngEGLView* surface = EngEGLView::createWindow("window test", profile.pixelWidth, profile.pixelHeight,
                                                   profile.contentScale, format, &error, context);
    EXPECT_NE(surface, nullptr) << error;
    return surface ? GLViewImpl::createWithEAGLView(surface) : nullptr;
}

// The blocks frame drawn off screen for the current profile.
void drawHeadless(const EngEGLView::Format& format, ScreenImage* frame) {
    const DeviceProfile& profile = DeviceProfile::current();
    std::string error;
    EngEGLView* surface =
        EngEGLView::createHeadless(profile.pixelWidth, profile.pixelHeight, profile.contentScale, format, &error);
    ASSERT_NE(surface, nullptr) << error;
    runBlocks(GLViewImpl::createWithEAGLView(surface), 3);
    frame->width = surface->getWidth();
    frame->height = surface->getHeight();
    ASSERT_TRUE(surface->readPixels(frame->rgba));
    cleanUpShell();
}

TEST(WindowTest, TheWindowShowsTheFrameAnOffScreenRunDraws) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    TestApplication app;
    struct Case {
        const char* device;
        bool rgb565;
        WindowContext context;
        bool drawsIntoWindow;
    };
    const Case cases[] = {
        // At its own size: drawn straight into the window, whichever interface made its context.
        {"phone", false, WindowContext::GLX, true},
        {"phone", false, WindowContext::EGL, true},
        // 2048 x 1536 does not fit the 1280 x 1024 screen: shown scaled into 1152 x 864.
        {"pad-hd", false, WindowContext::GLX, false},
        // At its own size, but the window has no RGB 565 buffer: drawn off screen, shown as it is.
        {"phone", true, WindowContext::GLX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.rgb565 ? " RGB 565" : " RGBA 8888") + " through " +
                     contextName(c.context));
        const EngEGLView::Format format = surfaceFormat(c.rgb565);
        ASSERT_TRUE(DeviceProfile::setCurrent(c.device));
        ScreenImage frame;
        drawHeadless(format, &frame);
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_TRUE(DeviceProfile::setCurrent(c.device));
        GLViewImpl* view = openWindow(c.context, format);
        ASSERT_NE(view, nullptr);
        EngEGLView* surface = view->getPlatformView();
        EXPECT_EQ(surface->windowContext(), c.context);
        EXPECT_EQ(surface->drawsIntoWindow(), c.drawsIntoWindow);
        runBlocks(view, 3);
        ScreenImage shown;
        std::string why;
        const bool captured = testsupport::captureWindow(surface, &shown, &why);
        cleanUpShell();
        ASSERT_TRUE(captured) << why;
        // Nearly all of the picture is away from the tiles' edges.
        testsupport::expectWindowShows(shown, frame, 0.9);
    }
}

TEST(WindowTest, AWindowAndAnOffScreenViewTakeTurnsWithTheirOwnContexts) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    // A thread has one current context whichever interface made it: each
    // view lets go of the other's before it takes its own.
    for (WindowContext context : {WindowContext::GLX, WindowContext::EGL}) {
        SCOPED_TRACE(contextName(context));
        const EngEGLView::Format format;
        std::string error;
        std::unique_ptr<EngEGLView> window(
            EngEGLView::createWindow("turns", 64, 48, 1.0f, format, &error, context));
        ASSERT_NE(window, nullptr) << error;
        ASSERT_TRUE(window->drawsIntoWindow());
        std::unique_ptr<EngEGLView> offScreen(EngEGLView::createHeadless(32, 16, 1.0f, format, &error));
        ASSERT_NE(offScreen, nullptr) << error;
        EXPECT_TRUE(offScreen->isContextCurrent());
        EXPECT_FALSE(window->isContextCurrent());

        struct Turn {
            EngEGLView* view;
            float red;
        };
        const Turn turns[] = {{window.get(), 1.0f}, {offScreen.get(), 0.0f}, {window.get(), 0.5f}};
        for (const Turn& turn : turns) {
            turn.view->makeContextCurrent();
            EXPECT_TRUE(turn.view->isContextCurrent());
            EXPECT_NE(window->isContextCurrent(), offScreen->isContextCurrent());
            glClearColor(turn.red, 1.0f - turn.red, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Each kept what was drawn into it last.
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(offScreen->readPixels(rgba));
        ASSERT_EQ(rgba.size(), 32u * 16u * 4u);
        EXPECT_EQ(rgba[0], 0);
        EXPECT_EQ(rgba[1], 255);
        ASSERT_TRUE(window->readPixels(rgba));
        ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
        EXPECT_NEAR(rgba[0], 128, 1);
        EXPECT_NEAR(rgba[1], 128, 1);
    }
}

TEST(WindowTest, AWindowResizedWhileOpenShowsTheFrameScaledToFitUntilItFitsAgain) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    TestApplication app;
    const EngEGLView::Format format;
    ASSERT_TRUE(DeviceProfile::setCurrent("phone"));
    ScreenImage frame;
    drawHeadless(format, &frame);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(DeviceProfile::setCurrent("phone"));
    GLViewImpl* view = openWindow(EngEGLView::kDefaultWindowContext, format);
    ASSERT_NE(view, nullptr);
    EngEGLView* surface = view->getPlatformView();
    runBlocks(view, 1);
    struct Step {
        int width, height;
        bool drawsIntoWindow;
    };
    const Step steps[] = {{240, 160, false}, {400, 200, false}, {480, 320, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
        glfwSetWindowSize(surface->window(), step.width, step.height);
        // The server's answer comes after its notice of the new size, which
        // the next frame's event poll then delivers.
        int x = 0;
        int y = 0;
        glfwGetWindowPos(surface->window(), &x, &y);
        for (int i = 0; i < 3; ++i) {
            Director::getInstance()->mainLoop(1.0f / 60);
        }
        EXPECT_EQ(surface->drawsIntoWindow(), step.drawsIntoWindow);
        ScreenImage shown;
        std::string why;
        ASSERT_TRUE(testsupport::captureWindow(surface, &shown, &why)) << why;
        ASSERT_EQ(shown.width, step.width);
        testsupport::expectWindowShows(shown, frame, 0.9);
    }
    cleanUpShell();
}

TEST(WindowTest, AWindowDrawsAFrameReadsItBackAndCloses) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);

    TestApplication app;
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    // A pad-hd frame does not fit the 1280 x 1024 screen: the window shows it scaled.
    ASSERT_TRUE(DeviceProfile::setCurrent("pad-hd"));
    GLViewImpl* view = GLViewImpl::create("window test");
    ASSERT_NE(view, nullptr);
    EngEGLView* surface = view->getPlatformView();
    ASSERT_NE(surface, nullptr);
    ASSERT_FALSE(surface->isHeadless());
    EXPECT_EQ(view->getFrameSize(), Size(2048, 1536));
    int windowWidth = 0;
    int windowHeight = 0;
    glfwGetWindowSize(surface->window(), &windowWidth, &windowHeight);
    EXPECT_EQ(windowWidth, 1152);
    EXPECT_EQ(windowHeight, 864);

    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [](EventCustom*) {
        glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // The frame itself...
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(surface->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 2048u * 1536u * 4u);
    EXPECT_NEAR(rgba[0], 255, 1);
    EXPECT_NEAR(rgba[1], 128, 1);
    EXPECT_NEAR(rgba[2], 64, 1);

    // ...and the window's own frame buffer once the frame is shown in it.
    int fbWidth = 0;
    int fbHeight = 0;
    glfwGetFramebufferSize(surface->window(), &fbWidth, &fbHeight);
    surface->renderer().present(fbWidth, fbHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto centre = testsupport::readPixel(fbWidth / 2, fbHeight / 2);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->renderer().defaultFrameBuffer());
    EXPECT_NEAR(centre[0], 255, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 64, 1);

    // Closing the window ends the director, which ends the view and the
    // frame driver; the loop then returns.
    glfwSetWindowShouldClose(surface->window(), GLFW_TRUE);
    EXPECT_TRUE(view->windowShouldClose());
    EngDirectorCaller::sharedDirectorCaller()->startMainLoop();
    EngDirectorCaller::runMainLoop();
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
    cleanUpShell();
}

// A window on the test's display with another program beside it: the
// desktop's pointer and its clipboard.
class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        OPEN_TEST_DISPLAY(display);
        std::string why;
        ASSERT_TRUE(desktop.open(&why)) << why;
    }
    void TearDown() override { cleanUpShell(); }

    // A window of width x height pixels, made the director's view, running
    // an empty scene; its first frame shows it.
    GLViewImpl* showWindow(int width, int height) {
        std::string error;
        EngEGLView* surface = EngEGLView::createWindow("desktop", width, height, 1.0f, EngEGLView::Format(), &error);
        EXPECT_NE(surface, nullptr) << error;
        if (!surface) return nullptr;
        GLViewImpl* view = GLViewImpl::createWithEAGLView(surface);
        director = Director::getInstance();
        director->setOpenGLView(view);
        director->runWithScene(Scene::create());
        frame();
        return view;
    }

    void frame() { director->mainLoop(1.0f / 60); }

    testsupport::TestDisplay display;
    testsupport::DesktopClient desktop;
    TestApplication app;
    Director* director = nullptr;
};

// A person's swipe down a window, pressed, moved and released on the
// desktop while the game is busy in one long frame: every event is queued
// before the next frame reads them. The touch begins where the button went
// down, moves through each place in order and ends where it came up; the
// start the end reports is the press's (the game measures a slicing swipe
// from it). Asking where the pointer is while the press is read gave the
// release's place for both, and a whole swipe measured nothing.
TEST_F(DesktopWindowTest, ASwipeQueuedWithinOneFrameIsMeasuredFromItsPressToItsRelease) {
    GLViewImpl* view = showWindow(400, 300);
    ASSERT_NE(view, nullptr);
    std::vector<std::pair<std::string, Vec2>> seen;
    Vec2 startSeenAtEnd(-1.0f, -1.0f);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&seen](Touch* touch, Event*) {
        seen.emplace_back("began", touch->getLocationInView());
        return true;
    };
    listener->onTouchMoved = [&seen](Touch* touch, Event*) { seen.emplace_back("moved", touch->getLocationInView()); };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        seen.emplace_back("ended", touch->getLocationInView());
        startSeenAtEnd = touch->getStartLocationInView();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // View pixels, from the top: the design size is the frame's.
    auto pointAt = [&](float x, float y) {
        int screenX = 0;
        int screenY = 0;
        testsupport::screenPointOf(view, view->getPlatformView(), Vec2(x, 300.0f - y), &screenX, &screenY);
        desktop.moveTo(screenX, screenY);
    };
    pointAt(60.0f, 40.0f);
    desktop.pressLeft();
    for (int step = 1; step <= 7; ++step) {
        pointAt(60.0f, 40.0f + 30.0f * static_cast<float>(step));
    }
    desktop.releaseLeft();
    desktop.sync();
    for (int i = 0; i < 60 && (seen.empty() || seen.back().first != "ended"); ++i) {
        frame();
    }

    std::vector<std::pair<std::string, Vec2>> expected = {{"began", Vec2(60.0f, 40.0f)}};
    for (int step = 1; step <= 7; ++step) {
        expected.emplace_back("moved", Vec2(60.0f, 40.0f + 30.0f * static_cast<float>(step)));
    }
    expected.emplace_back("ended", Vec2(60.0f, 250.0f));
    std::string seenText;
    for (const auto& each : seen) {
        seenText += each.first + " " + std::to_string(each.second.x) + "," + std::to_string(each.second.y) + "; ";
    }
    ASSERT_EQ(seen.size(), expected.size()) << seenText;
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << i;
        EXPECT_NEAR(seen[i].second.x, expected[i].second.x, 0.5f) << i;
        EXPECT_NEAR(seen[i].second.y, expected[i].second.y, 0.5f) << i;
    }
    EXPECT_NEAR(startSeenAtEnd.x, 60.0f, 0.5f);
    EXPECT_NEAR(startSeenAtEnd.y, 40.0f, 0.5f);
}

// While a window lives, what the game puts on its pasteboard is on the
// desktop's CLIPBOARD: another program pasting gets it (as UTF-8) for as
// long as the game's frames run, and the next text replaces it. With no
// window left, texts are only recorded, as in a headless run.
TEST_F(DesktopWindowTest, WhileAWindowLivesThePasteboardsTextsGoOnTheDesktopClipboard) {
    ASSERT_NE(showWindow(480, 320), nullptr);
    auto pump = [this] { frame(); };
    Pasteboard::clear();
    EXPECT_TRUE(Pasteboard::hasDesktopClipboard());

    const std::string first = "Model:Debian GNU/Linux 12\nGr\xc3\xbc\xc3\x9f\xe3\x81\x95\n";
    EXPECT_TRUE(Pasteboard::setString(first));
    EXPECT_TRUE(desktop.clipboardOwned());
    EXPECT_EQ(desktop.readClipboard(pump, 120), first);
    // Many frames later it is still there.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(desktop.readClipboard(pump, 120), first);
    EXPECT_TRUE(Pasteboard::setString("second"));
    EXPECT_EQ(desktop.readClipboard(pump, 120), "second");

    cleanUpShell();
    EXPECT_FALSE(Pasteboard::hasDesktopClipboard());
    EXPECT_TRUE(Pasteboard::setString("recorded"));
    EXPECT_EQ(Pasteboard::history(), (std::vector<std::string>{first, "second", "recorded"}));
    Pasteboard::clear();
}

} // namespace
} // namespace testing_shell
} // namespace engine
