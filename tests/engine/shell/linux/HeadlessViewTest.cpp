/*
 * Checks the Linux view without a window, from choosing surface formats to reading finished frames
 * back. Most tests set a device profile or a size, create a headless view or bare surface, draw
 * with plain GL calls or a director frame, and compare the pixels or the saved PNG with known
 * colours. Others follow the keyboard notifications, the teardown through the director and the
 * main loop under a fake clock. The attribute table, device profile and director are shared by the
 * whole process, so the fixture sets the table before each test and cleans up after it. The PNG
 * encoder and the window fitting are tested without any GL context.
 */
#include "ShellTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/IMEDelegate.h"
#include "engine/platform/Image.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/scene/Scene.h"
#include "engine/shell/Device.h"
#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>

#include <unistd.h>

#include <array>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace testing_shell {
namespace {

// Skips the test when the machine has no EGL display at all.
#define REQUIRE_EGL_DISPLAY()                                                                                \
    do {                                                                                                     \
        testsupport::GLContext probe(1, 1);                                                                  \
        ENGINE_REQUIRE_GL_CONTEXT(probe);                                                                    \
    } while (0)

// An unset or empty TMPDIR falls back to /tmp. The process id keeps test programs that run at the
// same time apart, as in /tmp/shell-test-123-frame.png for process 123.
std::string tempPath(const char* name) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = base && *base ? base : "/tmp";
    return folder + "/shell-test-" + std::to_string(getpid()) + "-" + name;
}

// The attribute table is static and one of the tests changes it, so each test starts by setting it
// to 8-bit colour channels with 24-bit depth and 8-bit stencil.
class HeadlessViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
    }
    void TearDown() override { cleanUpShell(); }
};

TEST_F(HeadlessViewTest, AContextAttributeTableSelectsTheSurfaceFormats) {
    struct Case {
        GLContextAttrs attrs;
        unsigned pixelFormat;
        unsigned depthFormat;
    };
    // Each row starts from the one before: combinations with no meaning keep it.
    const Case cases[] = {
        {{8, 8, 8, 8, 24, 8, 0}, EngES2Renderer::kRGBA8, EngES2Renderer::kDepth24Stencil8},
        {{5, 6, 5, 0, 0, 0, 0}, EngES2Renderer::kRGB565, EngES2Renderer::kDepthNone},
        {{4, 4, 4, 4, 16, 0, 0}, EngES2Renderer::kRGB565, EngES2Renderer::kDepthNone},
        {{8, 8, 8, 8, 24, 8, 4}, EngES2Renderer::kRGBA8, EngES2Renderer::kDepth24Stencil8},
    };
    // The order of the rows matters, because the converted formats carry over. The third row, 4444
    // with 16-bit depth, is expected to leave the 565 colour and missing depth buffer of the
    // second row in place.
    for (const Case& c : cases) {
        GLContextAttrs attrs = c.attrs;
        GLView::setGLContextAttrs(attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.pixelFormat);
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depthFormat);
        EXPECT_EQ(GLViewImpl::getMultisamplingCount(), c.attrs.multisamplingCount);
    }
}

TEST_F(HeadlessViewTest, TheFrameFollowsTheDeviceProfile) {
    REQUIRE_EGL_DISPLAY();
    struct Case {
        const char* device;
        float width, height, scale;
        int dpi;
        ApplicationProtocol::Platform platform;
    };
    const Case cases[] = {
        {"phone", 480, 320, 1.0f, 163, ApplicationProtocol::Platform::OS_IPHONE},
        {"pad-hd", 2048, 1536, 2.0f, 264, ApplicationProtocol::Platform::OS_IPAD},
    };
    TestApplication app;
    for (const Case& c : cases) {
        // The profile has to be current before the view is created, since the view takes its frame
        // size and scale from it.
        ASSERT_TRUE(DeviceProfile::setCurrent(c.device));
        std::string error;
        GLViewImpl* view = GLViewImpl::createHeadless("profile", &error);
        ASSERT_NE(view, nullptr) << error;
        EXPECT_EQ(view->getFrameSize(), Size(c.width, c.height)) << c.device;
        // No design size has been set here, so it is expected to equal the frame size.
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.width, c.height)) << c.device;
        EXPECT_FLOAT_EQ(view->getContentScaleFactor(), c.scale) << c.device;
        EXPECT_EQ(view->isRetinaDisplay(), c.scale == 2.0f) << c.device;
        EXPECT_EQ(Device::getDPI(), c.dpi) << c.device;
        EXPECT_EQ(app.getTargetPlatform(), c.platform) << c.device;
        EXPECT_FALSE(view->windowShouldClose());
        // Empties the autorelease pool after each row, so that what was autoreleased under one
        // profile is released before the next one is chosen.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(HeadlessViewTest, ADirectorFrameReadsBackAsTheClearColour) {
    REQUIRE_EGL_DISPLAY();
    ASSERT_TRUE(DeviceProfile::setCurrent("phone"));
    std::string error;
    GLViewImpl* view = GLViewImpl::createHeadless("frame", &error);
    ASSERT_NE(view, nullptr) << error;
    EXPECT_TRUE(view->isOpenGLReady());
    EngEGLView* surface = view->getPlatformView();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isHeadless());
    EXPECT_TRUE(surface->isContextCurrent());

    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    // The scene run below is empty and draws nothing over this clear, so its colour is what the
    // whole frame must show afterwards.
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [](EventCustom*) {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    });
    director->runWithScene(Scene::create());
    // One frame is stepped by hand with a time step of a sixtieth of a second; the main loop is
    // not needed.
    director->mainLoop(1.0f / 60);

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(surface->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 480u * 320u * 4u);
    // The clear colour in bytes: 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153. The
    // comparison allows a difference of 1 for rounding.
    const std::array<uint8_t, 4> expected = {51, 102, 153, 255};
    // The first pixel, the centre (row 160, column 240, index 77040) and the last one (index
    // 153599), so that a partly filled frame shows up.
    for (size_t pixel : {size_t(0), size_t(480 * 160 + 240), size_t(480 * 320 - 1)}) {
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(rgba[pixel * 4 + k], expected[k], 1) << "pixel " << pixel << " channel " << k;
        }
    }
    // The engine draws into the view's frame buffer, which stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), surface->renderer().defaultFrameBuffer());
    // Reads through GL directly and not through the surface, which shows that the bound buffer is
    // the one holding the picture. 153 is the blue channel.
    const auto corner = testsupport::readPixel(0, 0);
    EXPECT_NEAR(corner[2], 153, 1);
}

TEST_F(HeadlessViewTest, ReadBackRowsRunFromTheTopAndSaveAsAPngThatDecodesBack) {
    REQUIRE_EGL_DISPLAY();
    EngEGLView::Format format;
    std::string error;
    EngEGLView* view = EngEGLView::createHeadless(8, 6, 1.0f, format, &error);
    ASSERT_NE(view, nullptr) << error;
    EXPECT_EQ(view->getWidth(), 8);
    EXPECT_EQ(view->getHeight(), 6);

    // Red on the whole frame, then green on its top two rows (GL rows 4 and 5).
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear respects the scissor box, so the second clear changes only two rows and leaves the
    // others red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 8, 2);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    view->swapBuffers();

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(view->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 8u * 6u * 4u);
    EXPECT_EQ(rgba[1], 255); // top-left is green
    EXPECT_EQ(rgba[0], 0);
    // Row 5 starts at byte 5 x 8 x 4 = 160, and its first byte is the red channel. Together with
    // the green first row this proves that the rows were turned round from GL's bottom-up order.
    EXPECT_EQ(rgba[(5 * 8) * 4 + 0], 255); // bottom-left is red

    const std::string path = tempPath("frame.png");
    ASSERT_TRUE(view->saveFrameToPNG(path));
    // The pixels were copied into rgba and the picture is on disk, so the comparison below needs
    // neither the view nor its context.
    delete view;

    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    EXPECT_EQ(image->getWidth(), 8);
    EXPECT_EQ(image->getHeight(), 6);
    // The length must match before the bytes are compared: 8 x 6 x 4 = 192, so the file has to
    // decode to four bytes a pixel.
    ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(rgba.size()));
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + image->getDataLen()), rgba);
    image->release();
    std::remove(path.c_str());
}

TEST_F(HeadlessViewTest, SavedFrameIsOpaqueWhateverAlphaTheFrameBufferHolds) {
    REQUIRE_EGL_DISPLAY();
    EngEGLView::Format format;
    std::string error;
    EngEGLView* view = EngEGLView::createHeadless(4, 4, 1.0f, format, &error);
    ASSERT_NE(view, nullptr) << error;
    // A clear stores its values without blending, so the frame buffer really holds the half alpha
    // next to unchanged colours.
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    std::vector<uint8_t> seen;
    ASSERT_TRUE(view->readPixels(seen));

    const std::string path = tempPath("translucent.png");
    ASSERT_TRUE(view->saveFrameToPNG(path));
    delete view;

    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(seen.size()));
    const uint8_t* saved = image->getData();
    // One pixel a step. The colours must equal the read-back exactly, so saving may replace the
    // alpha but must not scale the colours by it.
    for (size_t i = 0; i < seen.size(); i += 4) {
        EXPECT_EQ(saved[i + 0], seen[i + 0]);
        EXPECT_EQ(saved[i + 1], seen[i + 1]);
        EXPECT_EQ(saved[i + 2], seen[i + 2]);
        EXPECT_EQ(saved[i + 3], 255);
    }
    image->release();
    std::remove(path.c_str());
}

TEST(PngWriterTest, RefusesEmptyShortAndOversizedImages) {
    std::vector<uint8_t> png;
    // 64 bytes, exactly one 4 x 4 picture. Each refusal below breaks one condition: no data, no
    // width, a negative height, one byte too few, and a width of 100000 that would need 400000
    // bytes.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    EXPECT_FALSE(encodePNG(nullptr, 0, 4, 4, png));
    EXPECT_FALSE(encodePNG(pixels.data(), pixels.size(), 0, 4, png));
    EXPECT_FALSE(encodePNG(pixels.data(), pixels.size(), 4, -1, png));
    EXPECT_FALSE(encodePNG(pixels.data(), pixels.size() - 1, 4, 4, png));
    EXPECT_FALSE(encodePNG(pixels.data(), pixels.size(), 100000, 1, png));
    // A refused call must leave the output empty; the buffer is reused for the call that succeeds.
    EXPECT_TRUE(png.empty());
    ASSERT_TRUE(encodePNG(pixels.data(), pixels.size(), 4, 4, png));
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with an eight-byte signature whose first byte is not a letter, so the name
    // is read from the second byte on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 1, 3), "PNG");
    // The pixels and sizes are the ones just encoded with success, so only the folder that does
    // not exist can make this fail.
    EXPECT_FALSE(writePNG("/nonexistent-folder/x.png", pixels.data(), pixels.size(), 4, 4));
}

TEST_F(HeadlessViewTest, ANewFrameAboveTheContextLimitIsRefused) {
    REQUIRE_EGL_DISPLAY();
    std::string error;
    EXPECT_EQ(EngEGLView::createHeadless(0, 10, 1.0f, EngEGLView::Format(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Emptied so that the last check proves that the second refusal wrote a message of its own.
    error.clear();
    // 1 << 20 is a width of 1048576 pixels, chosen to exceed what the context allows.
    EXPECT_EQ(EngEGLView::createHeadless(1 << 20, 16, 1.0f, EngEGLView::Format(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Writes down the order of the keyboard notifications. The test only constructs one and neither
// registers nor attaches it, so being constructed must be enough to receive them.
class KeyboardNotes : public IMEDelegate {
public:
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { add("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { add("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { add("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { add("didHide", info); }

    std::vector<std::string> notes;
    // Starts true and can only turn false, so a single filled rectangle or non-zero duration is
    // remembered. It stays true when nothing arrives, so it counts only together with the check of
    // notes.
    bool allEmpty = true;

private:
    void add(const char* note, const IMEKeyboardNotificationInfo& info) {
        notes.push_back(note);
        allEmpty =
            allEmpty && info.begin.equals(Rect::ZERO) && info.end.equals(Rect::ZERO) && info.duration == 0.0f;
    }
};

TEST_F(HeadlessViewTest, OpeningAndClosingTheKeyboardSendsItsNotificationsWithEmptyRectangles) {
    REQUIRE_EGL_DISPLAY();
    GLViewImpl* view = GLViewImpl::createHeadless("keyboard");
    ASSERT_NE(view, nullptr);
    KeyboardNotes delegate;
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isKeyboardShown());
    view->setIMEKeyboardState(true); // already shown: nothing more
    view->setIMEKeyboardState(false);
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isKeyboardShown());
    const std::vector<std::string> expected = {"willShow", "didShow", "willHide", "didHide"};
    // The comparison is exact, so it also proves that the repeated open and close calls added
    // nothing.
    EXPECT_EQ(delegate.notes, expected);
    EXPECT_TRUE(delegate.allEmpty);
}

TEST_F(HeadlessViewTest, EndingTheViewDestroysTheFrameDriverAndTheSurface) {
    REQUIRE_EGL_DISPLAY();
    GLViewImpl* view = GLViewImpl::createHeadless("end");
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    ASSERT_NE(EngDirectorCaller::sharedDirectorCaller(), nullptr);
    director->purgeDirector();
    // Asked through the getters that may return null, since the point is that neither object is
    // left after the purge.
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
}

TEST_F(HeadlessViewTest, FiringsThatDrawNothingStillTakeTheViewsEvents) {
    REQUIRE_EGL_DISPLAY();
    TestApplication app;
    GLViewImpl* view = GLViewImpl::createHeadless("stopped");
    ASSERT_NE(view, nullptr);
    EngEGLView* surface = view->getPlatformView();
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    auto clock = std::make_shared<FakeClock>();
    // The fake clock must be in place before the loop starts, because the test does its counting
    // and its stopping inside the clock's sleep callback.
    EngDirectorCaller::sharedDirectorCaller()->setClock(clock);
    director->runWithScene(Scene::create());
    director->stopAnimation();

    std::vector<unsigned long> polls;
    // Runs whenever the loop sleeps, with the animation stopped. The fourth sleep ends the
    // director, and without that the loop below would not return. The locals captured by reference
    // stay valid because the loop finishes inside this test.
    clock->onSleep = [&] {
        polls.push_back(surface->pollCount());
        if (polls.size() == 4) {
            director->end();
        }
    };
    EngDirectorCaller::runMainLoop();

    ASSERT_EQ(polls.size(), 4u);
    // Exactly one poll must lie between two sleeps: if the first count were 7, the others would
    // have to be 8, 9 and 10.
    for (size_t i = 1; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i], polls[0] + i);
    }
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
}

TEST(WindowFitTest, TheWindowIsTheFrameWhenItFitsAndScaledDownWhenNot) {
    struct Case {
        int frameW, frameH, workW, workH, windowW, windowH;
    };
    // A frame that is too large is scaled into nine tenths of the work area with its shape kept,
    // the tighter side deciding. In the last row the limits are 360 x 270; the width allows 0.75
    // and the height about 0.84, so 0.75 gives 360 x 240.
    const Case cases[] = {
        {1024, 768, 1920, 1080, 1024, 768},  // fits
        {2048, 1536, 1920, 1080, 1296, 972}, // height-bound: 972 = 0.9 x 1080
        {2048, 1536, 1280, 1024, 1152, 864}, // width-bound: 1152 = 0.9 x 1280
        {1136, 640, 0, 0, 1136, 640},        // no work area known
        {480, 320, 400, 300, 360, 240},
    };
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        EngEGLView::fitWindowSize(c.frameW, c.frameH, c.workW, c.workH, &w, &h);
        EXPECT_EQ(w, c.windowW) << c.frameW << "x" << c.frameH << " on " << c.workW << "x" << c.workH;
        EXPECT_EQ(h, c.windowH) << c.frameW << "x" << c.frameH << " on " << c.workW << "x" << c.workH;
    }
}

} // namespace
} // namespace testing_shell
} // namespace engine
